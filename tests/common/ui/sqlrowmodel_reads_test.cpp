// What the grid model reads and keeps: only the fields its columns show or
// name (never a blob no column shows), a field asked for later read once,
// the footers' sums kept through edits, and the sort over raw values.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCollator>
#include <QIdentityProxyModel>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "common/core/db/connection.h"
#include "common/ui/datagrid.h"
#include "common/ui/display.h"
#include "common/ui/sqlrowmodel.h"

namespace shop::ui {
namespace {

// Every statement the connection runs, as written.
class StatementLog {
 public:
  // Registers Trace for SQLITE_TRACE_STMT on the connection's raw handle, so each statement that
  // starts is recorded with its SQL as prepared, placeholders unexpanded. The destructor clears
  // the hook with a zero mask, so the log must not outlive the connection.
  explicit StatementLog(db::Connection& conn) : handle_(conn.handle()) {
    sqlite3_trace_v2(handle_, SQLITE_TRACE_STMT, &StatementLog::Trace, this);
  }
  ~StatementLog() { sqlite3_trace_v2(handle_, 0, nullptr, nullptr); }
  // Returns what was seen since the last take and empties the log, so each check counts only the
  // statements run after the previous one.
  std::vector<std::string> take() { return std::exchange(seen_, {}); }

 private:
  // With SQLITE_TRACE_STMT the last argument is the statement's SQL text, and the callback's
  // return value is ignored.
  static int Trace(unsigned, void* self, void*, void* sql) {
    static_cast<StatementLog*>(self)->seen_.emplace_back(static_cast<const char*>(sql));
    return 0;
  }
  sqlite3* handle_;
  std::vector<std::string> seen_;
};

// Matches the field only as a whole double-quoted name, so "tel" cannot match inside another word.
// A hit needs the model to quote the names it selects.
bool Has(const std::string& sql, const char* field) {
  return sql.find(std::string("\"") + field + "\"") != std::string::npos;
}

class SqlRowModelReadsTest : public ::testing::Test {
 protected:
  enum Column { kCard, kName, kBalance, kPoints };

  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    conn = std::make_unique<db::Connection>(dir.filePath("dat.db").toStdString(), "testkey",
                                            db::OpenOptions{.create = true});
    // Rowids 1 to 3 hold 8003, 8001 and 8002 in that order. The balances sum to 3.456 + 9 + 10 =
    // 22.456, shown as ￥22.46; 8002 has NULL exchange and NULL pic.
    conn->execScript(
        "CREATE TABLE member (card_id TEXT, name TEXT, tel TEXT, balance REAL, addup REAL, exchange REAL,"
        " remark TEXT, pic BLOB);"
        "INSERT INTO member VALUES ('8003', '王五', '139', 3.456, 7, 2, '三', X'0102');"
        "INSERT INTO member VALUES ('8001', '张三', '137', 9.0, 12.5, 10, '一', X'0304');"
        "INSERT INTO member VALUES ('8002', '李四', '138', 10.0, 3, NULL, '二', NULL);");
    model.setConnection(conn.get());
    model.setTable(QStringLiteral("member"));
    ColumnSpec points{QString(), QStringLiteral("可用积分"), ColumnKind::Number};
    // Points are addup minus exchange: 5, 2.5, and 3 for 8002, whose NULL exchange converts to 0.
    points.calculate = [](const RowView& r) {
      return QVariant(r.value(QStringLiteral("addup")).toDouble() -
                      r.value(QStringLiteral("exchange")).toDouble());
    };
    // reads names the fields the calculation needs, so the list query fetches addup and exchange
    // even though no column shows them.
    points.reads = {QStringLiteral("addup"), QStringLiteral("exchange")};
    // The column order here matches the Column enum: kCard 0, kName 1, kBalance 2, kPoints 3.
    model.setColumns({
        {QStringLiteral("card_id"), QStringLiteral("卡号")},
        {QStringLiteral("name"), QStringLiteral("姓名")},
        {QStringLiteral("balance"), QStringLiteral("余额"), ColumnKind::Money},
        points,
    });
    // tel is fetched with the list although no column shows it.
    model.setExtraFields({QStringLiteral("tel")});
    // Ordering by rowid makes row r the (r+1)th row inserted, until a sort changes that.
    model.setOrderBy(QStringLiteral("rowid"));
    model.setWriters(&Post, &Delete);
  }

