/*
 * Exercises SqlRowModel over a keyless member table in a temporary database file. SetUp creates
 * three rows, two of them sharing card 8001, and declares five columns, the last computed from two
 * fields. It then installs service-style writers that work inside one transaction and refuse in
 * words. The tests drive the model through setData, post, cancel, insert, removeRowAt, sort and
 * setFilter, and check both the shown text and what the file holds. Rows are addressed by rowid
 * because card_id is not unique. Editing needs writers; without them, or in query mode, edit calls
 * throw std::logic_error.
 */
#include "common/ui/sqlrowmodel.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>
#include <stdexcept>

#include "common/core/db/connection.h"
#include "common/ui/roles.h"

namespace shop::ui {
namespace {

// A member table without a key, as the shop file has it.
class SqlRowModelTest : public ::testing::Test {
 protected:
  // Indexes follow the order of the list given to setColumns; kPointsLeft is the computed column
  // with no table field behind it.
  enum Column { kCard, kName, kBalance, kStatus, kPointsLeft };

  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    conn = std::make_unique<db::Connection>(dir.filePath("dat.db").toStdString(), "testkey",
                                            db::OpenOptions{.create = true});
    // Rows 0 and 1 share card 8001, so only rowid tells them apart. The doubled quote stores
    // O'Brien, which the filter test later matches. Status -1 is the checked flag.
    conn->execScript(
        "CREATE TABLE member (card_id TEXT, name TEXT, balance REAL, status INTEGER DEFAULT -1,"
        " addup REAL, exchange REAL);"
        "INSERT INTO member VALUES ('8001', '张三', 9.0, -1, 12.5, 10);"
        "INSERT INTO member VALUES ('8001', '李四', 10.0, 0, 3, NULL);"
        "INSERT INTO member VALUES ('8002', 'O''Brien', 3.456, -1, 0, 0);");
    model.setConnection(conn.get());
    model.setTable(QStringLiteral("member"));
    model.setColumns({
        {QStringLiteral("card_id"), QStringLiteral("会员卡号")},
        {QStringLiteral("name"), QStringLiteral("姓名")},
        {QStringLiteral("balance"), QStringLiteral("金额"), ColumnKind::Money},
        {QStringLiteral("status"), QStringLiteral("有效"), ColumnKind::Flag},
        {QString(),
         QStringLiteral("可用积分"),
         ColumnKind::Number,
         {},
         [](const RowView& r) {
           // Points left are addup minus exchange cut to a whole number; a NULL exchange reads as
           // 0. Row 0 gives 12.5 - 10 = 2.5 and row 1 gives 3 - 0 = 3.
           return QVariant(r.value(QStringLiteral("addup")).toDouble() -
                           static_cast<qlonglong>(r.value(QStringLiteral("exchange")).toDouble()));
         }},
    });
    // Ordering by rowid keeps row indexes in insertion order, so tests can name rows 0, 1 and 2.
    model.setOrderBy(QStringLiteral("rowid"));
    // Without writers the model stays read-only, as WithoutWritersNothingIsEditable shows.
    model.setWriters(&PostMember, &DeleteMember);
    model.refresh();
    ASSERT_EQ(model.rowCount(), 3);
  }

  // A service as a page passes it: one transaction, checks, the write, and a
  // refusal in words.
  static RowWriteResult PostMember(db::Connection& c, const RowEdit& e) {
    // Any return before commit leaves tx uncommitted; RefusedPostRollsBackAndKeepsTheEdit shows
    // the written change is then gone from the file.
    db::Transaction tx(c);
    if (e.isNew() && e.text("card_id").empty()) return RowWriteResult::Refused("卡号不能为空");
    // A zero rowid is taken to mean the edited row no longer exists.
    const int64_t rowid = WriteRowEdit(c, "member", e);
    if (rowid == 0) return RowWriteResult::Refused("该记录已不存在，请刷新后再试");
    // The rule is checked after the write so it sees the edited state: clearing the last status -1
    // row is refused.
    if (c.scalarText("SELECT count(*) FROM member WHERE status = -1") == "0")
      return RowWriteResult::Refused("至少需要一个有效会员");
    tx.commit();
    return RowWriteResult::Written(rowid);
  }
  static RowWriteResult DeleteMember(db::Connection& c, int64_t rowid) {
    db::Transaction tx(c);
    // Only a balance that reads back as the text "10" refuses; in the fixture that is row 1.
    if (c.scalarText("SELECT balance FROM member WHERE rowid = ?", rowid) == "10")
      return RowWriteResult::Refused("该会员还有余额，不能删除");
    if (!DeleteRowById(c, "member", rowid)) return RowWriteResult::Refused("该记录已不存在，请刷新后再试");
    tx.commit();
    return RowWriteResult::Written(rowid);
  }

  QString nameInFile(int64_t rowid) {
    return QString::fromStdString(conn->scalarText("SELECT name FROM member WHERE rowid = ?", rowid));
  }
  // Reads the display role, so money comes back formatted, for example ￥3.46.
  QString text(int row, int col) { return model.index(row, col).data().toString(); }

