#pragma once
// A figure beside its floor in the same run: each the median of a few runs,
// reported as counters (ms, floor_ms, ratio, target, met) and as one plain
// line on stdout, so a run reads as "figure beside floor, target met or not".
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QEventLoop>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/ui/sqlrowmodel.h"

namespace shop::bench {

// Until a list's background read has brought its last rows.
inline void WaitForRows(const ui::SqlRowModel& model) {
  if (!model.isReading()) return;
  QEventLoop loop;
  QObject::connect(&model, &ui::SqlRowModel::readFinished, &loop, &QEventLoop::quit);
  loop.exec();
}

inline double MedianSeconds(const std::function<void()>& f, int runs) {
  std::vector<double> t;
  for (int i = 0; i < runs; ++i) {
    const auto a = std::chrono::steady_clock::now();
    f();
    t.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count());
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

// Runs floor and figure `runs` times each (after one warm-up of each) and
// reports the medians. target: the most the figure may take as a multiple of
// the floor.
inline void FigureBesideFloor(benchmark::State& state, const char* what, const std::function<void()>& floor,
                              const std::function<void()>& figure, double target, int runs = 3) {
  double f = 0, g = 0;
  for (auto _ : state) {
    floor();
    figure();
    f = MedianSeconds(floor, runs);
    g = MedianSeconds(figure, runs);
  }
  const double ratio = f > 0 ? g / f : 0;
  state.counters["ms"] = g * 1000;
  state.counters["floor_ms"] = f * 1000;
  state.counters["ratio"] = ratio;
  state.counters["target"] = target;
  state.counters["met"] = ratio <= target ? 1 : 0;
  std::printf("FIGURE %-44s %10.3f ms  floor %10.3f ms  %6.2fx  target %.1fx  %s\n", what, g * 1000, f * 1000,
              ratio, target, ratio <= target ? "met" : "MISSED");
  std::fflush(stdout);
}

// A figure against a fixed bound in milliseconds, with its floor beside it.
inline void FigureWithinMs(benchmark::State& state, const char* what, const std::function<void()>& floor,
                           const std::function<void()>& figure, double boundMs, int runs = 3) {
  double f = 0, g = 0;
  for (auto _ : state) {
    floor();
    figure();
    f = MedianSeconds(floor, runs);
    g = MedianSeconds(figure, runs);
  }
  state.counters["ms"] = g * 1000;
  state.counters["floor_ms"] = f * 1000;
  state.counters["bound_ms"] = boundMs;
  state.counters["met"] = g * 1000 <= boundMs ? 1 : 0;
  std::printf("FIGURE %-44s %10.3f ms  floor %10.3f ms  bound %.0f ms  %s\n", what, g * 1000, f * 1000,
              boundMs, g * 1000 <= boundMs ? "met" : "MISSED");
  std::fflush(stdout);
}

// The process's resident memory in bytes.
inline double ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

}  // namespace shop::bench
