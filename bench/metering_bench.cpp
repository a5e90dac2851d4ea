// The meter's recurring costs, measured inside a network namespace of its own with three counted
// interfaces (eth0, eth1, wlan0, each a veth whose peer is not counted):
//   readMac on the fast path (target under 20 µs), beside reading the same three counters from
//   /proc/net/dev, the usual way to read them on Linux;
//   one usage sample with the file on disk (median, target under 2 ms);
//   range over five years of daily rows (target under 5 ms).
// Needs root for the namespace.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>

#include "host/metering/usage_db.h"
#include "host/metering/usage_store.h"

namespace {

const std::string netns = "tvmbench" + std::to_string(::getpid());
const char* counted[] = {"eth0", "eth1", "wlan0"};

bool enterBenchNamespace() {
  std::string setup = "ip netns add " + netns;
  int n = 0;
  for (const char* name : counted) {
    ++n;
    setup += " && ip -n " + netns + " link add " + name + " type veth peer name peer" + std::to_string(n) +
             " && ip -n " + netns + " link set " + name + " up && ip -n " + netns + " addr add 10.99." +
             std::to_string(n) + ".1/24 dev " + name;
  }
  if (std::system(setup.c_str()) != 0) return false;
  const int fd = ::open(("/var/run/netns/" + netns).c_str(), O_RDONLY | O_CLOEXEC);
  const bool entered = fd >= 0 && ::setns(fd, CLONE_NEWNET) == 0;
  if (fd >= 0) ::close(fd);
  return entered;
}

void readMacFastPath(benchmark::State& state) {
  const double now = TrafficCounters::uptime();
  if (TrafficCounters::readMac(now).ifaces.size() != 3) state.SkipWithError("expected three counted interfaces");
  for (auto _ : state) benchmark::DoNotOptimize(TrafficCounters::readMac(now));  // the same `now`: no rebuild
}

// The same three counters from /proc/net/dev: open, read, find the lines, parse two numbers each.
void procNetDev(benchmark::State& state) {
  char buffer[16384];
  for (auto _ : state) {
    const int fd = ::open("/proc/self/net/dev", O_RDONLY | O_CLOEXEC);
    const ssize_t got = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    buffer[got > 0 ? got : 0] = 0;
    std::uint64_t sum = 0;
    for (const char* name : counted) {
      const char* line = std::strstr(buffer, (std::string(name) + ":").c_str());
      if (!line) continue;
      char* end = nullptr;
      const std::uint64_t rx = std::strtoull(std::strchr(line, ':') + 1, &end, 10);
      for (int field = 0; field < 7; ++field) std::strtoull(end, &end, 10);
      sum += rx + std::strtoull(end, &end, 10);
    }
    benchmark::DoNotOptimize(sum);
  }
}

void sample(benchmark::State& state) {
  QTemporaryDir dir(QDir::currentPath() + "/metering-bench-XXXXXX");  // on disk, not in memory
  UsageStore store(dir.filePath("usage.sqlite"));
  QDateTime now = QDateTime::currentDateTime();
  store.sample(now, false);
  for (auto _ : state) {
    now = now.addSecs(30);
    benchmark::DoNotOptimize(store.sample(now, false));
  }
}

void rangeOfFiveYears(benchmark::State& state) {
  QTemporaryDir dir(QDir::currentPath() + "/metering-bench-XXXXXX");
  UsageStore store(dir.filePath("usage.sqlite"));
  {
    Db db(store.url);
    db.exec("BEGIN");
    const QDate first(2021, 1, 1);
    for (QDate day = first; day < first.addYears(5); day = day.addDays(1))
      db.add(UsageTable::daily, usageDayKey(QDateTime(day, QTime(12, 0))), {5'000'000'000, 700'000'000, 1, 2});
    db.exec("COMMIT");
  }
  std::size_t rows = 0;
  for (auto _ : state) rows = store.range("2021-01-01", "2025-12-31").size();
  state.counters["rows"] = static_cast<double>(rows);
}

}  // namespace

BENCHMARK(readMacFastPath)->Unit(benchmark::kMicrosecond);
BENCHMARK(procNetDev)->Unit(benchmark::kMicrosecond);
BENCHMARK(sample)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(rangeOfFiveYears)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const bool entered = enterBenchNamespace();
  if (entered) {
    std::printf("targets: readMacFastPath < 20 us, sample median < 2 ms, rangeOfFiveYears < 5 ms\n");
    benchmark::RunSpecifiedBenchmarks();
  } else {
    std::fprintf(stderr, "metering_bench needs root to create its network namespace\n");
  }
  benchmark::Shutdown();
  std::system(("ip netns del " + netns + " 2>/dev/null").c_str());
  return entered ? 0 : 1;
}
