// 详细月报表 over five years as the window gets it: the shipped month
// template over 27,700 orders (645 pages; --orders=N for another
// size). The report's rows are made in memory: the query is the statistics
// bench's, this one times what comes after it.
//   - the window's thread from the result to the first page drawn in the
//     preview (bound 100 ms), beside the whole layout done at once (Prepare,
//     the floor: what the window used to wait for before any page showed);
//   - the longest the window's events waited while the rest was laid out on
//     the pool (bound 100 ms), beside the time to the last page.
#include <benchmark/benchmark.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "backoffice/statistics/statistics_reports.h"
#include "bench/figure.h"
#include "common/report/report_document.h"
#include "common/report/report_preview.h"
#include "common/report/report_template.h"

namespace {

using namespace shop;
namespace stats = shop::bo::stats;

int g_orders = 27700;
const QDate kFrom(2022, 1, 1), kTo(2026, 12, 31);

report::ReportData MonthData() {
  stats::MonthReport r;
  const QDateTime start(kFrom, QTime(8, 0));
  for (int i = 0; i < g_orders; ++i) {
    stats::ReportOrderRow o;
    o.rowid = i + 1;
    const QDateTime when = start.addSecs(static_cast<qint64>(i) * 5400);
    o.orderId = when.toString(QStringLiteral("yyMMddhhmmss"));
    o.cardId = i % 3 ? QString() : QStringLiteral("VIP%1").arg(i % 100000, 7, 10, QLatin1Char('0'));
    o.totalMoney = Money::FromDouble(12.5 + i % 97);
    o.totalCost = Money::FromDouble(7.5 + i % 53);
    o.cash = o.totalMoney;
    o.seller = QStringLiteral("收银员%1").arg(1 + i % 20);
    o.salesName = i % 4 ? QString() : QStringLiteral("销售%1").arg(1 + i % 10);
    o.orderDate = when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    r.orders.push_back(o);
  }
  r.totalAmount = g_orders * 2.5;
  report::ReportData data = bo::MonthReportBinding(r, kFrom, kTo);
  data.add({QStringLiteral("setting"), {QStringLiteral("low_warning")}, {{QStringLiteral("3")}}});
  return data;
}

const report::ReportTemplate& Template() {
  static const report::ReportTemplate t = [] {
    report::TemplateResult r =
        report::ReadTemplate(report::BuiltInTemplatePath(QString::fromLatin1(bo::kMonthReport)));
    if (!r.ok()) std::fprintf(stderr, "%s\n", qPrintable(r.error.text()));
    return *r.tmpl;
  }();
  return t;
}

const report::ReportData& Data() {
  static const report::ReportData d = MonthData();
  return d;
}

struct Opened {
  double firstPageMs = 0;  // on the window's thread, the first page drawn
  double lastPageMs = 0;   // the layout's end, the window live meanwhile
  double longestWaitMs = 0;
  int pages = 0;
};

// The preview as the month page opens it, shown until its last page came.
Opened OpenPreview() {
  Opened o;
  QElapsedTimer clock;
  clock.start();
  report::ReportPreview preview(Template(), Data());
  preview.resize(1000, 760);
  preview.show();
  auto* view = preview.findChild<QAbstractScrollArea*>(QStringLiteral("previewPages"));
  while (preview.pageCount() < 1) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  view->viewport()->repaint();
  o.firstPageMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  // A tick every 5 ms: the longest gap is the longest the window waited.
  qint64 last = clock.nsecsElapsed(), longest = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    longest = std::max(longest, now - last);
    last = now;
  });
  tick.start(5);
  while (!preview.laidOut()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  o.lastPageMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  o.longestWaitMs = static_cast<double>(longest) / 1e6;
  o.pages = preview.pageCount();
  return o;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void BM_MonthReportPreview(benchmark::State& state) {
  Template();
  Data();
  double floorMs = 0;
  std::vector<double> first, last, longest;
  int pages = 0;
  for (auto _ : state) {
    OpenPreview();  // warm-up
    for (int i = 0; i < 3; ++i) {
      floorMs += shop::bench::MedianSeconds(
                     [] { benchmark::DoNotOptimize(report::Prepare(Template(), Data()).ok()); }, 1) *
                 1000 / 3;
      const Opened o = OpenPreview();
      first.push_back(o.firstPageMs);
      last.push_back(o.lastPageMs);
      longest.push_back(o.longestWaitMs);
      pages = o.pages;
    }
  }
  const double f = Median(first), l = Median(last), w = Median(longest);
  state.counters["pages"] = pages;
  state.counters["first_page_ms"] = f;
  state.counters["last_page_ms"] = l;
  state.counters["longest_wait_ms"] = w;
  state.counters["floor_ms"] = floorMs;
  std::printf("FIGURE %-44s %10.3f ms  floor %10.3f ms  bound 100 ms  %s\n", "month report: first page shown",
              f, floorMs, f <= 100 ? "met" : "MISSED");
  std::printf("FIGURE %-44s %10.3f ms  (all %d pages after %.0f ms)  bound 100 ms  %s\n",
              "month report: longest wait of the window", w, pages, l, w <= 100 ? "met" : "MISSED");
  std::fflush(stdout);
}
BENCHMARK(BM_MonthReportPreview)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--orders=", 9) == 0)
      g_orders = std::max(10, std::atoi(argv[i] + 9));
    else
      rest.push_back(argv[i]);
  }
  int n = static_cast<int>(rest.size());
  benchmark::Initialize(&n, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
