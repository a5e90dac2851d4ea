// The live chart's cost at 600 × 216: one scrolling frame drawn by shifting the cached image, one
// drawn from the curves' paths, and one data change (new paths and a new image).
#include <cmath>

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <benchmark/benchmark.h>

#include "app/elements/area_chart.h"

namespace {

AreaChart::Inputs liveInputs(int phase, double peak) {
  QList<double> down, up;
  for (int i = 0; i < 60; ++i) {
    down.append(40'000 + 30'000 * std::sin((i + phase) * 0.3));
    up.append(10'000 + 8'000 * std::cos((i + phase) * 0.45));
  }
  down[30] = peak;
  return {QString("Live speed"), {down, up}, {QColor(255, 109, 0), QColor(0, 150, 255)}, true, 51'200, true};
}

struct Fixture {
  QImage target{600, 216, QImage::Format_ARGB32_Premultiplied};
  AreaChart chart{liveInputs(0, 200'000)};
  Fixture() { chart.resize(600, 216); }
  void frame() {
    target.fill(Qt::transparent);
    chart.render(&target);
  }
};

void BM_SlideFrameFromImage(benchmark::State& state) {
  Fixture f;
  f.chart.setInputs(liveInputs(1, 200'000));  // the same top: the image serves
  f.frame();
  for (auto _ : state) f.frame();
  if (!f.chart.lastFrameUsedImage()) state.SkipWithError("the frame did not use the image");
}
BENCHMARK(BM_SlideFrameFromImage)->Unit(benchmark::kMicrosecond);

void BM_SlideFrameFromPaths(benchmark::State& state) {
  Fixture f;
  f.chart.setInputs(liveInputs(1, 300'000));  // a new top: frames draw the paths
  f.frame();
  for (auto _ : state) f.frame();
  if (f.chart.lastFrameUsedImage()) state.SkipWithError("the frame used the image");
}
BENCHMARK(BM_SlideFrameFromPaths)->Unit(benchmark::kMicrosecond);

void BM_DataChange(benchmark::State& state) {
  Fixture f;
  int phase = 0;
  for (auto _ : state) {
    f.chart.setInputs(liveInputs(++phase, 200'000));
    f.frame();  // computes the paths and renders the image once
  }
  state.counters["paths"] = f.chart.pathComputations();
  state.counters["images"] = f.chart.imageRenderings();
}
BENCHMARK(BM_DataChange)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
