// The background copy of the shop file: its own connection, the file at one
// moment while the writers go on, the check of the copy, the sync before the
// rename, and nothing left behind when it is stopped or fails.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "common/core/db/backup.h"
#include "common/core/db/connection.h"
#include "common/core/file_sync.h"
#include "tests/support/core/block_writer.h"
#include "tests/support/core/order_fixture.h"
#include "tests/support/core/temp_shop.h"

using namespace shop;
using namespace shop::db;
using shop::test::TempShop;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Records the sync calls instead of making them; a call may be made to fail.
class SyncRecorder {
 public:
  explicit SyncRecorder(std::function<bool(SyncKind, const std::string&)> answer = {}) {
    SetSyncHook([this, answer = std::move(answer)](SyncKind kind, const std::string& path) {
      std::lock_guard<std::mutex> lock(m_);
      calls_.push_back({kind, path, fs::exists(path)});
      return answer ? answer(kind, path) : true;
    });
  }
  ~SyncRecorder() { SetSyncHook({}); }
  struct Call {
    SyncKind kind;
    std::string path;
    bool existed;
  };
  std::vector<Call> calls() const {
    std::lock_guard<std::mutex> lock(m_);
    return calls_;
  }

 private:
  mutable std::mutex m_;
  std::vector<Call> calls_;
};

// A shop file with some weight, so that the copy takes several chunks.
void AddBulk(Connection& c, int rows) {
  c.exec("CREATE TABLE IF NOT EXISTS bulk (x)");
  c.exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < ?) "
      "INSERT INTO bulk SELECT randomblob(1000) FROM n",
      rows);
}

std::string Text(const std::string& file, const std::string& sql) {
  Connection c(file, DatabaseKey(), {.readOnly = true});
  return c.scalarText(sql);
}

QByteArray Bytes(const std::string& file) {
  QFile f(QString::fromStdString(file));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What a folder holds besides dat.db and its lock: the copies and any leftover.
std::vector<std::string> CopiesIn(const TempShop& shop) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(shop.dir().toStdString())) {
    const std::string name = e.path().filename().string();
    if (name.rfind("dat.db", 0) != 0) out.push_back(name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

TEST(ShopCopy, IsCheckedAndSyncedBeforeItTakesTheTargetsName) {
  TempShop shop;
  shop.conn().exec("UPDATE shop_info SET shop_name='备份之前'");
  const std::string target = shop.dir().toStdString() + "2024-03-04.nBAK";
  SyncRecorder sync;
  std::vector<int64_t> progress;
  ShopCopyOptions o;
  o.progress = [&](int64_t done, int64_t total) {
    EXPECT_LE(done, total);
    progress.push_back(done);
  };
  CopyReport report;
  ASSERT_EQ(CopyShopFile(shop.dbPath(), target, DatabaseKey(), o, &report), "");

  EXPECT_EQ(Text(target, "SELECT shop_name FROM shop_info"), "备份之前");
  EXPECT_EQ(Text(target, "PRAGMA integrity_check"), "ok");
  EXPECT_TRUE(report.writeAheadLog);
  EXPECT_GE(report.chunks, 1);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), static_cast<int64_t>(fs::file_size(target)));
  EXPECT_EQ(CopiesIn(shop), std::vector<std::string>{"2024-03-04.nBAK"});

  // The file under its temporary name first, then the folder once the name is there.
  const auto calls = sync.calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].kind, SyncKind::File);
  EXPECT_EQ(calls[0].path, target + ".tmp");
  EXPECT_TRUE(calls[0].existed);
  EXPECT_EQ(calls[1].kind, SyncKind::Folder);
  EXPECT_EQ(fs::path(calls[1].path), fs::path(target).parent_path());
}

