// What Tavelin's panel item costs: the CPU share of the whole Tavelin process, started closed to the
// tray (--opened-at-login, the meter on), while the rate it shows changes every second. Two set-ups in
// one run, alternating when repeated: XEmbed (a virtual X server with trayer and a private session bus
// without a watcher) and StatusNotifierItem (the same X server without a tray, and on the private bus
// a stand-in watcher that says a host is registered and a stand-in host in this process that reads
// every property with GetAll after the item's change signals, once for those that come together, as
// Plasma's host does). Tavelin runs in a network namespace whose eth0 receives a stream from a peer
// namespace at a rate that changes every second; nothing is sent outside the two namespaces. Needs
// root.
//   panel_cpu_bench [seconds] [rounds] [path/to/Tavelin]    default 60 s, 1 round; BIN=<folder> finds
//                                                           Tavelin there, else beside this program, else
//                                                           build/bin
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include "bench/panel_host.h"
#include "bench/process_cpu.h"
#include "bench/virtual_display.h"

namespace {

constexpr int port = 5201;
constexpr const char* nearAddress = "10.215.0.1";
constexpr const char* peerAddress = "10.215.0.2";
constexpr int warmUpSeconds = 10;  // start-up, the App's loading and the item's first announcements
constexpr double sniTarget = 0.1;  // % of one core

// ---- roles this program takes in the namespaces, started by itself ----------------------------------

// Bytes sent in each second, in turn: each differs from its neighbours by far more than the panel's
// rounding, so the rate shown changes every second whatever the phase of Tavelin's samples.
constexpr long bytesPerSecond[] = {120'000, 900'000, 40'000, 2'200'000, 400'000, 1'100'000, 90'000, 600'000};

// The peer: streams to each reader that connects, spreading each second's bytes over ten slices.
int sendStream() {
  const int server = socket(AF_INET, SOCK_STREAM, 0);
  const int yes = 1;
  setsockopt(server, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  inet_pton(AF_INET, peerAddress, &address.sin_addr);
  if (bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(server, 4) != 0) {
    std::perror("panel_cpu_bench sender");
    return 1;
  }
  std::vector<char> block(1 << 16);
  for (;;) {
    const int reader = accept(server, nullptr, nullptr);
    if (reader < 0) continue;
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (long slice = 0;; ++slice) {
      long left = bytesPerSecond[(slice / 10) % std::size(bytesPerSecond)] / 10;
      while (left > 0) {
        const ssize_t sent = send(reader, block.data(), std::min<long>(left, long(block.size())), MSG_NOSIGNAL);
        if (sent <= 0) break;
        left -= sent;
      }
      if (left > 0) break;
      next.tv_nsec += 100'000'000;
      if (next.tv_nsec >= 1'000'000'000) {
        next.tv_nsec -= 1'000'000'000;
        ++next.tv_sec;
      }
      clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
    close(reader);
  }
}

// Tavelin's side: reads and drops the stream, connecting again whenever it breaks.
int receiveStream() {
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const int reader = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    inet_pton(AF_INET, peerAddress, &address.sin_addr);
    if (connect(reader, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
      while (recv(reader, buffer.data(), buffer.size(), 0) > 0) {
      }
    close(reader);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
}

// Roles run as `panel_cpu_bench --role ...`; each ends with the benchmark. Returns nothing when `argv`
// names no role.
std::optional<int> runRole(int argc, char** argv) {
  if (argc < 2) return std::nullopt;
  const std::string role = argv[1];
  if (role != "--send" && role != "--receive" && role != "--child") return std::nullopt;
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() == 1) return 1;
  if (role == "--send") return sendStream();
  if (role == "--receive") return receiveStream();
  if (argc < 3) return 2;
  // Another program, which the death signal follows through exec: nothing outlives the benchmark.
  execvp(argv[2], argv + 2);
  std::perror(argv[2]);
  return 127;
}

// ---- set-up -------------------------------------------------------------------------------------------

std::string selfPath() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

std::string tavelinPath(const std::string& given) {
  if (!given.empty()) return given;
  if (const char* bin = std::getenv("BIN")) return std::string(bin) + "/Tavelin";
  const auto beside = std::filesystem::path(selfPath()).parent_path() / "Tavelin";
  if (std::filesystem::exists(beside)) return beside.string();
  return "build/bin/Tavelin";
}

bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// How often the threads of `pid` that are alive now have been switched out so far, by waiting or by
// being preempted: the process's wake-ups.
long switchesOf(pid_t pid) {
  long total = 0;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
        total += std::stol(line.substr(line.find(':') + 1));
  }
  return total;
}

// Removes the namespaces when the benchmark is interrupted; its children follow it by their death signal.
std::string removeOnSignal;
void interrupted(int) {
  std::system(removeOnSignal.c_str());
  _exit(130);
}

struct Namespaces {
  std::string near = "tavelin-panel-" + std::to_string(getpid());
  std::string peer = "tavelin-panelpeer-" + std::to_string(getpid());

  bool create() const {
    removeOnSignal = "ip netns del " + near + " 2>/dev/null; ip netns del " + peer + " 2>/dev/null";
    std::signal(SIGINT, interrupted);
    std::signal(SIGTERM, interrupted);
    return run("ip netns add " + near) && run("ip netns add " + peer) &&
           run("ip link add eth0 netns " + near + " type veth peer name eth0 netns " + peer) &&
           run("ip -n " + near + " addr add " + nearAddress + "/24 dev eth0") &&
           run("ip -n " + peer + " addr add " + peerAddress + "/24 dev eth0") &&
           run("ip -n " + near + " link set lo up") && run("ip -n " + near + " link set eth0 up") &&
           run("ip -n " + peer + " link set lo up") && run("ip -n " + peer + " link set eth0 up");
  }
  ~Namespaces() {
    run("ip netns del " + near);
    run("ip netns del " + peer);
  }
};

template <typename Done>
bool waitFor(Done done, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    runFor(50);
  }
  return true;
}

// A program of ours, stopped with the benchmark whatever happens to it.
class Child {
 public:
  Child(const QStringList& command, const QProcessEnvironment& environment, const QString& log = {}) {
    process.setProcessEnvironment(environment);
    if (!log.isEmpty()) process.setStandardErrorFile(log);
    if (log.isEmpty()) process.setStandardErrorFile(QProcess::nullDevice());
    process.start(command.front(), command.mid(1));
    process.waitForStarted(5000);
  }
  ~Child() {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
      process.kill();
      process.waitForFinished(2000);
    }
  }
  pid_t pid() const { return pid_t(process.processId()); }
  bool running() const { return process.state() == QProcess::Running; }
  QProcess& get() { return process; }

 private:
  QProcess process;
};

QStringList inNamespace(const std::string& name, const QStringList& command) {
  return QStringList{"ip",     "netns", "exec", QString::fromStdString(name), QString::fromStdString(selfPath()),
                     "--child"} +
         command;
}

// A private session bus; its address, or nothing when it did not start.
std::optional<QString> startBus(std::optional<Child>& bus, const QString& folder) {
  const QString address = "unix:path=" + folder + "/bus";
  bus.emplace(QStringList{QString::fromStdString(selfPath()), "--child", "dbus-daemon", "--session", "--nofork",
                          "--address=" + address, "--print-address=1"},
              QProcessEnvironment::systemEnvironment());
  if (!bus->get().waitForReadyRead(10000)) return std::nullopt;
  return address;
}

// Tavelin's top-level windows that are mapped on the X server, by id: there should be none.
QStringList shownWindows(const std::string& display) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("DISPLAY", QString::fromStdString(display));
  const auto output = [&](const QStringList& arguments) {
    QProcess info;
    info.setProcessEnvironment(environment);
    info.start("xwininfo", arguments);
    info.waitForFinished(5000);
    return QString::fromLocal8Bit(info.readAllStandardOutput());
  };
  QStringList shown;
  for (const QString& line : output({"-root", "-children"}).split('\n')) {
    const QString id = line.trimmed().section(' ', 0, 0);
    if (line.contains("\"Tavelin\": (") && output({"-id", id}).contains("IsViewable")) shown << id;
  }
  return shown;
}

