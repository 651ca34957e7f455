// The raw cells of a list: every kind read back as stored, texts across the
// buffer's blocks, rows handed from one store to another.
#include "common/core/db/column_store.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>
#include <string>

#include "common/core/db/connection.h"

namespace shop::ui {
namespace {

// Each test gets its own temporary folder with a fresh database. Table t declares no column types,
// so SQLite keeps every value in the storage class it was inserted with.
class ColumnStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    conn = std::make_unique<db::Connection>(dir.filePath("t.db").toStdString(), "testkey",
                                            db::OpenOptions{.create = true});
    conn->execScript("CREATE TABLE t (a, b, c)");
  }

  // The rows of t in rowid order, as a store of its three columns.
  ColumnStore Read() {
    // A store sized for t's three columns; each step appends one row, so row indices follow rowid
    // order from 0.
    ColumnStore s(3);
    auto st = conn->prepare("SELECT a, b, c FROM t ORDER BY rowid");
    while (st.step()) s.appendFrom(st, 0);
    return s;
  }

  // Declared before conn so that it is destroyed after it: the connection closes before the folder
  // and its file are removed.
  QTemporaryDir dir;
  std::unique_ptr<db::Connection> conn;
};

TEST_F(ColumnStoreTest, EveryKindReadsBackAsStored) {
  conn->exec("INSERT INTO t VALUES (?, ?, ?)", int64_t{-9007199254740993}, 3.25, std::string("张三 O'Brien"));
  // NULL and the empty text come as SQL literals; the blob is a bound value holding a zero byte
  // and a 255 byte.
  conn->exec("INSERT INTO t VALUES (NULL, '', ?)", db::Value(db::Blob{0, 1, 2, 255}));
  const ColumnStore s = Read();
  ASSERT_EQ(s.rows(), 2u);
  EXPECT_EQ(s.kind(0, 0), ColumnStore::Kind::Int);
  EXPECT_EQ(s.intAt(0, 0), -9007199254740993);  // beyond a double's whole numbers
  EXPECT_EQ(s.variant(0, 1), QVariant(3.25));
  EXPECT_EQ(s.variant(0, 2), QVariant(QStringLiteral("张三 O'Brien")));
  EXPECT_FALSE(s.variant(1, 0).isValid());
  EXPECT_TRUE(s.isNull(1, 0));
  EXPECT_EQ(s.kind(1, 1), ColumnStore::Kind::Text);
  // The empty text keeps kind Text instead of reading as NULL.
  EXPECT_EQ(s.variant(1, 1), QVariant(QString()));
  // The length 4 is passed so that the leading zero byte is part of the expected array.
  EXPECT_EQ(s.variant(1, 2).toByteArray(), QByteArray("\x00\x01\x02\xff", 4));
}

TEST_F(ColumnStoreTest, TextsLongerThanABlockAndManySmallOnesKeepTheirBytes) {
  const std::string big(3 << 20, 'x');
  // One transaction around the 30001 inserts, so they are committed once.
  db::Transaction tx(*conn);
  conn->exec("INSERT INTO t VALUES ('before', ?, 'after')", big);
  for (int i = 0; i < 30000; ++i)
    conn->exec("INSERT INTO t VALUES (?, ?, NULL)", "行" + std::to_string(i), i);
  tx.commit();
  const ColumnStore s = Read();
  EXPECT_EQ(s.bytesAt(0, 1), big);
  EXPECT_EQ(s.bytesAt(0, 2), "after");
  // Row 0 is the big row, so the loop's i lands on row i + 1: i = 29999 is row 30000.
  EXPECT_EQ(s.variant(30000, 0).toString(), QStringLiteral("行29999"));
  EXPECT_EQ(s.intAt(30000, 1), 29999);
}

TEST_F(ColumnStoreTest, RowsHandedOverKeepTheirTextsAndTheRestIsUntouched) {
  conn->exec("INSERT INTO t VALUES ('a1', 1, 'x')");
  conn->exec("INSERT INTO t VALUES ('a2', 2.5, NULL)");
  ColumnStore mine = Read();
  conn->exec("INSERT INTO t VALUES ('a3', 3, 'y')");
  ColumnStore theirs = Read();
  EXPECT_TRUE(mine.sameRow(1, theirs, 1));
  EXPECT_FALSE(mine.sameRow(0, theirs, 1));
  // Takes theirs' rows from index 2 on, here only 'a3', and leaves theirs with no rows.
  mine.appendRows(std::move(theirs), 2);
  ASSERT_EQ(mine.rows(), 3u);
  EXPECT_EQ(mine.variant(0, 0).toString(), QStringLiteral("a1"));
  EXPECT_EQ(mine.variant(2, 0).toString(), QStringLiteral("a3"));
  EXPECT_EQ(mine.variant(2, 2).toString(), QStringLiteral("y"));
  EXPECT_EQ(theirs.rows(), 0u);

  ColumnStore one = Read();
  // Copies column 0 of one's row 2 ('a3') into mine's row 1; that row's 2.5 in column 1 is left as
  // it was.
  mine.assignCell(1, 0, one, 2);
  mine.set(1, 2, db::Value(std::string("新")));
  EXPECT_EQ(mine.variant(1, 0).toString(), QStringLiteral("a3"));
  EXPECT_EQ(mine.variant(1, 2).toString(), QStringLiteral("新"));
  EXPECT_EQ(mine.variant(1, 1), QVariant(2.5));
}

TEST_F(ColumnStoreTest, NumbersAndNumberTextsSumAsTheGridsDo) {
  conn->exec("INSERT INTO t VALUES (7, 2.5, '12.5')");
  conn->exec("INSERT INTO t VALUES (NULL, 'abc', X'00')");
  const ColumnStore s = Read();
  bool ok = false;
  EXPECT_EQ(s.toDouble(0, 0, &ok), 7);
  EXPECT_TRUE(ok);
  EXPECT_EQ(s.toDouble(0, 1), 2.5);
  EXPECT_EQ(s.toDouble(0, 2, &ok), 12.5);
  EXPECT_TRUE(ok);
  // Text that is not a number and NULL both give 0 with ok cleared; the ok pointer may be left
  // out, as in the call on 2.5.
  EXPECT_EQ(s.toDouble(1, 1, &ok), 0);
  EXPECT_FALSE(ok);
  EXPECT_EQ(s.toDouble(1, 0, &ok), 0);
  EXPECT_FALSE(ok);
}

}  // namespace
}  // namespace shop::ui
