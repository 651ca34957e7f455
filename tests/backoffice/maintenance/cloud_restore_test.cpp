// The restore from the cloud copy against a fake web API and object store:
// every fault leaves dat.db as it was, every path tries the connection again,
// and each outcome says what happened to the file.
#include "backoffice/shared/maintenance/cloud_restore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <optional>

#include "backoffice/shared/maintenance/maintenance_job.h"
#include "common/core/db/backup.h"
#include "common/core/db/file_lock.h"
#include "tests/support/backoffice/bo_fixture.h"
#include "tests/support/core/fake_object_store.h"

namespace shop::test {
namespace {

using Kind = bo::CloudRestoreResult::Kind;

class CloudRestoreTest : public BoTest {
 protected:
  void SetUp() override {
    BoTest::SetUp();
    useFake(api);
    store.useAsStore();
    api.setReply("/oss/sts/GetFederationToken", {store.credentialReply()});
    shop.conn().exec("UPDATE shop_info SET shop_name = '现在的店', shopid = 'S1', fendian = 2");
  }
  bo::TDM& online() {
    bo::TDM& d = openDm();
    d.state().IsOnline = true;
    return d;
  }
  // A copy of this shop under another name, as the till would have uploaded it.
  std::string cloudFile(const char* shopName, const std::string& key = db::DatabaseKey()) {
    const std::string path = shop.file("upload.tmp").toStdString();
    std::filesystem::remove(path);
    if (key == db::DatabaseKey()) {
      EXPECT_EQ(db::CopyDatabaseFile(shop.dbPath(), path, key), "");
      db::Connection c(path, key);
      c.exec("UPDATE shop_info SET shop_name = ?", shopName);
    } else {
      db::Connection c(path, key, {.create = true});
      c.execScript("CREATE TABLE shop_info (shop_name text)");
    }
    std::ifstream f(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), {});
    std::filesystem::remove(path);
    return bytes;
  }
  std::string liveName() { return dm->conn().scalarText("SELECT shop_name FROM shop_info"); }
  // The name in dat.db as it lies on the disk, with or without the window's connection.
  std::string fileName() {
    db::Connection c(shop.dbPath(), db::DatabaseKey());
    return c.scalarText("SELECT shop_name FROM shop_info");
  }
  std::vector<std::string> strayFiles() {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(shop.dir().toStdString())) {
      const std::string n = e.path().filename().string();
      // The live file and what SQLite and the programs keep beside it, and the file replaced.
      if (n != "dat.db" && n != "dat.db.lock" && n != "dat.db-wal" && n != "dat.db-shm" && n != "dat.dbbak")
        out.push_back(n);
    }
    return out;
  }
  // reconnectFails: so many reconnects fail as they would while a till
  // holds the file at that moment; then it opens as the program does.
  bo::CloudRestoreResult run(int reconnectFails = 0) {
    bo::CloudRestoreOptions o;
    o.download.store.lowSpeedTime = std::chrono::seconds(1);
    auto fails = std::make_shared<int>(reconnectFails);
    if (reconnectFails > 0)
      o.reconnect = [fails](bo::TDM& d) {
        if ((*fails)-- > 0) throw db::DbError(SQLITE_BUSY, "database is locked");
        d.reconnect();
      };
    auto out = std::make_shared<std::optional<bo::CloudRestoreResult>>();
    bo::CloudRestore(*dm, nullptr, o, [out](const bo::CloudRestoreResult& r) { *out = r; });
    EXPECT_TRUE(WaitFor([&] { return out->has_value(); }, 60000));
    return out->value_or(bo::CloudRestoreResult{});
  }

  FakeWebApi api;
  FakeObjectStore store;
};

TEST_F(CloudRestoreTest, TheObjectIsNamedByShopAndBranch) {
  struct Row {
    const char* fendian;
    const char* object;
  } rows[] = {{"5", "S1005.db"}, {"12", "S1012.db"}, {"", "S1000.db"}, {"1234", "S11234.db"}};
  for (const auto& r : rows) {
    store.putObject(r.object, cloudFile(r.object));
    online().conn().exec("UPDATE shop_info SET fendian = ?", std::string(r.fendian));
    prompter.answerYes();
    const bo::CloudRestoreResult out = run();
    EXPECT_EQ(out.kind, Kind::Restored) << r.object << " " << out.message.toStdString();
    EXPECT_EQ(prompter.lastText(), "恢复备份成功!") << r.object;
    ASSERT_TRUE(dm->connected());
    EXPECT_EQ(liveName(), r.object);
    EXPECT_EQ(dm->state().ShopName.toStdString(), r.object);
    EXPECT_TRUE(strayFiles().empty()) << r.object;
  }
  // The file each restore replaced is kept, the older one given up.
  db::Connection kept(shop.file("dat.dbbak").toStdString(), db::DatabaseKey());
  EXPECT_EQ(kept.scalarText("SELECT shop_name FROM shop_info"), "S1000.db");
}

