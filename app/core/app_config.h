#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// The addresses the App and the host name: the product's website, the maker's support address and
// the company's website. Header only, so the host shares the website's address without linking the App.
namespace AppConfig {

inline constexpr const char* productWebsite = "https://tavelin.app";
inline constexpr const char* supportEmail = "support@tavelin.app";
inline constexpr const char* companyName = "Halvorn";
inline constexpr const char* companyWebsite = "https://halvorn.com";

// Points the App's website requests at a local test server. Only an HTTPS address on this machine's
// loopback is taken, so the variable cannot send the App's update check anywhere else.
inline constexpr const char* websiteOverrideVariable = "TAVELIN_TEST_WEBSITE";

inline bool isLoopbackHttps(const QUrl& url) {
  const QString host = url.host();
  return url.isValid() && url.scheme() == QLatin1String("https") &&
         (host == QLatin1String("127.0.0.1") || host == QLatin1String("::1") || host == QLatin1String("localhost"));
}

// The website's base address, without a trailing slash.
inline QString website() {
  const QUrl override(QString::fromLocal8Bit(qgetenv(websiteOverrideVariable)), QUrl::StrictMode);
  if (isLoopbackHttps(override)) {
    QString base = override.toString();
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    return base;
  }
  return QString::fromLatin1(productWebsite);
}

// A page of the website, `path` starting with "/".
inline QUrl websiteLink(const QString& path) { return QUrl(website() + path, QUrl::StrictMode); }

}  // namespace AppConfig
