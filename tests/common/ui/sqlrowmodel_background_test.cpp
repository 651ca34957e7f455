// A list that can run to a million rows: the first screen at once, the rest
// from a task on its own connection, a sort asked for meanwhile made at the
// end, a file that changed in between shown as it now is, and a window that
// goes away mid-read.
#include <gtest/gtest.h>

#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <string>

#include "common/core/background.h"
#include "common/core/db/connection.h"
#include "common/ui/datagrid.h"
#include "common/ui/display.h"
#include "common/ui/sqlrowmodel.h"

namespace shop::ui {
namespace {

// Five hundred rows, ten times the first screen, so every test here needs a background read unless
// it deletes rows first.
constexpr int kRows = 500;
// The rows the model holds before any task starts; it is passed as the second argument of
// setReadInBackground.
constexpr int kFirst = 50;

class BackgroundReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    path = dir.filePath("dat.db").toStdString();
    // The test's own connection creates the file. The task opens a second connection on the same
    // path, so whatever this one commits is what the task must find.
    conn = std::make_unique<db::Connection>(path, "testkey", db::OpenOptions{.create = true});
    conn->execScript("CREATE TABLE orderlist (order_id TEXT, total_money REAL, order_date TEXT)");
    // One transaction around all the inserts; the commit below makes them visible to the task's
    // connection.
    db::Transaction t(*conn);
    // Row i gets order_id 100000+i, total_money (i % 7) * 0.5, and an order_date ending in
    // 10000+i. Those endings all have five digits, so date text order follows i and DESC puts i =
    // 499 first. The money sums to 71 × 10.5 + 1.5 = 747.
    for (int i = 0; i < kRows; ++i)
      conn->exec("INSERT INTO orderlist VALUES (?, ?, ?)", std::to_string(100000 + i), (i % 7) * 0.5,
                 "2026-01-01 " + std::to_string(10000 + i));
    t.commit();
  }
  void TearDown() override {
    // Hands out more permits than any test takes, so a task still waiting in its factory gets
    // through. The teardown then waits for every task and delivers what they queued.
    gate.release(100);
    WaitForTasks(10000);
    QCoreApplication::processEvents();
  }

  // The rows newest first; the task's connection waits at the gate when asked to.
  void setUp(SqlRowModel& m, bool gated = false) {
    m.setConnection(conn.get());
    m.setColumns({{QStringLiteral("order_id"), QStringLiteral("流水号")},
                  {QStringLiteral("total_money"), QStringLiteral("总金额"), ColumnKind::Money}});
    m.setQuery(QStringLiteral("SELECT order_id, total_money FROM orderlist ORDER BY order_date DESC"));
    // When gated, the factory takes one permit before opening its connection, so the task's read
    // cannot start until the test releases the gate. The factory opens its own connection on the
    // file and does not share conn.
    m.setReadInBackground(
        [this, gated] {
          if (gated) gate.acquire();
          return std::make_unique<db::Connection>(path, "testkey");
        },
        kFirst);
  }

  static bool WaitRead(SqlRowModel& m) {
    // qWaitFor processes events while it polls, so rows the task hands back can land; false means
    // the read was still running after ten seconds.
    return QTest::qWaitFor([&m] { return !m.isReading(); }, 10000);
  }

  static QStringList Ids(const SqlRowModel& m) {
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r) out << m.raw(r, 0).toString();
    return out;
  }

  // Reads the ids straight from the file through the test's connection, using the given ORDER BY
  // text. This is what each test expects the model's final rows to equal.
  QStringList freshIds(const QString& order = QStringLiteral("order_date DESC")) {
    QStringList out;
    auto st = conn->prepare("SELECT order_id FROM orderlist ORDER BY " + order.toStdString());
    while (st.step()) out << QString::fromStdString(st.getString(0));
    return out;
  }

  QTemporaryDir dir;
  std::string path;
  std::unique_ptr<db::Connection> conn;
  QSemaphore gate;
};