// The size of Tavelin's icon embedded in the tray (a window of its nested in trayer's), or nothing.
QString embeddedIcon(const std::string& display) {
  QProcess info;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("DISPLAY", QString::fromStdString(display));
  info.setProcessEnvironment(environment);
  info.start("xwininfo", {"-root", "-tree"});
  info.waitForFinished(5000);
  for (const QString& line : QString::fromLocal8Bit(info.readAllStandardOutput()).split('\n')) {
    const bool nested = line.startsWith("           ");  // deeper than the root's children
    if (nested && line.contains("\"Tavelin\": (")) return line.simplified().section(' ', -2, -2).section('+', 0, 0);
  }
  return {};
}

// Asks a window to close as a window manager's close button would (WM_DELETE_WINDOW), or unmaps it as
// a window manager does when the program minimizes it; none runs here.
void closeWindow(const std::string& display, const QString& id, bool minimize = false) {
  static const char* script = R"(
import ctypes, ctypes.util, sys
x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x11.XUnmapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XFlush.argtypes = x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]
display = x11.XOpenDisplay(None)
window = int(sys.argv[1], 16)
if len(sys.argv) > 2:
    x11.XUnmapWindow(display, window)
else:
    event = ClientMessage(type=33, window=window, format=32, message_type=x11.XInternAtom(display, b"WM_PROTOCOLS", 0))
    event.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    x11.XSendEvent(display, window, 0, 0, ctypes.byref(event))
