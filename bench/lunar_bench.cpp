// Cost of the lunar conversions over every day of the calendar's range
// (items/s is conversions per second).
#include <benchmark/benchmark.h>

#include <QDate>

#include "cashier/lunar/lunar_calendar.h"
#include "cashier/lunar/trans_date.h"

using namespace shop::lunar;

static void BM_FromSolarEveryDay(benchmark::State& state) {
  for (auto _ : state) {
    for (int s = FirstSerial(); s <= LastSerial(); ++s) benchmark::DoNotOptimize(FromSolar(s));
  }
  state.SetItemsProcessed(state.iterations() * (LastSerial() - FirstSerial() + 1));
}
BENCHMARK(BM_FromSolarEveryDay);

static void BM_RoundTripEveryDay(benchmark::State& state) {
  for (auto _ : state) {
    for (int s = FirstSerial(); s <= LastSerial(); ++s) benchmark::DoNotOptimize(ToSolar(*FromSolar(s)));
  }
  state.SetItemsProcessed(state.iterations() * (LastSerial() - FirstSerial() + 1));
}
BENCHMARK(BM_RoundTripEveryDay);

static void BM_OutOfRange(benchmark::State& state) {
  int s = LastSerial() + 1;
  for (auto _ : state) benchmark::DoNotOptimize(FromSolar(s++));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OutOfRange);

// What the member card and the birthday window pay per date: the component
// with all its names and feasts.
static void BM_TransDateSetDate(benchmark::State& state) {
  TTransDate t(QDate(2000, 1, 1));
  QDate d(2024, 1, 1);
  for (auto _ : state) {
    d = d.addDays(1);
    t.setDate(d);
    benchmark::DoNotOptimize(t.LunarDate().lDay());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TransDateSetDate);

BENCHMARK_MAIN();