  QTemporaryDir dir;
  std::unique_ptr<db::Connection> conn;
  SqlRowModel model;
};

TEST_F(SqlRowModelTest, ShowsMoneyFlagsAndCalculatedFields) {
  // 3.456 is shown rounded to two decimals with the currency sign, while RawRole keeps the stored
  // double.
  EXPECT_EQ(text(2, kBalance), QStringLiteral("￥3.46"));
  EXPECT_EQ(model.index(2, kBalance).data(RawRole).toDouble(), 3.456);
  // Flag columns answer through the check state: -1 is Checked, 0 is Unchecked.
  EXPECT_EQ(model.index(0, kStatus).data(Qt::CheckStateRole).toInt(), Qt::Checked);
  EXPECT_EQ(model.index(1, kStatus).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
  EXPECT_EQ(text(0, kPointsLeft), QStringLiteral("2.5"));  // 12.5 - 10
  EXPECT_EQ(text(1, kPointsLeft), QStringLiteral("3"));    // NULL exchange counts as 0
  // A computed column is never editable.
  EXPECT_FALSE(model.flags(model.index(0, kPointsLeft)) & Qt::ItemIsEditable);
}

TEST_F(SqlRowModelTest, TwoRowsWithTheSameCardAreWrittenBackByRowid) {
  const int64_t first = model.rowid(0), second = model.rowid(1);
  // The change is buffered and puts the model in Edit state until post or cancel.
  ASSERT_TRUE(model.setData(model.index(1, kName), QStringLiteral("李四新")));
  EXPECT_EQ(model.state(), SqlRowModel::State::Edit);
  ASSERT_TRUE(model.post().ok);
  EXPECT_EQ(model.state(), SqlRowModel::State::Browse);
  // The other row with card 8001 is untouched, which shows the write went by rowid.
  EXPECT_EQ(nameInFile(first), QStringLiteral("张三"));
  EXPECT_EQ(nameInFile(second), QStringLiteral("李四新"));
  EXPECT_EQ(text(1, kName), QStringLiteral("李四新"));
}

TEST_F(SqlRowModelTest, CancelLeavesTheRowAsItWas) {
  // The money input accepts the currency sign and a thousands separator; the buffer then shows
  // ￥1250.50.
  ASSERT_TRUE(model.setData(model.index(0, kBalance), QStringLiteral("￥1,250.50")));
  EXPECT_EQ(text(0, kBalance), QStringLiteral("￥1250.50"));  // the buffer shows
  model.cancel();
  EXPECT_EQ(model.state(), SqlRowModel::State::Browse);
  EXPECT_EQ(text(0, kBalance), QStringLiteral("￥9.00"));
  EXPECT_EQ(conn->scalarText("SELECT balance FROM member WHERE rowid = ?", model.rowid(0)), "9");
}

TEST_F(SqlRowModelTest, RefusedPostRollsBackAndKeepsTheEdit) {
  // The check runs after the write inside the service's transaction.
  ASSERT_TRUE(model.setData(model.index(0, kStatus), Qt::Unchecked, Qt::CheckStateRole));
  // This clears row 0's flag; row 2 still has status -1, so the check passes.
  ASSERT_TRUE(model.post().ok);  // row 2 is still valid
  ASSERT_TRUE(model.setData(model.index(2, kStatus), Qt::Unchecked, Qt::CheckStateRole));
  ASSERT_TRUE(model.setData(model.index(2, kName), QStringLiteral("改名")));
  // Now no row keeps status -1, so PostMember refuses after writing. Its transaction is dropped
  // and the file keeps -1 and O'Brien.
  const RowWriteResult r = model.post();
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, QStringLiteral("至少需要一个有效会员"));
  EXPECT_EQ(conn->scalarText("SELECT status FROM member WHERE rowid = ?", model.rowid(2)), "-1");
  EXPECT_EQ(nameInFile(model.rowid(2)), QStringLiteral("O'Brien"));
  EXPECT_FALSE(conn->inTransaction());
  EXPECT_EQ(model.state(), SqlRowModel::State::Edit);  // the user may correct or cancel
  EXPECT_EQ(text(2, kName), QStringLiteral("改名"));
  model.cancel();
  EXPECT_EQ(text(2, kName), QStringLiteral("O'Brien"));
}

TEST_F(SqlRowModelTest, RefusedInsertLeavesNoRow) {
  // insert returns the index of the new, unsaved row.
  const int row = model.insert();
  ASSERT_TRUE(model.setData(model.index(row, kName), QStringLiteral("新会员")));
  // The first post is refused for the empty card, and no row reaches the file.
  EXPECT_EQ(model.post().message, QStringLiteral("卡号不能为空"));
  EXPECT_EQ(conn->scalarText("SELECT count(*) FROM member"), "3");
  ASSERT_TRUE(model.setData(model.index(row, kCard), QStringLiteral("9001")));
  ASSERT_TRUE(model.post().ok);
  EXPECT_EQ(conn->scalarText("SELECT count(*) FROM member"), "4");
  // Status was never set, so its text is empty, yet the check state is Checked because the column
  // default -1 is read back after the insert.
  EXPECT_EQ(text(row, kStatus), QString());
  EXPECT_EQ(model.index(row, kStatus).data(Qt::CheckStateRole).toInt(),
            Qt::Checked);  // column default re-read
  EXPECT_GT(model.rowid(row), 0);
}

TEST_F(SqlRowModelTest, DeleteRemovesOnlyThatRow) {
  const int64_t second = model.rowid(1);
  // Only row 0's rowid is deleted; the other 8001 row moves up to index 0.
  ASSERT_TRUE(model.removeRowAt(0).ok);
  EXPECT_EQ(conn->scalarText("SELECT count(*) FROM member WHERE card_id = '8001'"), "1");
  EXPECT_EQ(model.rowid(0), second);
}

TEST_F(SqlRowModelTest, RefusedDeleteKeepsTheRow) {
  // DeleteMember refuses the row with balance 10, so the model keeps all three rows.
  const RowWriteResult r = model.removeRowAt(1);  // balance 10
  EXPECT_EQ(r.message, QStringLiteral("该会员还有余额，不能删除"));
  EXPECT_EQ(model.rowCount(), 3);
  EXPECT_EQ(conn->scalarText("SELECT count(*) FROM member"), "3");
}

TEST_F(SqlRowModelTest, WithoutWritersNothingIsEditable) {
  // Built with a connection but no writers.
  SqlRowModel plain(conn.get());
  plain.setTable(QStringLiteral("member"));
  plain.refresh();
  EXPECT_FALSE(plain.flags(plain.index(0, 0)) & Qt::ItemIsEditable);
  EXPECT_FALSE(plain.setData(plain.index(0, 0), QStringLiteral("x")));
  // With no writers, edit, insert and removeRowAt throw, while setData just returns false.
  EXPECT_THROW(plain.edit(0), std::logic_error);
  EXPECT_THROW(plain.insert(), std::logic_error);
  EXPECT_THROW((void)plain.removeRowAt(0), std::logic_error);
  EXPECT_EQ(conn->scalarText("SELECT count(*) FROM member"), "3");
}

TEST_F(SqlRowModelTest, AModelFollowsItsConnectionSource) {
  db::Connection* current = nullptr;
  SqlRowModel m;
  // The source is asked for the connection at refresh; a null result throws DbError until current
  // is set.
  m.setConnectionSource([&current] { return current; });
  m.setTable(QStringLiteral("member"));
  EXPECT_THROW(m.refresh(), db::DbError);  // "数据库未连接"
  current = conn.get();
  m.refresh();
  EXPECT_EQ(m.rowCount(), 3);
}

TEST_F(SqlRowModelTest, SortsOnTheRawValueAndKeepsTheEditWithItsRow) {
  ASSERT_TRUE(model.setData(model.index(1, kName), QStringLiteral("李四改")));  // balance 10
  // Sorting goes by the raw number (3.456, 9, 10), not the formatted text. The pending edit
  // follows its row from index 1 to index 2.
  model.sort(kBalance, Qt::AscendingOrder);
  EXPECT_EQ(text(0, kBalance), QStringLiteral("￥3.46"));
  EXPECT_EQ(text(1, kBalance), QStringLiteral("￥9.00"));
  EXPECT_EQ(text(2, kBalance), QStringLiteral("￥10.00"));
  EXPECT_EQ(model.editRow(), 2);
  EXPECT_EQ(text(2, kName), QStringLiteral("李四改"));
  ASSERT_TRUE(model.post().ok);
  EXPECT_EQ(nameInFile(model.rowid(2)), QStringLiteral("李四改"));
}

TEST_F(SqlRowModelTest, FilterValuesAreBoundNotSpliced) {
  // The name is bound to the placeholder, so its quote needs no escaping.
  model.setFilter(QStringLiteral("name = ?"), {std::string("O'Brien")});
  model.refresh();
  ASSERT_EQ(model.rowCount(), 1);
  EXPECT_EQ(text(0, kCard), QStringLiteral("8002"));
}

TEST_F(SqlRowModelTest, QueryModeIsReadOnly) {
  SqlRowModel q(conn.get());
  // In query mode the columns come from the SELECT; card 8001 totals 9 + 10 = 19.
  q.setQuery(QStringLiteral(
      "SELECT card_id, total(balance) AS money FROM member GROUP BY card_id ORDER BY card_id"));
  q.refresh();
  ASSERT_EQ(q.rowCount(), 2);
  EXPECT_EQ(q.columnCount(), 2);
  EXPECT_EQ(q.index(0, 1).data().toString(), QStringLiteral("19"));
  EXPECT_FALSE(q.flags(q.index(0, 0)) & Qt::ItemIsEditable);
  EXPECT_THROW(q.edit(0), std::logic_error);
}

}  // namespace
}  // namespace shop::ui