TEST_F(BackgroundReadTest, TheFirstScreenShowsAtOnceAndTheRestJoinsIt) {
  SqlRowModel m;
  setUp(m);
  DataGrid grid;
  grid.setModel(&m);
  grid.setFooterMoneySum(1);
  QSignalSpy finished(&m, &SqlRowModel::readFinished);
  // refresh returns with only kFirst rows in place and the read still marked as running.
  m.refresh();
  EXPECT_TRUE(m.isReading());
  EXPECT_EQ(m.rowCount(), kFirst);
  ASSERT_TRUE(WaitRead(m));
  EXPECT_EQ(finished.count(), 1);
  EXPECT_EQ(Ids(m), freshIds());
  EXPECT_EQ(grid.footerText(1), QStringLiteral("￥747.00"));  // 71 rounds of 0 .. 3 and then 0, 0.5, 1
}

TEST_F(BackgroundReadTest, ASortAskedForWhileReadingIsMadeWithTheLastRows) {
  SqlRowModel m;
  setUp(m, true);
  m.refresh();
  ASSERT_TRUE(m.isReading());
  EXPECT_EQ(m.rowCount(), kFirst);
  // The sort is asked for before the gated task has read anything. The final rows must follow
  // order_id, not the query's date order; all ids are six-digit text, so text order is numeric
  // order.
  m.sort(0, Qt::AscendingOrder);
  gate.release();
  ASSERT_TRUE(WaitRead(m));
  EXPECT_EQ(Ids(m), freshIds(QStringLiteral("order_id")));
}

TEST_F(BackgroundReadTest, RowsThatChangedBeforeTheTaskReadThemAreShownAsTheyNowAre) {
  SqlRowModel m;
  setUp(m, true);
  m.refresh();
  ASSERT_TRUE(m.isReading());
  // A till saves an order between the first screen and the task's read.
  conn->exec("INSERT INTO orderlist VALUES ('999999', 1, '2026-12-31 23:59:59')");
  gate.release();
  ASSERT_TRUE(WaitRead(m));
  // The new row's order_date sorts above every other, so under DESC it leads, and the count is one
  // more than was inserted.
  EXPECT_EQ(m.rowCount(), kRows + 1);
  EXPECT_EQ(Ids(m), freshIds());
}

TEST_F(BackgroundReadTest, ARefreshOrAClosedWindowDropsTheReadUnderWay) {
  auto m = std::make_unique<SqlRowModel>();
  setUp(*m, true);
  m->refresh();
  ASSERT_TRUE(m->isReading());
  // Two permits: one for the task this refresh starts, which the next refresh drops, and one for
  // the task that next refresh starts.
  gate.release(2);
  m->refresh();  // the first task's rows never land
  ASSERT_TRUE(WaitRead(*m));
  EXPECT_EQ(Ids(*m), freshIds());

  m->refresh();
  ASSERT_TRUE(m->isReading());
  // The third task is still held at the gate when the model is destroyed, and it is released only
  // afterwards. The test asks only that every task ends within ten seconds.
  m.reset();  // the window is closed mid-read
  gate.release();
  EXPECT_TRUE(WaitForTasks(10000));
  QCoreApplication::processEvents();
}

TEST_F(BackgroundReadTest, AShortListIsReadWholeAtOnce) {
  // Rowids run 1 to 500 in insert order, so keeping rowid ≤ 49 leaves kFirst - 1 rows, fewer than
  // one screen.
  conn->exec("DELETE FROM orderlist WHERE rowid > ?", kFirst - 1);
  SqlRowModel m;
  setUp(m, true);  // no task may start: the gate would hold it
  m.refresh();
  EXPECT_FALSE(m.isReading());
  EXPECT_EQ(m.rowCount(), kFirst - 1);
}

TEST_F(BackgroundReadTest, AReadThatFailsSaysSoAndKeepsTheFirstScreen) {
  SqlRowModel m;
  setUp(m);
  // Swaps in a factory that throws, so the task fails before it reads anything.
  m.setReadInBackground(
      []() -> std::unique_ptr<db::Connection> { throw db::DbError(5, "database is locked"); }, kFirst);
  QSignalSpy failed(&m, &SqlRowModel::readFailed);
  m.refresh();
  ASSERT_TRUE(WaitRead(m));
  ASSERT_EQ(failed.count(), 1);
  const QString message = failed.at(0).at(0).toString();
  // The message shown must not carry the driver's own text, yet it must not be empty.
  EXPECT_FALSE(message.contains(QStringLiteral("locked"))) << message.toStdString();
  EXPECT_FALSE(message.isEmpty());
  EXPECT_EQ(m.rowCount(), kFirst);
}