// What happened to the file leads every message: a replaced file is reported
// as restored even when the connection does not open again, which has words
// of its own and "重新连接".
TEST_F(CloudRestoreTest, EachOutcomeSaysWhatHappenedToTheFile) {
  const QString busy =
      "但未能重新连接数据库：数据库正忙，请稍后再试\n请点“重新连接”再试；仍不成功时，请关闭收银台后重新启动本"
      "程序。";
  struct Row {
    const char* name;
    bool inCloud;        // the store holds the shop's copy
    int reconnectFails;  // reconnects that fail, "重新连接" included
    const char* button;  // what the user answers the reconnect box
    Kind kind;
    QString firstBox;
    QString lastBox;
    bool connected;
    const char* file;  // the shop name in dat.db afterwards
  };
  const Row rows[] = {
      {"restored", true, 0, nullptr, Kind::Restored, "恢复备份成功!", "恢复备份成功!", true, "云端"},
      {"restored, reconnected by the button", true, 1, "重新连接", Kind::RestoredNotConnected,
       "已从云备份恢复数据库文件，" + busy, "数据库已重新连接", true, "云端"},
      {"restored, the box closed unconnected", true, 5, "关闭", Kind::RestoredNotConnected,
       "已从云备份恢复数据库文件，" + busy, "已从云备份恢复数据库文件，" + busy, false, "云端"},
      {"not restored", false, 0, nullptr, Kind::Failed, "下载云备份失败：云端没有本店的备份",
       "下载云备份失败：云端没有本店的备份", true, "现在的店"},
      {"not restored, reconnected by the button", false, 1, "重新连接", Kind::Failed,
       "下载云备份失败：云端没有本店的备份\n数据库文件没有改动，" + busy, "数据库已重新连接", true,
       "现在的店"},
  };
  int branch = 10;
  for (const Row& r : rows) {
    // A branch of its own per row: its copy in the cloud, or none.
    ++branch;
    online().conn().exec("UPDATE shop_info SET shop_name = '现在的店', fendian = ?", int64_t{branch});
    if (r.inCloud) store.putObject("S10" + std::to_string(branch) + ".db", cloudFile("云端"));
    prompter.clear();
    prompter.answerYes();
    if (r.button) prompter.answerButton(QString::fromUtf8(r.button));
    const bo::CloudRestoreResult out = run(r.reconnectFails);
    EXPECT_EQ(out.kind, r.kind) << r.name;
    EXPECT_EQ(out.message, r.firstBox) << r.name;
    EXPECT_EQ(out.connected, r.connected) << r.name;
    EXPECT_EQ(dm->connected(), r.connected) << r.name;
    ASSERT_GE(prompter.count(), 2) << r.name;
    EXPECT_EQ(prompter.boxes()[1].text, r.firstBox) << r.name;
    if (r.reconnectFails > 0) {
      EXPECT_EQ(prompter.boxes()[1].buttons, QStringList({"重新连接", "关闭"})) << r.name;
    }
    EXPECT_EQ(prompter.lastText(), r.lastBox) << r.name;
    EXPECT_EQ(prompter.unusedAnswers(), 0) << r.name;
    EXPECT_EQ(fileName(), r.file) << r.name;
    if (!dm->connected()) dm->reconnect();
    EXPECT_EQ(liveName(), r.file) << r.name;
    EXPECT_TRUE(strayFiles().empty()) << r.name;
  }
}

TEST_F(CloudRestoreTest, NothingHappensBeforeTheQuestionIsAnsweredYes) {
  // Only the last row gets as far as the question.
  struct Row {
    const char* name;
    const char* shopId;
    Kind want;
  } rows[] = {
      {"no shop id", "", Kind::Nothing},
      {"a shop id unfit for a name", "../S1", Kind::BadShopId},
      {"answered no", "S1", Kind::Declined},
  };
  for (const auto& r : rows) {
    online().conn().exec("UPDATE shop_info SET shopid = ?", std::string(r.shopId));
    if (r.want == Kind::Declined) prompter.answerNo();
    EXPECT_EQ(run().kind, r.want) << r.name;
    EXPECT_EQ(prompter.unusedAnswers(), 0) << r.name;
    EXPECT_TRUE(dm->connected()) << r.name;
    EXPECT_EQ(liveName(), "现在的店") << r.name;
    EXPECT_EQ(api.requestCount(), 0u) << r.name;
  }
}