x11.XFlush(display)
x11.XCloseDisplay(display)
)";
  QProcess python;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("DISPLAY", QString::fromStdString(display));
  python.setProcessEnvironment(environment);
  python.start("python3", QStringList{"-c", script, id} + (minimize ? QStringList{"minimize"} : QStringList{}));
  python.waitForFinished(5000);
}

enum class SetUp { xembed, sni };

struct Result {
  SetUp setUp = SetUp::xembed;
  double tavelinShare = -1;  // % of one core
  double wakeups = 0;        // per second
  double serverShare = 0;
  double benchShare = 0;
  bool windowCameUp = false;     // and was closed before the measurement
  bool windowMinimized = false;  // closing it only minimized it
  bool windowShown = false;      // during the measurement
  bool survived = true;
  QString embedded;  // XEmbed: the icon's size in the tray
  std::optional<PanelHost::Counts> counts;
  QString item;
};

// One set-up from a fresh home and bus to Tavelin's exit.
Result measure(SetUp setUp, int seconds, const std::string& tavelin, const Namespaces& ns, const Xvfb& x) {
  Result result;
  result.setUp = setUp;
  QTemporaryDir home;
  const QString folder = home.path();
  mkdir((folder + "/run").toLocal8Bit().constData(), 0700);

  std::optional<Child> busDaemon;
  const std::optional<QString> address = startBus(busDaemon, folder);
  if (!address) {
    std::fprintf(stderr, "panel_cpu_bench: the private bus did not start\n");
    result.survived = false;
    return result;
  }
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"WAYLAND_DISPLAY", "SESSION_MANAGER", "DBUS_SESSION_BUS_PID"}) environment.remove(name);
  environment.insert("DISPLAY", QString::fromStdString(x.display));
  environment.insert("DBUS_SESSION_BUS_ADDRESS", *address);
  environment.insert("QT_QPA_PLATFORM", "xcb");
  environment.insert("NO_AT_BRIDGE", "1");
  environment.insert("HOME", folder);
  environment.insert("XDG_CONFIG_HOME", folder + "/config");
  environment.insert("XDG_DATA_HOME", folder + "/data");
  environment.insert("XDG_CACHE_HOME", folder + "/cache");
  environment.insert("XDG_RUNTIME_DIR", folder + "/run");

  std::optional<Child> tray;
  const QString connectionName = "panel-host-" + QString::number(quintptr(&result));
  std::optional<PanelWatcher> watcher;
  std::optional<PanelHost> host;
  if (setUp == SetUp::xembed) {
    tray.emplace(QStringList{QString::fromStdString(selfPath()), "--child", "trayer", "--edge", "top", "--align",
                             "right", "--widthtype", "request", "--height", "24"},
                 environment);
    runFor(1000);
  } else {
    QDBusConnection bus = QDBusConnection::connectToBus(*address, connectionName);
    watcher.emplace(bus);
    host.emplace(bus);
    watcher->onItem = [&](const QString& service, const QString& path) {
      result.item = service + path;
      host->follow(service, path);
    };
    if (!watcher->start()) std::fprintf(stderr, "panel_cpu_bench: the stand-in watcher could not start\n");
  }

  {
    Child app(inNamespace(ns.near, {QString::fromStdString(tavelin), "--opened-at-login"}), environment,
              folder + "/tavelin.log");
    if (host && !waitFor([&] { return host->hasItem(); }, 20000))
      std::fprintf(stderr, "panel_cpu_bench: no item registered with the stand-in watcher within 20 s\n");
    runFor(warmUpSeconds * 1000);
    // Started at login, Tavelin keeps its window closed while its item shows; should it come up all the
    // same, it is closed, as a person would.
    const QStringList windows = shownWindows(x.display);
    result.windowCameUp = !windows.isEmpty();
    for (const QString& id : windows) closeWindow(x.display, id);
    if (result.windowCameUp) runFor(2000);
    // Closing only minimizes it when Tavelin does not count its item as shown.
    result.windowMinimized = !shownWindows(x.display).isEmpty();
    for (const QString& id : shownWindows(x.display)) closeWindow(x.display, id, true);
    const double before = cpuSecondsOf(app.pid());
    const long switchesBefore = switchesOf(app.pid());
    const double serverBefore = cpuSecondsOf(x.pid);
    const double benchBefore = cpuSecondsOfSelf();
    const auto countsBefore = host ? host->counts() : PanelHost::Counts{};
    runFor(seconds * 1000);
    const double after = cpuSecondsOf(app.pid());
    result.wakeups = double(switchesOf(app.pid()) - switchesBefore) / seconds;
    result.survived = app.running() && before >= 0 && after >= 0;
    result.tavelinShare = 100 * (after - before) / seconds;
    result.serverShare = 100 * (cpuSecondsOf(x.pid) - serverBefore) / seconds;
    result.benchShare = 100 * (cpuSecondsOfSelf() - benchBefore) / seconds;
    result.windowShown = !shownWindows(x.display).isEmpty();
    if (setUp == SetUp::xembed) result.embedded = embeddedIcon(x.display);
    if (host) {
      PanelHost::Counts during = host->counts();
      for (auto it = during.signalsByName.begin(); it != during.signalsByName.end(); ++it)
        it.value() -= countsBefore.signalsByName.value(it.key());
      during.reads -= countsBefore.reads;
      during.failedReads -= countsBefore.failedReads;
      during.labelChanges -= countsBefore.labelChanges;
      during.toolTipChanges -= countsBefore.toolTipChanges;
      during.iconChanges -= countsBefore.iconChanges;
      result.counts = during;
    }
    if (!result.survived) {
      std::fprintf(stderr, "panel_cpu_bench: Tavelin stopped during the measurement; its log:\n");
      std::system(("tail -5 '" + (folder + "/tavelin.log").toStdString() + "' >&2").c_str());
    }
  }
  host.reset();
  watcher.reset();
  QDBusConnection::disconnectFromBus(connectionName);
  return result;
}