// ---- a table the page edits ----

class BackgroundTableTest : public BackgroundReadTest {
 protected:
  // Unlike setUp, this uses a table ordered by rowid and given writers, so rows can be edited and
  // removed while the task waits at the gate, which it always does.
  void setUpTable(SqlRowModel& m) {
    m.setConnection(conn.get());
    m.setTable(QStringLiteral("orderlist"));
    m.setColumns({{QStringLiteral("order_id"), QStringLiteral("流水号")},
                  {QStringLiteral("total_money"), QStringLiteral("总金额"), ColumnKind::Money}});
    m.setOrderBy(QStringLiteral("rowid"));
    m.setWriters(&Post, &Delete);
    m.setReadInBackground(
        [this] {
          gate.acquire();
          return std::make_unique<db::Connection>(path, "testkey");
        },
        kFirst);
  }
  // Writes the edit inside its own transaction and reports the rowid it wrote.
  static RowWriteResult Post(db::Connection& c, const RowEdit& e) {
    db::Transaction tx(c);
    const int64_t rowid = WriteRowEdit(c, "orderlist", e);
    tx.commit();
    return RowWriteResult::Written(rowid);
  }
  static RowWriteResult Delete(db::Connection& c, int64_t rowid) {
    db::Transaction tx(c);
    (void)DeleteRowById(c, "orderlist", rowid);  // this writer never meets a gone row
    tx.commit();
    return RowWriteResult::Written(rowid);
  }
  QStringList freshTableIds() { return freshIds(QStringLiteral("rowid")); }
};

TEST_F(BackgroundTableTest, RowsWrittenAndDeletedWhileTheRestComesShowOnceAsTheFileHoldsThem) {
  SqlRowModel m;
  setUpTable(m);
  DataGrid grid;
  grid.setModel(&m);
  grid.setFooterMoneySum(1);
  m.refresh();
  ASSERT_TRUE(m.isReading());
  // In rowid order, row 3 is i = 3 with total 1.5 and row 4 is i = 4 with total 2.0. The footer
  // check below therefore expects 747 - 1.5 - 2 + 99.
  ASSERT_TRUE(m.setData(m.index(3, 1), QStringLiteral("99")));
  ASSERT_TRUE(m.post().ok);
  // Taken before the removal, because row indices shift once row 4 is gone.
  const int64_t gone = m.rowid(4);
  ASSERT_TRUE(m.removeRowAt(4).ok);
  gate.release();
  ASSERT_TRUE(WaitRead(m));
  EXPECT_EQ(Ids(m), freshTableIds());
  EXPECT_EQ(m.raw(3, 1).toDouble(), 99.0);
  EXPECT_EQ(m.rowOfRowid(gone), -1);
  EXPECT_EQ(grid.footerText(1), MoneyText(Money::FromDouble(747 - 1.5 - 2 + 99)));
}

TEST_F(BackgroundTableTest, AFieldFirstAskedForWhileTheRestComesIsReadForEveryRow) {
  SqlRowModel m;
  setUpTable(m);
  m.refresh();
  ASSERT_TRUE(m.isReading());
  // order_date is not a column. It is first asked for while only the first screen is present, yet
  // it must also be there for rows the task adds later; the last row, i = 499, ends in 10499.
  EXPECT_EQ(m.fieldText(0, QStringLiteral("order_date")), QStringLiteral("2026-01-01 10000"));
  gate.release();
  ASSERT_TRUE(WaitRead(m));
  ASSERT_EQ(m.rowCount(), kRows);
  EXPECT_EQ(m.fieldText(kRows - 1, QStringLiteral("order_date")), QStringLiteral("2026-01-01 10499"));
}

TEST_F(BackgroundTableTest, ATableChangedBeforeTheTaskReadItIsShownAsItNowIs) {
  SqlRowModel m;
  setUpTable(m);
  m.refresh();
  // Rowid 2 is i = 1, a row already shown in the first screen; the finished read must drop it.
  conn->exec("DELETE FROM orderlist WHERE rowid = 2");
  gate.release();
  ASSERT_TRUE(WaitRead(m));
  EXPECT_EQ(Ids(m), freshTableIds());
  EXPECT_EQ(m.rowCount(), kRows - 1);
}

}  // namespace
}  // namespace shop::ui