TEST_F(CloudRestoreTest, AHeldFileStopsItBeforeAnyRequest) {
  online();
  db::DbFileLock till(shop.dbPath(), db::DbFileLock::Mode::Shared);
  prompter.answerYes();
  EXPECT_EQ(run().kind, Kind::FileInUse);
  EXPECT_EQ(prompter.lastText(), "数据库文件被占用!请检查!");
  EXPECT_EQ(api.requestCount(), 0u);
  EXPECT_TRUE(dm->connected());
}

TEST_F(CloudRestoreTest, EveryFaultLeavesDatDbAsItWas) {
  // Each says why after "下载云备份失败：".
  struct Row {
    const char* name;
    std::function<void()> arrange;
    const char* reason;
  } rows[] = {
      {"offline", [this] { dm->state().IsOnline = false; }, "网络未连接"},
      {"no credentials", [this] { api.setReply("/oss/sts/GetFederationToken", {"{}"}); }, "未能取得云端授权"},
      {"no such object", [] {}, "云端没有本店的备份"},
      {"cut short",
       [this] {
         store.putObject("S1002.db", cloudFile("云端"));
         store.setServe(FakeObjectStore::Serve::Truncated);
       },
       "下载中断，请检查网络后再试"},
      {"garbage",
       [this] {
         store.putObject("S1002.db", cloudFile("云端"));
         store.setServe(FakeObjectStore::Serve::Garbage);
       },
       "下载的备份无法打开或已损坏"},
      {"another key", [this] { store.putObject("S1002.db", cloudFile("云端", "another key")); },
       "下载的备份无法打开或已损坏"},
      {"plain text", [this] { store.putObject("S1002.db", "not a database at all"); },
       "下载的备份无法打开或已损坏"},
      {"refused (403)",
       [this] {
         store.putObject("S1002.db", cloudFile("云端"));
         store.issue("other-id", "other-secret", "other-token");
       },
       "云端拒绝了下载"},
  };
  for (const auto& r : rows) {
    online();
    store.setServe(FakeObjectStore::Serve::Whole);
    store.issue("id", "secret", "token");
    api.setReply("/oss/sts/GetFederationToken", {store.credentialReply()});
    r.arrange();
    prompter.answerYes();
    const bo::CloudRestoreResult out = run();
    EXPECT_EQ(out.kind, Kind::Failed) << r.name;
    EXPECT_EQ(prompter.lastText().toStdString(), std::string("下载云备份失败：") + r.reason) << r.name;
    ASSERT_TRUE(dm->connected()) << r.name;
    EXPECT_EQ(liveName(), "现在的店") << r.name;
    EXPECT_TRUE(strayFiles().empty()) << r.name;
    EXPECT_FALSE(QFile::exists(shop.file("dat.dbbak"))) << r.name;
  }
}

TEST_F(CloudRestoreTest, TheWindowStaysLiveAndAClosedOneGetsNoAnswer) {
  online();
  // The credential request is never answered until the fake stops.
  api.setReply("/oss/sts/GetFederationToken", FakeReply::Stall());
  auto window = std::make_unique<QWidget>();
  window->show();
  prompter.answerYes();
  auto out = std::make_shared<std::optional<bo::CloudRestoreResult>>();
  CloudDownloadOptions o;
  o.store.lowSpeedTime = std::chrono::seconds(1);
  bo::CloudRestore(*dm, window.get(), o, [out](const bo::CloudRestoreResult& r) { *out = r; });
  ASSERT_TRUE(WaitFor([&] { return api.requestCount() >= 1; }, 20000));
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(5);
  EXPECT_TRUE(WaitFor([&] { return ticks >= 3; }));
  ASSERT_TRUE(bo::MaintenanceJob::CurrentWindow());
  EXPECT_EQ(bo::MaintenanceJob::CurrentWindow()->stageText(), "正在从云端下载备份，请稍候……");
  EXPECT_FALSE(bo::MaintenanceJob::CurrentWindow()->cancellable());
  const int shown = prompter.count();
  window.reset();
  api.stop();
  ASSERT_TRUE(WaitFor([&] { return out->has_value(); }, 60000));
  EXPECT_EQ((*out)->kind, Kind::Failed);
  EXPECT_EQ(prompter.count(), shown);
  ASSERT_TRUE(dm->connected());
  EXPECT_EQ(liveName(), "现在的店");
  EXPECT_TRUE(strayFiles().empty());
}

}  // namespace
}  // namespace shop::test