void print(const Result& r, int seconds) {
  const char* name = r.setUp == SetUp::xembed ? "XEmbed (trayer, no watcher)" : "SNI (stand-in watcher + host)";
  if (!r.survived) {
    std::printf("%-32s no figure: Tavelin did not run through\n", name);
    return;
  }
  std::printf("%-32s Tavelin %6.3f %% of one core over %d s", name, r.tavelinShare, seconds);
  if (r.setUp == SetUp::sni)
    std::printf("   (target at most %.1f %%: %s)", sniTarget, r.tavelinShare <= sniTarget ? "met" : "MISSED");
  std::printf("\n");
  std::printf("    %.1f wake-ups a second (context switches of its threads); X server meanwhile %.3f %%\n", r.wakeups,
              r.serverShare);
  std::printf("    Tavelin's window %s\n",
              r.windowShown       ? "SHOWN during the measurement"
              : r.windowMinimized ? "came up at start; closing it only minimized it (unmapped, as a window manager "
                                    "would)"
              : r.windowCameUp    ? "came up at start and was closed before measuring"
                                  : "stayed closed");
  if (r.setUp == SetUp::xembed)
    std::printf("    icon in the tray: %s\n", r.embedded.isEmpty() ? "NONE" : qPrintable(r.embedded));
  if (!r.counts) return;
  const PanelHost::Counts& c = *r.counts;
  std::printf("    item %s\n", r.item.isEmpty() ? "(none registered)" : qPrintable(r.item));
  QStringList received;
  for (auto it = c.signalsByName.begin(); it != c.signalsByName.end(); ++it)
    if (it.value() > 0) received << QString("%1 %2").arg(it.key()).arg(it.value());
  std::printf("    host: signals %s; GetAll reads %d (%d failed); changes read: label %d, tooltip %d, icon %d\n",
              received.isEmpty() ? "none" : qPrintable(received.join(", ")), c.reads, c.failedReads, c.labelChanges,
              c.toolTipChanges, c.iconChanges);
  std::printf("    last label \"%s\"; the stand-in host (this process) meanwhile %.3f %%\n", qPrintable(c.lastLabel),
              r.benchShare);
}