TEST(ShopCopy, ASaleIsSavedWhileTheCopyRunsAndTheCopyIsItsMoment) {
  TempShop shop;
  AddBulk(shop.conn(), 4000);  // several megabytes: more than one chunk
  const std::string target = shop.dir().toStdString() + "copy.nBAK";
  // The other program writes blocks of rows all along.
  test::BlockWriter writer(shop.dbPath(), "INSERT INTO goods (barcode, name, price) VALUES (?, '商品', 1.5)",
                           10);
  writer.waitForBlocks(1);
  const int blocksBefore = writer.blocks();
  auto till = OpenShopDatabase(shop.dbPath());
  int chunks = 0;
  bool saved = false;
  ShopCopyOptions o;
  o.progress = [&](int64_t done, int64_t total) {
    if (++chunks != 1 || done >= total) return;
    // While the copy reads the file the till saves a sale and the writer
    // commits, each at once.
    test::AddOrder(*till,
                   {.orderId = "00304091500",
                    .date = "2024-03-04 09:15:00",
                    .seller = "收银员",
                    .lines = {{.goodsId = 1, .barcode = "6901234567892", .amount = 1, .subtotal = 12}}});
    saved = true;
    writer.waitForBlocks(writer.blocks() + 2);
  };
  CopyReport report;
  ASSERT_EQ(CopyShopFile(shop.dbPath(), target, DatabaseKey(), o, &report), "");
  writer.stop();
  ASSERT_GT(chunks, 1) << "the copy took one chunk only";
  ASSERT_TRUE(saved);
  EXPECT_EQ(writer.retries(), 0);
  EXPECT_EQ(till->scalarText("SELECT count(*) FROM orderlist WHERE order_id='00304091500'"), "1");

  // The copy is the file as it was when it began: whole blocks, those
  // committed before it among them, the sale saved later not.
  const int rows = std::stoi(Text(target, "SELECT count(*) FROM goods WHERE name='商品'"));
  EXPECT_EQ(rows % writer.rowsPerBlock(), 0) << rows;
  EXPECT_GE(rows / writer.rowsPerBlock(), blocksBefore);
  EXPECT_EQ(Text(target, "SELECT count(*) FROM orderlist WHERE order_id='00304091500'"), "0");
  EXPECT_EQ(Text(target, "PRAGMA integrity_check"), "ok");
}

TEST(ShopCopy, StoppedItLeavesTheEarlierCopyAndNothingElse) {
  TempShop shop;
  AddBulk(shop.conn(), 3000);
  const std::string target = shop.dir().toStdString() + "最新备份.nBAK";
  ASSERT_EQ(CopyShopFile(shop.dbPath(), target, DatabaseKey()), "");
  const QByteArray earlier = Bytes(target);
  shop.conn().exec("UPDATE shop_info SET shop_name='之后'");

  struct Case {
    const char* name;
    int stopAfterChunks;  // 0: before it starts
  };
  for (const Case& c : {Case{"before the start", 0}, Case{"after the first chunk", 1}}) {
    SCOPED_TRACE(c.name);
    std::atomic<bool> cancel{c.stopAfterChunks == 0};
    int chunks = 0;
    ShopCopyOptions o;
    o.cancel = &cancel;
    o.progress = [&](int64_t, int64_t) {
      if (++chunks == c.stopAfterChunks) cancel = true;
    };
    EXPECT_EQ(CopyShopFile(shop.dbPath(), target, DatabaseKey(), o), kShopCopyCancelled);
    EXPECT_EQ(Bytes(target), earlier);
    EXPECT_EQ(CopiesIn(shop), std::vector<std::string>{"最新备份.nBAK"});
  }
}

TEST(ShopCopy, FailedItLeavesTheEarlierCopyAndNothingElse) {
  struct Case {
    const char* name;
    std::function<void(TempShop&, const std::string& target)> arrange;
    std::function<bool(SyncKind, const std::string&)> sync;
  };
  const Case cases[] = {
      {"a folder where the temporary file goes",
       [](TempShop&, const std::string& target) { fs::create_directories(target + ".tmp/blocked"); },
       {}},
      {"the copy cannot be synced", [](TempShop&, const std::string&) {},
       [](SyncKind kind, const std::string&) { return kind != SyncKind::File; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempShop shop;
    const std::string target = shop.dir().toStdString() + "2024-03-04.nBAK";
    ASSERT_EQ(CopyShopFile(shop.dbPath(), target, DatabaseKey()), "");
    const QByteArray earlier = Bytes(target);
    shop.conn().exec("UPDATE shop_info SET shop_name='之后'");
    c.arrange(shop, target);
    const auto before = CopiesIn(shop);
    {
      SyncRecorder sync(c.sync);
      EXPECT_NE(CopyShopFile(shop.dbPath(), target, DatabaseKey()), "");
    }
    EXPECT_EQ(Bytes(target), earlier);
    EXPECT_EQ(CopiesIn(shop), before);
  }
}

TEST(ShopCopy, OnlyAShopFileOpenedWithTheKeyIsCopied) {
  TempShop shop;
  const std::string folder = shop.dir().toStdString();
  // Keyed, but without the shop's tables.
  {
    Connection other(folder + "other.db", DatabaseKey(), {.create = true});
    other.execScript("CREATE TABLE t (a); INSERT INTO t VALUES (1);");
  }
  shop.writeFile("junk.db", QByteArray(8192, 'z'));
  for (const char* source : {"other.db", "junk.db", "missing.db"}) {
    SCOPED_TRACE(source);
    const std::string target = folder + source + ".nBAK";
    EXPECT_NE(CopyShopFile(folder + source, target, DatabaseKey()), "");
    EXPECT_FALSE(fs::exists(target));
    EXPECT_FALSE(fs::exists(target + ".tmp"));
  }
  EXPECT_NE(CopyShopFile(shop.dbPath(), folder + "wrong-key.nBAK", "wrong"), "");
  EXPECT_FALSE(fs::exists(folder + "wrong-key.nBAK"));
}
