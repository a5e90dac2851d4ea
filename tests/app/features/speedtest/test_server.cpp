/*
 * Makes throwaway certificates by running the openssl program, and runs an HTTPS server on its own
 * thread for the tests to talk to. The server reads its certificate and key from the files of a
 * TestCertificates, which must therefore exist when the server is constructed. Request handlers
 * run on the server's threads: they read the options, add to the atomic counters that tests read,
 * and watch the stopping flag. The destructor raises that flag first, so that replies held open on
 * purpose come to an end.
 */
#include "tests/app/features/speedtest/test_server.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <stdexcept>
#include <vector>

#include <httplib.h>
#include <QFile>
#include <QProcess>

using namespace std::chrono_literals;

namespace {

// Blocks until the command ends. The plain file names in the arguments resolve against `dir`, the
// process's working directory. A program that cannot start, runs past 30 seconds or exits with an
// error throws, so no half-made set of certificates is used.
void openssl(const QString& dir, const QStringList& arguments) {
  QProcess process;
  process.setWorkingDirectory(dir);
  process.start("openssl", arguments);
  if (!process.waitForFinished(30000) || process.exitCode() != 0) {
    throw std::runtime_error("openssl failed: " + process.readAllStandardError().toStdString());
  }
}

// -nodes leaves the key file unencrypted, so nothing asks for a passphrase.
QStringList newKey(const QString& keyFile) {
  return {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", keyFile};
}

}  // namespace

TestCertificates::TestCertificates(const QString& address) {
  const QString at = dir.path();
  openssl(at, QStringList{"req", "-x509"} + newKey("ca.key") +
                  QStringList{"-out", "ca.pem", "-days", "2", "-subj", "/CN=Test CA"});
  openssl(at, QStringList{"req", "-x509"} + newKey("other-ca.key") +
                  QStringList{"-out", "other-ca.pem", "-days", "2", "-subj", "/CN=Other Test CA"});
  // Without -x509 this makes only a signing request; the last command turns it into a certificate
  // with the CA's key, so both must exist by then.
  openssl(at, QStringList{"req"} + newKey("server.key") + QStringList{"-out", "server.csr", "-subj", "/CN=" + address});
  // A client that connects by IP address looks for it among the certificate's alternative names,
  // so the common name alone would not do.
  QFile extensions(dir.filePath("server.ext"));
  extensions.open(QIODevice::WriteOnly);
  extensions.write(QStringLiteral("subjectAltName=IP:%1\nbasicConstraints=CA:FALSE\n").arg(address).toUtf8());
  // Closing flushes the buffered text before openssl reads the file.
  extensions.close();
  openssl(at, {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-out",
               "server.pem", "-days", "2", "-extfile", "server.ext"});
}

TestServer::TestServer(const TestCertificates& certificates, Options options)
    : options(std::move(options)),
      server(std::make_unique<httplib::SSLServer>(certificates.certFile().toLocal8Bit().constData(),
                                                  certificates.keyFile().toLocal8Bit().constData())) {
  std::signal(SIGPIPE, SIG_IGN);  // OpenSSL writes to sockets that clients may have closed
  // Handlers are registered before the socket listens, so no early request finds them absent.
  _routes();
  // The plain name `options` here is the constructor's parameter, already moved from; the member
  // holds the values.
  const auto& at = this->options.address;
  // Both ways of binding give a negative number on failure, so one check covers them.
  boundPort = this->options.port ? (server->bind_to_port(at, this->options.port) ? this->options.port : -1)
                                 : server->bind_to_any_port(at);
  if (boundPort < 0) throw std::runtime_error("cannot listen on " + at);
  // The socket listens from bind on, so clients may connect before the loop below starts.
  thread = std::thread([this] { server->listen_after_bind(); });
  // stop() does nothing until the loop runs, so a server destroyed at once would be joined for ever.
  while (!server->is_running()) std::this_thread::sleep_for(1ms);
}

TestServer::~TestServer() {
  stopping = true;
  server->stop();
  thread.join();
}

QUrl TestServer::base() const {
  return QUrl(QStringLiteral("https://%1:%2").arg(QString::fromStdString(options.address)).arg(boundPort));
}

void TestServer::_routes() {
  server->Get("/__down", [this](const httplib::Request& request, httplib::Response& response) {
    // Counts every request, also those answered with an error or an empty body.
    ++downloads;
    response.status = options.status;
    response.set_header("cf-ray", options.ray);
    if (options.city) response.set_header("cf-meta-city", *options.city);
    response.set_header("cf-meta-ip", options.ip);
    // The request must carry a numeric "bytes": stoll throws on anything else.
    const long long size = std::stoll(request.get_param_value("bytes"));
    if (options.status != 200 || size == 0) {
      response.set_content(options.status == 200 ? "" : std::string(errorBody), "text/plain");
      return;
    }
    // The library calls this provider again and again with the offset reached so far and the
    // length left, until the whole size is sent or it returns false.
    response.set_content_provider(static_cast<size_t>(size), "application/octet-stream",
                                  [this](size_t offset, size_t length, httplib::DataSink& sink) {
                                    static const std::vector<char> zeros(64 * 1024, 0);
                                    const bool capped = options.downloadCap >= 0;
                                    // With a cap of 100000 and a larger body, the first call sends
                                    // 65536 bytes and the second 34464; from then on the offset
                                    // equals the cap and each call only waits.
                                    if (capped && static_cast<long long>(offset) >= options.downloadCap) {
                                      std::this_thread::sleep_for(20ms);  // hold the connection open without sending
                                      return !stopping && sink.is_writable();
                                    }
                                    size_t chunk = std::min(length, zeros.size());
                                    if (capped)
                                      chunk = std::min(chunk, static_cast<size_t>(options.downloadCap) - offset);
                                    // Counted only after the write succeeds, so a chunk that
                                    // failed is not in the total.
                                    if (!sink.write(zeros.data(), chunk)) return false;
                                    bytesSent += static_cast<long long>(chunk);
                                    return !stopping.load();
                                  });
  });
  server->Post("/__up",
               [this](const httplib::Request&, httplib::Response& response, const httplib::ContentReader& reader) {
                 // The body arrives in pieces that are counted and dropped; returning true asks
                 // for the next one.
                 reader([this](const char*, size_t length) {
                   bytesReceived += static_cast<long long>(length);
                   return true;
                 });
                 while (options.holdUploadReply && !stopping) std::this_thread::sleep_for(20ms);
                 response.status = options.status;
                 response.set_content("", "text/plain");
               });
}