  static RowWriteResult Post(db::Connection& c, const RowEdit& e) {
    db::Transaction tx(c);
    // A refused edit returns before the commit, so its transaction ends without committing.
    if (e.text("name") == "拒绝") return RowWriteResult::Refused("不行");
    const int64_t rowid = WriteRowEdit(c, "member", e);
    tx.commit();
    return RowWriteResult::Written(rowid);
  }
  static RowWriteResult Delete(db::Connection& c, int64_t rowid) {
    db::Transaction tx(c);
    (void)DeleteRowById(c, "member", rowid);  // this writer never meets a gone row
    tx.commit();
    return RowWriteResult::Written(rowid);
  }

  QTemporaryDir dir;
  std::unique_ptr<db::Connection> conn;
  SqlRowModel model;
};

TEST_F(SqlRowModelReadsTest, ReadsTheShownFieldsThoseItsCalculationsReadAndTheDeclaredOnes) {
  StatementLog log(*conn);
  model.refresh();
  std::vector<std::string> sql = log.take();
  // Other statements may run first. The list read is the one whose text begins with SELECT rowid;
  // rfind at position 0 serves as a prefix test.
  const auto list = std::find_if(sql.begin(), sql.end(),
                                 [](const std::string& s) { return s.rfind("SELECT rowid", 0) == 0; });
  ASSERT_NE(list, sql.end());
  for (const char* f : {"card_id", "name", "balance", "addup", "exchange", "tel"})
    EXPECT_TRUE(Has(*list, f)) << f;
  for (const char* f : {"remark", "pic"}) EXPECT_FALSE(Has(*list, f)) << f;

  // What was read answers without another statement.
  EXPECT_EQ(model.fieldText(0, QStringLiteral("tel")), QStringLiteral("139"));
  // Row 1 is 8001: 12.5 - 10.
  EXPECT_DOUBLE_EQ(model.raw(1, kPoints).toDouble(), 2.5);
  // 3.456 is shown rounded to cents.
  EXPECT_EQ(model.index(0, kBalance).data().toString(), QStringLiteral("￥3.46"));
  // None of the three answers above ran a statement.
  EXPECT_TRUE(log.take().empty());
  // Every field of the table is still known.
  EXPECT_TRUE(model.fields().contains(QStringLiteral("pic")));
  EXPECT_TRUE(model.rowView(0).has(QStringLiteral("remark")));
}

TEST_F(SqlRowModelReadsTest, AFieldAskedForLaterIsReadOnceForEveryRowAndThenWithTheList) {
  // The filter keeps 8003 and 8001.
  model.setFilter(QStringLiteral("card_id <> ?"), {std::string("8002")});
  model.refresh();
  // After this sort, row 0 is 8001 and row 1 is 8003.
  model.sort(kCard, Qt::AscendingOrder);
  // The log starts after the sort, so only the late reads of remark are counted.
  StatementLog log(*conn);
  EXPECT_EQ(model.fieldText(0, QStringLiteral("remark")), QStringLiteral("一"));
  EXPECT_EQ(model.fieldText(1, QStringLiteral("remark")), QStringLiteral("三"));
  // A single statement answered remark for both rows.
  EXPECT_EQ(log.take().size(), 1u);
  // An unknown field gives an invalid value, not an error.
  EXPECT_FALSE(model.fieldValue(0, QStringLiteral("no_such_field")).isValid());

  model.refresh();
  const std::vector<std::string> sql = log.take();
  // Once it has been asked for, remark travels in the list query itself, and no separate statement
  // follows.
  ASSERT_EQ(sql.size(), 1u);  // the list alone
  EXPECT_TRUE(Has(sql[0], "remark"));
  EXPECT_EQ(model.fieldText(0, QStringLiteral("remark")), QStringLiteral("一"));
  EXPECT_TRUE(log.take().empty());
}

TEST_F(SqlRowModelReadsTest, AFieldOfARowPostedOutsideTheFilterIsReadByItsRowid) {
  model.setFilter(QStringLiteral("card_id <> ?"), {std::string("8002")});
  model.refresh();
  // Row 0 is 8003. Giving it card_id 8002 makes the posted row fail the filter, yet its remark
  // must still come back, from rowid 1.
  ASSERT_TRUE(model.setData(model.index(0, kCard), QStringLiteral("8002")));
  ASSERT_TRUE(model.post().ok);
  EXPECT_EQ(model.fieldText(0, QStringLiteral("remark")), QStringLiteral("三"));
}

TEST_F(SqlRowModelReadsTest, ABlobIsReadOnlyWhenAColumnShowsIt) {
  // Only card_id and pic are shown, so the blob is now wanted.
  model.setColumns(
      {{QStringLiteral("card_id"), QStringLiteral("卡号")}, {QStringLiteral("pic"), QStringLiteral("头像")}});
  StatementLog log(*conn);
  model.refresh();
  const std::vector<std::string> sql = log.take();
  ASSERT_FALSE(sql.empty());
  EXPECT_TRUE(Has(sql.back(), "pic"));
  // Row 1 is 8001, with bytes 03 04. For 8002's NULL pic the model returns an invalid value.
  EXPECT_EQ(model.raw(1, 1).toByteArray(), QByteArray("\x03\x04", 2));
  EXPECT_FALSE(model.raw(2, 1).isValid());
}

// ---- the footers' sums ----

double Recount(const SqlRowModel& m, int column) {
  // Sums the raw values from scratch, skipping invalid and NULL ones. It is the reference the
  // model's kept sum must equal after each edit.
  double sum = 0;
  for (int r = 0; r < m.rowCount(); ++r) {
    const QVariant v = m.raw(r, column);
    if (v.isValid() && !v.isNull()) sum += v.toDouble();
  }
  return sum;
}

Money RecountMoney(const SqlRowModel& m, int column) {
  Money sum;
  for (int r = 0; r < m.rowCount(); ++r) {
    const QVariant v = m.raw(r, column);
    // Each value is made Money before it is added, to match columnMoneySum.
    if (v.isValid() && !v.isNull()) sum += Money::FromDouble(v.toDouble());
  }
  return sum;
}

// name becomes the suffix of the test's name; edit acts on the model after the footers are set up.
struct EditCase {
  const char* name;
  std::function<void(SqlRowModel&)> edit;
};

class FooterSumsTest : public SqlRowModelReadsTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(FooterSumsTest, StayWhatAFreshCountGives) {
  model.refresh();
  DataGrid grid;
  grid.setModel(&model);
  grid.setFooterMoneySum(kBalance);
  // The second argument gives the footer one decimal, which the 'f', 1 check below mirrors.
  grid.setFooterSum(kPoints, 1);
  // 22.456 before any edit.
  ASSERT_EQ(grid.footerText(kBalance), QStringLiteral("￥22.46"));
  // The footers exist before the edit, so the checks below show whether the kept sums follow it.
  GetParam().edit(model);
  EXPECT_DOUBLE_EQ(model.columnSum(kBalance), Recount(model, kBalance));
  EXPECT_EQ(model.columnMoneySum(kBalance), RecountMoney(model, kBalance));
  EXPECT_DOUBLE_EQ(model.columnSum(kPoints), Recount(model, kPoints));
  EXPECT_EQ(grid.footerText(kBalance), MoneyText(RecountMoney(model, kBalance)));
  EXPECT_EQ(grid.footerText(kPoints), QString::number(Recount(model, kPoints), 'f', 1));
}

INSTANTIATE_TEST_SUITE_P(
    Edits, FooterSumsTest,
    ::testing::Values(EditCase{"typed_into_the_buffer",
                               [](SqlRowModel& m) {
                                 // An unposted 100.5 replaces 8001's balance of 9.
                                 ASSERT_TRUE(m.setData(m.index(1, 2), QStringLiteral("100.5")));
                               }},
                      EditCase{"calculation_follows_its_field",
                               [](SqlRowModel& m) { m.setValue(0, QStringLiteral("addup"), 70); }},
                      EditCase{"cancelled",
                               [](SqlRowModel& m) {
                                 ASSERT_TRUE(m.setData(m.index(1, 2), QStringLiteral("100")));
                                 // Cancelling must bring the sum back to 22.456.
                                 m.cancel();
                               }},
                      EditCase{"posted",
                               [](SqlRowModel& m) {
                                 ASSERT_TRUE(m.setData(m.index(2, 2), QStringLiteral("0.125")));
                                 // 8002's balance, posted as 0.125.
                                 ASSERT_TRUE(m.post().ok);
                               }},
                      EditCase{"refused_post_keeps_the_buffer",
                               [](SqlRowModel& m) {
                                 // Post refuses this row because of the name. The edited balance
                                 // of 55 stays in the buffer and must still count.
                                 m.setValue(2, QStringLiteral("balance"), 55.0);
                                 m.setValue(2, QStringLiteral("name"), QStringLiteral("拒绝"));
                                 EXPECT_FALSE(m.post().ok);
                               }},
                      EditCase{"inserted_and_posted",
                               [](SqlRowModel& m) {
                                 // insert returns the new row's index; the row then gets balance 1
                                 // and points 4 - 0.
                                 const int r = m.insert(0);
                                 m.setValue(r, QStringLiteral("balance"), 1.0);
                                 m.setValue(r, QStringLiteral("addup"), 4.0);
                                 ASSERT_TRUE(m.post().ok);
                               }},
                      EditCase{"inserted_then_cancelled",
                               [](SqlRowModel& m) {
                                 // A row inserted with no argument, then cancelled, must leave no
                                 // trace in the sums.
                                 const int r = m.insert();
                                 m.setValue(r, QStringLiteral("balance"), 1.0);
                                 m.cancel();
                               }},
                      EditCase{"deleted", [](SqlRowModel& m) { ASSERT_TRUE(m.removeRowAt(1).ok); }},
                      EditCase{"sorted", [](SqlRowModel& m) { m.sort(2, Qt::DescendingOrder); }},
                      EditCase{"read_again", [](SqlRowModel& m) { m.refresh(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SqlRowModelReadsTest, AGridBehindATitleProxySumsTheSameRows) {
  model.refresh();
  QIdentityProxyModel proxy;
  // An identity proxy between the grid and the model; the footers must still find the model's
  // sums.
  proxy.setSourceModel(&model);
  DataGrid grid;
  grid.setModel(&proxy);
  grid.setFooterMoneySum(kBalance);
  grid.setFooterCount(kName, QStringLiteral("会员数:%1"));
  EXPECT_EQ(grid.footerText(kBalance), QStringLiteral("￥22.46"));
  EXPECT_EQ(grid.footerText(kName), QStringLiteral("会员数:3"));
  // Row 0 is 8003, balance 3.456, so 19.00 is left over two members.
  ASSERT_TRUE(model.removeRowAt(0).ok);
  EXPECT_EQ(grid.footerText(kBalance), QStringLiteral("￥19.00"));
  EXPECT_EQ(grid.footerText(kName), QStringLiteral("会员数:2"));
}

TEST_F(SqlRowModelReadsTest, ASumOfACalculationFollowsWhatItDependsOnWhenTheOwnerSaysSo) {
  double rate = 1;
  std::vector<ColumnSpec> cols = {{QStringLiteral("card_id"), QStringLiteral("卡号")}, {}};
  cols[1].caption = QStringLiteral("本月");
  cols[1].kind = ColumnKind::Money;
  // rate is captured by reference, so the model cannot see when it changes.
  cols[1].calculate = [&rate](const RowView& r) {
    return QVariant(r.value(QStringLiteral("balance")).toDouble() * rate);
  };
  model.setColumns(cols);
  model.refresh();
  DataGrid grid;
  grid.setModel(&model);
  grid.setFooterMoneySum(1);
  EXPECT_EQ(grid.footerText(1), QStringLiteral("￥22.46"));
  rate = 2;  // a period changed behind the column
  // The owner reports that every row changed, and the sum becomes 22.456 × 2 = 44.912, shown as
  // ￥44.91.
  Q_EMIT model.dataChanged(model.index(0, 0), model.index(model.rowCount() - 1, 1));
  EXPECT_EQ(grid.footerText(1), QStringLiteral("￥44.91"));
}

// ---- sorting ----

// The order the DESIGN's grids promise: NULL first, numbers by value, then
// texts in the collation's order; stable.
std::vector<QVariant> Expected(std::vector<QVariant> values, bool desc) {
  // A default-constructed collator uses the default locale.
  const QCollator collator;
  auto cmp = [&](const QVariant& a, const QVariant& b) {
    // Two strings are ordered by the collator; any other pair, mixed types included, goes through
    // CompareRaw.
    const bool as = a.typeId() == QMetaType::QString, bs = b.typeId() == QMetaType::QString;
    if (as && bs) return collator.compare(a.toString(), b.toString());
    return CompareRaw(a, b);
  };
  // For DESC the comparison is flipped rather than the result reversed, so equal values keep their
  // insert order in both directions.
  std::stable_sort(values.begin(), values.end(), [&](const QVariant& a, const QVariant& b) {
    const int c = cmp(a, b);
    return desc ? c > 0 : c < 0;
  });
  return values;
}

struct SortCase {
  const char* name;
  std::vector<db::Value> values;
};

class SortTest : public ::testing::TestWithParam<SortCase> {};

TEST_P(SortTest, MatchesTheRawOrder) {
  QTemporaryDir dir;
  db::Connection conn(dir.filePath("s.db").toStdString(), "testkey", db::OpenOptions{.create = true});
  // A column with no declared type has no affinity, so "8" stays text while 10 stays an integer.
  conn.execScript("CREATE TABLE t (v)");
  std::vector<QVariant> raw;
  for (const db::Value& v : GetParam().values) {
    auto st = conn.prepare("INSERT INTO t VALUES (?)");
    st.bind(1, v);
    st.exec();
    // The same values as the model should report them, in insert order.
    raw.push_back(ToVariant(v));
  }
  SqlRowModel m(&conn);
  m.setTable(QStringLiteral("t"));
  m.setColumns({{QStringLiteral("v"), QStringLiteral("值")}});
  m.refresh();
  for (bool desc : {false, true}) {
    // Both directions run on one model, so the descending sort starts from the ascending result.
    m.sort(0, desc ? Qt::DescendingOrder : Qt::AscendingOrder);
    std::vector<QVariant> got;
    for (int r = 0; r < m.rowCount(); ++r) got.push_back(m.raw(r, 0));
    const std::vector<QVariant> want = Expected(raw, desc);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
      EXPECT_EQ(ValueDisplayText(got[i]), ValueDisplayText(want[i])) << (desc ? "desc " : "asc ") << i;
  }
}

// The cases include duplicates, an empty string, dates with and without a time, and numbers, texts
// and NULLs mixed together.
INSTANTIATE_TEST_SUITE_P(
    Columns, SortTest,
    ::testing::Values(
        SortCase{"codes",
                 {std::string("VIP10"), std::string("VIP9"), std::string("A1"), std::string(""),
                  std::string("VIP10"), std::string("0001")}},
        SortCase{"letters_of_both_cases",
                 {std::string("abc"), std::string("ABD"), std::string("Abc"), std::string("b")}},
        SortCase{"names",
                 {std::string("张三"), std::string("李四"), std::string("王五"), std::string("O'Brien")}},
        SortCase{"dates",
                 {std::string("2026-03-07"), std::string("2026-03-07 09:00:00"), std::string("2025-12-31")}},
        SortCase{"numbers_texts_and_nulls",
                 {int64_t{10}, 9.5, db::Null{}, std::string("8"), int64_t{-3}, db::Null{}, 1e300}}),
    [](const auto& info) { return std::string(info.param.name); });

// The texts of a calculated column are kept beside the store while the rows
// sort; short ones live inside their strings, which move as more are kept.
// Both ways of comparing texts: by their bytes (codes) and by collation.
TEST(SortCalculatedTest, ShortTextsOfACalculationSortByTheirValues) {
  QTemporaryDir dir;
  db::Connection conn(dir.filePath("s.db").toStdString(), "testkey", db::OpenOptions{.create = true});
  // Six hundred rows, inserted with v running from 600 down to 1.
  conn.execScript(
      "CREATE TABLE t (v INTEGER);"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600)"
      " INSERT INTO t SELECT 601 - i FROM n;");
  // The capital prefix gives codes made only of capitals and digits; the lowercase one does not.
  // Together they cover both ways of comparing texts.
  for (const QString& prefix : {QStringLiteral("C"), QStringLiteral("c")}) {
    // For example, code(7) with prefix C gives C0007.
    const auto code = [prefix](int v) {
      return prefix + QStringLiteral("%1").arg(v, 4, 10, QLatin1Char('0'));
    };
    ColumnSpec col{QString(), QStringLiteral("编码")};
    col.calculate = [code](const RowView& r) { return QVariant(code(r.value(QStringLiteral("v")).toInt())); };
    col.reads = {QStringLiteral("v")};
    SqlRowModel m(&conn);
    m.setTable(QStringLiteral("t"));
    m.setColumns({col});
    m.refresh();
    m.sort(0, Qt::AscendingOrder);
    ASSERT_EQ(m.rowCount(), 600);
    // The ascending sort must fully reverse the insert order: row r holds code(r+1).
    for (int r = 0; r < m.rowCount(); ++r) ASSERT_EQ(m.raw(r, 0).toString(), code(r + 1)) << "row " << r;
  }
}

// Capitals and digits sort by their bytes: the model's shortcut holds in the
// shop's locale as well as in the plain one.
TEST(SortShortcutTest, CodesSortByBytesInEveryCollation) {
  // Mixes the empty string, bare digits, and codes of different lengths that share a prefix.
  QStringList codes = {"VIP0000010", "VIP000009", "A1", "", "0", "Z9", "AB", "A", "10", "9", "B0A"};
  QStringList bytes = codes;
  // The expected order is the plain comparison of the UTF-8 bytes.
  std::sort(bytes.begin(), bytes.end(),
            [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
  // Chinese, C and English collators must each give that same byte order.
  for (const QLocale& l :
       {QLocale(QLocale::Chinese, QLocale::China), QLocale::c(), QLocale(QLocale::English)}) {
    QCollator collator(l);
    QStringList sorted = codes;
    std::sort(sorted.begin(), sorted.end(),
              [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    EXPECT_EQ(sorted, bytes) << l.name().toStdString();
  }
}

}  // namespace
}  // namespace shop::ui
