/*
 * Checks the read scope that a ReadTransaction gives a connection. It begins a transaction only
 * when none is open, and then ends it on end() or when the scope is left, including by an
 * exception. Inside a caller's transaction it owns nothing, and ending it leaves the caller's
 * write to commit. The last test shows that in the write-ahead log a second connection's commit
 * neither waits for the read nor shows in it until the read ends.
 */
#include "common/core/db/read_transaction.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "common/core/db/connection.h"
#include "tests/support/core/temp_shop.h"

using namespace shop;
using namespace shop::db;

class ReadTransactionTest : public ::testing::Test {
 protected:
  test::TempShop shop;
  Connection& conn() { return shop.conn(); }
};

TEST_F(ReadTransactionTest, BeginsAndEndsARead) {
  {
    ReadTransaction read(conn());
    EXPECT_TRUE(read.ownsTransaction());
    EXPECT_TRUE(conn().inTransaction());
    conn().scalar("SELECT count(*) FROM member");
    read.end();
    // After end() the scope owns nothing, so leaving the block ends nothing a second time.
    EXPECT_FALSE(read.ownsTransaction());
    EXPECT_FALSE(conn().inTransaction());
  }
  EXPECT_FALSE(conn().inTransaction());
}

TEST_F(ReadTransactionTest, EndsWhenAnExceptionLeavesTheScope) {
  try {
    ReadTransaction read(conn());
    conn().scalar("SELECT count(*) FROM member");
    throw std::runtime_error("reader failed");
  } catch (const std::runtime_error&) {
  }
  // Unwinding through the destructor ended the read, so a write transaction can begin at once.
  EXPECT_FALSE(conn().inTransaction());
  // The connection can write again straight away.
  Transaction t(conn());
  conn().exec("INSERT INTO member (card_id) VALUES (?)", "A1");
  t.commit();
}

TEST_F(ReadTransactionTest, InsideTheCallersTransactionDoesNothing) {
  Transaction t(conn());
  conn().exec("INSERT INTO member (card_id) VALUES (?)", "A1");
  {
    ReadTransaction read(conn());
    EXPECT_FALSE(read.ownsTransaction());
    EXPECT_EQ(conn().scalarText("SELECT count(*) FROM member WHERE card_id = ?", "A1"), "1");
    // end() on a scope that owns nothing leaves the caller's transaction open.
    read.end();
  }
  EXPECT_TRUE(conn().inTransaction());  // the caller's write is still its own to commit
  t.commit();
  EXPECT_EQ(conn().scalarText("SELECT count(*) FROM member WHERE card_id = ?", "A1"), "1");
}

// While one connection reads, another's commit cannot change what it sees;
// in the write-ahead log it need not wait for the read either.
TEST_F(ReadTransactionTest, SeesOneStateOfTheFile) {
  ReadTransaction read(conn());
  const std::string before = conn().scalarText("SELECT count(*) FROM member");
  OpenOptions quick;
  // A zero busy timeout makes any wait for the reader fail at once, so a commit that succeeds did
  // not wait.
  quick.busyTimeoutMs = 0;
  quick.writeAheadLog = true;
  Connection writer(shop.dbPath(), DatabaseKey(), quick);
  Transaction t(writer);
  writer.exec("INSERT INTO member (card_id) VALUES (?)", "B2");
  EXPECT_NO_THROW(t.commit());
  // The reader still sees the count from before the other connection's commit.
  EXPECT_EQ(conn().scalarText("SELECT count(*) FROM member"), before);
  read.end();
  EXPECT_EQ(conn().scalarText("SELECT count(*) FROM member"), std::to_string(std::stoi(before) + 1));
}
