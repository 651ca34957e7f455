// The goods page over 100,000 goods in 50 classes: opening the goods list
// (target 1.5x), a class click, the low-stock toggle and a title sort, each
// the median of three beside its floor (figure.h): a raw SQLCipher loop over
// the fields the page reads of the same rows; one item in a hundred is low.
// Then 1,000 labels to a PDF printer beside libzint encoding the 1,000 codes
// alone.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QPrinter>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "backoffice/goods/goods_columns.h"
#include "backoffice/labels/label_layout.h"
#include "backoffice/shared/dataset.h"
#include "bench/figure.h"
#include "common/core/db/connection.h"
#include "common/services/goods/goods_catalog.h"
#include "common/ui/qr_image.h"
#include "platform/receipt_printer.h"
#include "tests/support/core/temp_shop.h"

namespace {

using namespace shop;

// 100,000 goods over 50 classes give 2,000 goods per class, the size of the class-click list.
constexpr int kGoods = 100000;
constexpr int kClasses = 50;
constexpr int kLabels = 1000;

// Fills a temporary shop once. conn is declared after temp, so it binds to temp's connection only
// after temp exists.
struct Shop {
  test::TempShop temp{{.deriveKeyOnOpen = true}};
  db::Connection& conn;
  Shop() : conn(temp.conn()) {
    db::Transaction t(conn);
    for (int c = 0; c < kClasses; ++c)
      conn.exec("INSERT INTO g_class (class_name, add_rate, c_type) VALUES (?, 10, 0)",
                "类" + std::to_string(c));
    auto st = conn.prepare(
        "INSERT INTO goods (barcode, goods_no, name, guige, class_name, costprice, price, price2, amount, "
        "sold, "
        "addup_rate, ifdis, hide, g_type, in_date, remark) "
        "VALUES (?, ?, ?, '500ml', ?, 1.5, ?, ?, ?, 0, 10, 0, 0, 1, '2026-01-05 09:00:00', '')");
    for (int i = 0; i < kGoods; ++i) {
      // Reset at the top of each pass, before the new binds; on the first pass it acts on a fresh
      // statement.
      st.reset();
      // i = 0 gives barcode 6910000000 and stock 1.0. Other stock runs 10 to 49, so exactly 1,000
      // goods (indexes divisible by 100) hold stock 1. Price runs 2.0 to 11.9, and price2 sits 0.5
      // below it.
      st.bindAll("69" + std::to_string(10000000 + i), "N" + std::to_string(i), "商品" + std::to_string(i),
                 "类" + std::to_string(i % kClasses), 2.0 + (i % 100) / 10.0, 1.5 + (i % 100) / 10.0,
                 // One item in a hundred is low on stock.
                 i % 100 == 0 ? 1.0 : static_cast<double>(10 + i % 40));
      st.exec();
    }
    t.commit();
  }
};

// Built on the first call; main calls it before the benchmarks so the fill stays out of every
// timing.
Shop& TheShop() {
  static Shop shop;
  return shop;
}

// One list shared by every benchmark and configured on the first call only. Each Open replaces its
// source and re-reads, so the order the benchmarks run in doesn't change what the list holds.
bo::Dataset& List() {
  static bo::Dataset list("goods1tbl");
  static bool ready = false;
  if (!ready) {
    list.setTable("goods");
    list.setConnection(&TheShop().conn);
    list.showColumns(bo::GoodsColumns());
    list.setExtraFields({QStringLiteral("goods_id")});  // as the page declares it
    // As the data module reads it: the first screen, the rest on the pool.
    const std::string path = TheShop().temp.dbPath();
    // The lambda holds the path by value and opens a connection of its own on each call, apart
    // from the shop's conn.
    list.setReadInBackground([path] { return db::OpenShopDatabase(path); }, 10000);
    ready = true;
  }
  return list;
}

// The floor: the fields the page reads (its columns and the key), raw.
void RawGoods(const std::string& where, const std::vector<db::Value>& params) {
  // The select list mirrors the page's: rowid, goods_id, then each column's field, quoted.
  std::string sql = "SELECT rowid, goods_id";
  for (const auto& c : bo::GoodsColumns()) sql += std::string(", \"") + c.field + "\"";
  sql += " FROM goods WHERE " + where;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(TheShop().conn.handle(), sql.c_str(), -1, &st, nullptr);
  // Each parameter is bound by the kind it holds; any other kind stays unbound and so reads as
  // NULL.
  for (size_t i = 0; i < params.size(); ++i) {
    if (const auto* t = std::get_if<std::string>(&params[i]))
      sqlite3_bind_text(st, static_cast<int>(i) + 1, t->data(), static_cast<int>(t->size()),
                        SQLITE_TRANSIENT);
    else if (const auto* d = std::get_if<double>(&params[i]))
      sqlite3_bind_double(st, static_cast<int>(i) + 1, *d);
    else if (const auto* n = std::get_if<int64_t>(&params[i]))
      sqlite3_bind_int64(st, static_cast<int>(i) + 1, *n);
  }
  int64_t n = 0;
  const int columns = sqlite3_column_count(st);
  // Every column of every row is touched so the read cannot be optimised away; n counts the rows.
  while (sqlite3_step(st) == SQLITE_ROW) {
    for (int c = 0; c < columns; ++c) benchmark::DoNotOptimize(sqlite3_column_value(st, c));
    ++n;
  }
  sqlite3_finalize(st);
  benchmark::DoNotOptimize(n);
}

// Waits for the background read, so the time covers every row and not only the first ones.
void Open(bo::Dataset& list, const ui::RowSource& source) {
  list.setSource(source);
  list.refresh();
  shop::bench::WaitForRows(list);
  benchmark::DoNotOptimize(list.rowCount());
}

// Floor and figure share the source's where clause and parameters, so both read the same rows;
// "rows" records how many the page ended with.
void BM_OpenGoodsList(benchmark::State& state) {
  bo::Dataset& list = List();
  const ui::RowSource src = bo::GoodsListSource({bo::CatalogNode::Kind::AllGoods, {}});
  shop::bench::FigureBesideFloor(
      state, "goods page open (100,000 goods)", [&] { RawGoods(src.where.toStdString(), src.params); },
      [&] { Open(list, src); }, 1.5);
  state.counters["rows"] = list.rowCount();
}
BENCHMARK(BM_OpenGoodsList)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same read as the pool makes it: on a connection of its own with none
// of the file in its cache.
void ColdGoods(const std::string& where, const std::vector<db::Value>& params) {
  // A new connection per call starts with an empty cache, so this floor includes opening the file
  // and reading its pages afresh.
  auto conn = db::OpenShopDatabase(TheShop().temp.dbPath());
  std::string sql = "SELECT rowid, goods_id";
  for (const auto& c : bo::GoodsColumns()) sql += std::string(", \"") + c.field + "\"";
  auto st = conn->prepare(sql + " FROM goods WHERE " + where);
  for (size_t i = 0; i < params.size(); ++i) st.bind(static_cast<int>(i) + 1, params[i]);
  while (st.step())
    for (int c = 0; c < st.columnCount(); ++c) benchmark::DoNotOptimize(st.bytes(c));
}

// The same figure as BM_OpenGoodsList, beside the cold read instead of the warm one.
void BM_OpenGoodsListBesideAColdRead(benchmark::State& state) {
  bo::Dataset& list = List();
  const ui::RowSource src = bo::GoodsListSource({bo::CatalogNode::Kind::AllGoods, {}});
  shop::bench::FigureBesideFloor(
      state, "goods page open beside a cold raw read",
      [&] { ColdGoods(src.where.toStdString(), src.params); }, [&] { Open(list, src); }, 1.5);
}
BENCHMARK(BM_OpenGoodsListBesideAColdRead)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ClassClick(benchmark::State& state) {
  bo::Dataset& list = List();
  // 类7 holds the goods whose index is 7 modulo 50, 2,000 rows.
  const ui::RowSource src = bo::GoodsListSource({bo::CatalogNode::Kind::GoodsClass, QStringLiteral("类7")});
  shop::bench::FigureBesideFloor(
      state, "goods page class click",
      [&] { RawGoods(src.where.toStdString() + " ORDER BY +rowid", src.params); }, [&] { Open(list, src); },
      1.5);
  state.counters["rows"] = list.rowCount();
}
BENCHMARK(BM_ClassClick)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LowStockToggle(benchmark::State& state) {
  bo::Dataset& list = List();
  // The filter is built from the value LowStockThreshold returns; the rows counter shows how many
  // goods it keeps.
  const ui::RowSource src =
      bo::GoodsListSource({bo::CatalogNode::Kind::AllGoods, {}}, bo::LowStockThreshold(TheShop().conn));
  shop::bench::FigureBesideFloor(
      state, "goods page low-stock toggle",
      [&] { RawGoods(src.where.toStdString() + " ORDER BY +rowid", src.params); }, [&] { Open(list, src); },
      1.5);
  state.counters["rows"] = list.rowCount();
}
BENCHMARK(BM_LowStockToggle)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TitleSort(benchmark::State& state) {
  bo::Dataset& list = List();
  // Opened once, outside the loop, so only sorting is timed.
  Open(list, bo::GoodsListSource({bo::CatalogNode::Kind::AllGoods, {}}));
  // The direction flips each pass, so each sort reverses the previous order rather than sorting
  // rows already in order.
  bool up = true;
  for (auto _ : state) {
    list.sort(static_cast<int>(bo::GoodsCol::Price), up ? Qt::AscendingOrder : Qt::DescendingOrder);
    up = !up;
  }
}
BENCHMARK(BM_TitleSort)->Unit(benchmark::kMillisecond);

// As BM_TitleSort, on the barcode column.
void BM_TitleSortByBarcode(benchmark::State& state) {
  bo::Dataset& list = List();
  Open(list, bo::GoodsListSource({bo::CatalogNode::Kind::AllGoods, {}}));
  bool up = true;
  for (auto _ : state) {
    list.sort(static_cast<int>(bo::GoodsCol::Barcode), up ? Qt::AscendingOrder : Qt::DescendingOrder);
    up = !up;
  }
}
BENCHMARK(BM_TitleSortByBarcode)->Unit(benchmark::kMillisecond);

std::vector<bo::LabelRow> Labels() {
  std::vector<bo::LabelRow> rows;
  // Codes run from 6900000000000 to 6900000000999, all thirteen digits.
  for (int i = 0; i < kLabels; ++i)
    rows.push_back({i + 1, QString::number(6900000000000LL + i), QStringLiteral("商品%1").arg(i), 2.5});
  return rows;
}

// The floor of the label run: 1,000 encodings per iteration with nothing drawn or printed.
void BM_EncodeCodesAlone(benchmark::State& state) {
  const std::vector<bo::LabelRow> rows = Labels();
  for (auto _ : state)
    for (const bo::LabelRow& r : rows) benchmark::DoNotOptimize(ui::RenderCode128B(r.code));
}
BENCHMARK(BM_EncodeCodesAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LabelsToPdf(benchmark::State& state) {
  const std::vector<bo::LabelRow> rows = Labels();
  QTemporaryDir dir;
  for (auto _ : state) {
    // A new printer each pass overwrites the same labels.pdf, which goes away with the temporary
    // folder.
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setOutputFileName(dir.filePath("labels.pdf"));
    // A 40 by 30 mm page matched exactly rather than to the nearest standard size; full page drops
    // the printer's margins.
    pdf.setPageSize(QPageSize(QSizeF(40, 30), QPageSize::Millimeter, {}, QPageSize::ExactMatch));
    pdf.setFullPage(true);
    QString error;
    std::unique_ptr<platform::PrintJob> job = platform::BeginPrinterJob(pdf, &error);
    // When no job begins, the benchmark is marked failed and the loop is left.
    if (!job) {
      state.SkipWithError("pdf job did not begin");
      break;
    }
    benchmark::DoNotOptimize(bo::PrintLabelsOn(*job, rows).ok);
  }
}
BENCHMARK(BM_LabelsToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  // Offscreen unless the caller chose a platform; it must be set before QApplication is built.
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  // Initialize then removes its own flags from argc and argv.
  benchmark::Initialize(&argc, argv);
  TheShop();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