// The mean of each set-up over the rounds.
void summarize(const std::vector<Result>& results) {
  double sums[2] = {0, 0};
  int counts[2] = {0, 0};
  for (const Result& r : results) {
    if (!r.survived) continue;
    sums[int(r.setUp)] += r.tavelinShare;
    ++counts[int(r.setUp)];
  }
  if (!counts[0] || !counts[1]) return;
  const double sni = sums[1] / counts[1];
  std::printf("mean: XEmbed %.3f %%, SNI %.3f %% of one core (target for SNI at most %.1f %%: %s)\n",
              sums[0] / counts[0], sni, sniTarget, sni <= sniTarget ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
  if (const std::optional<int> status = runRole(argc, argv)) return *status;

  int seconds = 60, rounds = 1;
  std::string given;
  int numbers = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!arg.empty() && std::all_of(arg.begin(), arg.end(), ::isdigit))
      (numbers++ == 0 ? seconds : rounds) = std::max(1, std::atoi(arg.c_str()));
    else
      given = arg;
  }
  if (geteuid() != 0) {
    std::fprintf(stderr, "panel_cpu_bench needs root: it runs Tavelin in network namespaces of its own\n");
    return 1;
  }
  const std::string tavelin = std::filesystem::absolute(tavelinPath(given)).string();
  if (access(tavelin.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "panel_cpu_bench: no Tavelin at %s (give its path, or BIN=<folder>)\n", tavelin.c_str());
    return 1;
  }
  const std::optional<Xvfb> x = startXvfb("1280x800");
  if (!x) {
    std::fprintf(stderr, "panel_cpu_bench: Xvfb did not start\n");
    return 1;
  }
  int status = 0;
  {
    const Namespaces ns;
    if (!ns.create()) {
      std::fprintf(stderr, "panel_cpu_bench: could not create the network namespaces\n");
      status = 1;
    } else {
      QCoreApplication app(argc, argv);
      const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
      const QString self = QString::fromStdString(selfPath());
      Child sender({"ip", "netns", "exec", QString::fromStdString(ns.peer), self, "--send"}, environment);
      Child receiver({"ip", "netns", "exec", QString::fromStdString(ns.near), self, "--receive"}, environment);
      std::printf("Tavelin: %s\nstarted with --opened-at-login; %d s each after %d s of warm-up; %d round(s)\n",
                  tavelin.c_str(), seconds, warmUpSeconds, rounds);
      std::fflush(stdout);
      std::vector<Result> results;
      for (int round = 0; round < rounds; ++round) {
        for (const SetUp setUp : {SetUp::xembed, SetUp::sni}) {
          results.push_back(measure(setUp, seconds, tavelin, ns, *x));
          print(results.back(), seconds);
          std::fflush(stdout);
        }
      }
      if (rounds > 1) summarize(results);
    }
  }
  kill(x->pid, SIGTERM);
  waitpid(x->pid, nullptr, 0);
  return status;
}
