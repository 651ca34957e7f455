// Copies of the live file while the other program writes: the writes go on
// during the copy, the copy is the file at one moment (the rows still in the
// write-ahead log included) and one file, whatever a checkpoint does meanwhile.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "common/core/db/backup.h"
#include "common/core/db/connection.h"
#include "tests/support/core/temp_shop.h"

using namespace shop::db;
using shop::test::TempShop;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Rows are written in pairs: a torn copy would hold an odd count.
void WritePair(Connection& c, int i) {
  Transaction t(c);
  c.exec("INSERT INTO pairs VALUES (?, ?)", i, std::string(200, 'x'));
  c.exec("INSERT INTO pairs VALUES (?, ?)", -i, std::string(200, 'y'));
  t.commit();
}

// Some megabytes, so that the file takes several chunks.
void Fill(Connection& c) {
  c.execScript(
      "CREATE TABLE pairs (a, b); CREATE TABLE filler (x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
      "SELECT i+1 FROM n WHERE i < 4000) INSERT INTO filler SELECT randomblob(1000) FROM n;");
}

// The writers' disk flushes are not what these tests are about.
void NoFlushes(Connection& c) { c.execScript("PRAGMA synchronous=OFF"); }

// Writes pairs back to back, as fast as the file lets it, until stopped.
class Writer {
 public:
  explicit Writer(const std::string& dbPath)
      : conn_(OpenShopDatabase(dbPath)), thread_([this] {
          NoFlushes(*conn_);
          for (int i = 1; !stop_; ++i) {
            try {
              WritePair(*conn_, i);
              ++commits_;
            } catch (const DbError&) {
              ++failures_;  // busy past the time-out
            }
          }
        }) {
    while (commits_ == 0 && failures_ == 0) std::this_thread::yield();
  }
  ~Writer() { stop(); }
  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  int commits() const { return commits_; }
  int failures() const { return failures_; }
  // Until n more commits are in; false when they do not come (a guard
  // against a copy that holds the writer, never a measure of speed).
  bool waitForMore(int n) const {
    const int until = commits_ + n;
    const auto guard = std::chrono::steady_clock::now() + 60s;
    while (commits_ < until && std::chrono::steady_clock::now() < guard) std::this_thread::sleep_for(1ms);
    return commits_ >= until;
  }

 private:
  std::unique_ptr<Connection> conn_;
  std::atomic<bool> stop_{false};
  std::atomic<int> commits_{0};
  std::atomic<int> failures_{0};
  std::thread thread_;
};

std::string Text(const std::string& file, const std::string& sql) {
  Connection c(file, DatabaseKey(), {.readOnly = true});
  return c.scalarText(sql);
}

// One file: in the rollback journal, whole, with nothing beside it.
void ExpectOneWholeFile(const std::string& target) {
  EXPECT_EQ(Text(target, "PRAGMA journal_mode"), "delete");
  EXPECT_EQ(Text(target, "PRAGMA integrity_check"), "ok");
  EXPECT_FALSE(fs::exists(LogPathFor(target)));
  EXPECT_FALSE(fs::exists(LogIndexPathFor(target)));
  EXPECT_FALSE(fs::exists(target + ".tmp"));
}

// A connection whose commits stay in the log until it is told otherwise.
std::unique_ptr<Connection> KeepingRowsInTheLog(const TempShop& shop) {
  auto c = OpenShopDatabase(shop.dbPath());
  c->execScript("PRAGMA wal_autocheckpoint=0");
  return c;
}

}  // namespace

TEST(CopyUnderLoad, FinishesBesideAWriterThatCommitsBackToBackAndHoldsItNot) {
  TempShop shop;
  Fill(shop.conn());
  const std::string target = shop.dir().toStdString() + "copy.nBAK";
  Writer writer(shop.dbPath());
  const int before = writer.commits();
  int chunks = 0, atFirstChunk = 0, afterWaiting = 0;
  bool wentOn = false;
  ShopCopyOptions o;
  o.progress = [&](int64_t done, int64_t total) {
    if (++chunks != 1 || done >= total) return;
    // The copy reads the file now: the writer commits all the same.
    atFirstChunk = writer.commits();
    wentOn = writer.waitForMore(20);
    afterWaiting = writer.commits();
  };
  CopyReport report;
  ASSERT_EQ(CopyShopFile(shop.dbPath(), target, DatabaseKey(), o, &report), "");
  writer.stop();
  EXPECT_TRUE(wentOn) << "the writer was held while the copy read the file";
  EXPECT_EQ(writer.failures(), 0);
  EXPECT_TRUE(report.writeAheadLog);
  EXPECT_GT(report.chunks, 1);
  ExpectOneWholeFile(target);
  EXPECT_EQ(Text(target, "SELECT count(*) % 2 FROM pairs"), "0");
  EXPECT_EQ(Text(target, "SELECT count(*) FROM filler"), "4000");
  // The moment the copy began: every pair committed before, none of those
  // the writer made while the file was read.
  const int pairs = std::stoi(Text(target, "SELECT count(*) / 2 FROM pairs"));
  EXPECT_GE(pairs, before);
  EXPECT_LE(pairs, atFirstChunk + 1);
  EXPECT_LT(pairs, afterWaiting);
}

TEST(CopyUnderLoad, RowsStillInTheLogAreInTheCopy) {
  TempShop shop;
  Fill(shop.conn());
  const auto writer = KeepingRowsInTheLog(shop);
  for (int i = 1; i <= 50; ++i) WritePair(*writer, i);
  ASSERT_GT(fs::file_size(LogPathFor(shop.dbPath())), 0u) << "the rows are not in the log";
  const std::string target = shop.dir().toStdString() + "copy.sBAK";
  CopyReport report;
  ASSERT_EQ(CopyShopFile(shop.dbPath(), target, DatabaseKey(), {}, &report), "");
  EXPECT_GT(report.logBytes, 0);
  ExpectOneWholeFile(target);
  EXPECT_EQ(Text(target, "SELECT count(*) FROM pairs"), "100");
}

TEST(CopyUnderLoad, ACheckpointWhileTheFileIsReadLeavesTheCopyAtItsMoment) {
  TempShop shop;
  Fill(shop.conn());
  const auto writer = KeepingRowsInTheLog(shop);
  // The moment to copy: every filler row rewritten, all of it still in the log.
  writer->execScript("UPDATE filler SET x = printf('%01000d', rowid)");
  int chunks = 0;
  int64_t backfilled = 0;
  ShopCopyOptions o;
  o.progress = [&](int64_t done, int64_t total) {
    if (++chunks != 1 || done >= total) return;
    // While the copy reads the file, a later write, and a checkpoint that
    // writes the moment's pages into the file, before and after the chunk
    // the copy has reached.
    writer->execScript("UPDATE filler SET x = 'later' WHERE rowid % 7 = 0");
    Statement st = writer->prepare("PRAGMA wal_checkpoint(PASSIVE)");
    ASSERT_TRUE(st.step());
    backfilled = st.getInt(2);
  };
  const std::string target = shop.dir().toStdString() + "copy.nBAK";
  ASSERT_EQ(CopyShopFile(shop.dbPath(), target, DatabaseKey(), o), "");
  EXPECT_GT(backfilled, 0) << "the checkpoint wrote nothing into the file during the copy";
  ExpectOneWholeFile(target);
  EXPECT_EQ(Text(target, "SELECT count(*) FROM filler WHERE x = printf('%01000d', rowid)"), "4000");
  EXPECT_EQ(Text(target, "SELECT count(*) FROM filler WHERE x = 'later'"), "0");
}
