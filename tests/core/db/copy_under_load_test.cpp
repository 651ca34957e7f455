// Copies while the till writes: writes go on during the copy (they are
// counted), and the copy is never torn.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "common/core/db/backup.h"
#include "common/core/db/connection.h"
#include "tests/support/core/temp_shop.h"

using namespace shop::db;
using shop::test::TempShop;
using namespace std::chrono_literals;

namespace {

// Rows are written in pairs: a torn copy would hold an odd count.
void WritePair(Connection& c, int i) {
  Transaction t(c);
  c.exec("INSERT INTO pairs VALUES (?, ?)", i, std::string(200, 'x'));
  c.exec("INSERT INTO pairs VALUES (?, ?)", -i, std::string(200, 'y'));
  t.commit();
}

void Fill(Connection& c) {
  c.execScript("CREATE TABLE pairs (a, b); CREATE TABLE filler (x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
               "SELECT i+1 FROM n WHERE i < 1000) INSERT INTO filler SELECT randomblob(1000) FROM n;");
}

// The writers' disk flushes are not what these tests are about.
void NoFlushes(Connection& c) { c.execScript("PRAGMA synchronous=OFF"); }

// Writes pairs until stopped; counts the commits.
class Writer {
 public:
  explicit Writer(std::function<void(int)> write)
      : thread_([this, write = std::move(write)] {
          for (int i = 1; !stop_; ++i) {
            try {
              write(i);
              ++commits_;
            } catch (const DbError&) {
              // Busy past the time-out: the copy held the file too long; counted by the test below.
              ++failures_;
            }
            // The till commits now and then, not back to back.
            std::this_thread::sleep_for(5ms);
          }
        }) {
    while (commits_ == 0 && failures_ == 0) std::this_thread::yield();
  }
  ~Writer() {
    stop_ = true;
    thread_.join();
  }
  int commits() const { return commits_; }
  int failures() const { return failures_; }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<int> commits_{0};
  std::atomic<int> failures_{0};
  std::thread thread_;
};

void ExpectWholeCopy(const std::string& target) {
  Connection copy(target, DatabaseKey());
  EXPECT_EQ(copy.scalarText("PRAGMA integrity_check"), "ok");
  EXPECT_EQ(copy.scalarText("SELECT count(*) % 2 FROM pairs"), "0");
  EXPECT_EQ(copy.scalarText("SELECT count(*) FROM filler"), "1000");
}

const CopyOptions kSmallSteps{.stepPages = 100, .pause = 2ms};

}  // namespace

TEST(CopyUnderLoad, WritesThroughTheCopiedConnectionGoOnBetweenSteps) {
  TempShop shop;
  Connection& conn = shop.conn();
  Fill(conn);
  NoFlushes(conn);
  const std::string target = shop.dir().toStdString() + "copy.nBAK";
  Writer writer([&](int i) { WritePair(conn, i); });
  const int before = writer.commits();
  CopyReport report;
  ASSERT_EQ(CopyDatabase(conn, target, kSmallSteps, &report), "");
  const int during = writer.commits() - before;
  EXPECT_GT(during, 0) << "no write overlapped the copy";
  EXPECT_EQ(writer.failures(), 0);
  EXPECT_GT(report.steps, 10);
  EXPECT_EQ(report.restarts, 0);
  EXPECT_FALSE(report.chunkedFileCopy);
  ExpectWholeCopy(target);
}

TEST(CopyUnderLoad, AnotherConnectionsWritesEndInTheChunkedFileCopyNeverATornOne) {
  TempShop shop;
  Fill(shop.conn());
  const std::string target = shop.dir().toStdString() + "copy.nBAK";
  auto other = shop.openConnection();
  NoFlushes(*other);
  Writer writer([&](int i) { WritePair(*other, i); });
  const int before = writer.commits();
  CopyReport report;
  ASSERT_EQ(CopyDatabase(shop.conn(), target, kSmallSteps, &report), "");
  EXPECT_GT(writer.commits() - before, 0) << "no write overlapped the copy";
  EXPECT_EQ(writer.failures(), 0);
  EXPECT_GT(report.restarts, kSmallSteps.maxRestarts);
  EXPECT_TRUE(report.chunkedFileCopy);
  EXPECT_GE(report.closingPasses, 1);
  ExpectWholeCopy(target);
}
