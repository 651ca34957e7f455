// The owner's tools on the database file: backup, restore, data
// initialisation and the backup folder's clean-up, on real files, run as the
// jobs the window starts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <filesystem>
#include <optional>
#include <thread>

#include "backoffice/shared/maintenance/maintenance_job.h"
#include "backoffice/shared/maintenance/maintenance_jobs.h"
#include "common/core/db/backup.h"
#include "common/core/db/backup_target.h"
#include "common/core/db/file_lock.h"
#include "common/core/db/schema.h"
#include "tests/support/backoffice/bo_fixture.h"
#include "tests/support/core/crash_left_log.h"
#include "tests/support/core/fixed_clock.h"
#include "tests/support/core/order_fixture.h"

namespace shop::test {
namespace {

namespace fs = std::filesystem;

// Returns the file's inode number, or 0 when stat fails. A copy renamed over the live file gives
// that path a new inode, so an unchanged inode shows the live file was not replaced.
ino_t Inode(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Returns the whole contents of the file, or an empty array when it cannot be opened. A missing
// file and an empty file therefore read the same, so callers check existence separately.
QByteArray Bytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A task of the program's own that runs until let go (at the latest when
// this goes out of scope).
class HeldTask {
 public:
  HeldTask() {
    // The lambda captures its own copy of the shared_ptr. The flag therefore stays alive for the
    // task even after this object is destroyed, and wait(false) blocks until the value stops being
    // false.
    RunDetachedTask([flag = flag_] { flag->wait(false); });
  }
  // Releasing the task here means a test that fails before calling letGo does not leave the task
  // blocked forever.
  ~HeldTask() { letGo(); }
  // The store must come before notify_all so that a woken waiter sees true and returns. Calling
  // this twice only stores true again.
  void letGo() {
    flag_->store(true);
    flag_->notify_all();
  }

 private:
  // Shared between this object and the task it started.
  std::shared_ptr<std::atomic<bool>> flag_ = std::make_shared<std::atomic<bool>>(false);
};

// The helpers start each tool through its Start function and turn the completion callback into a
// returned outcome. They go through openDm(), so each call acts on the connection the program
// currently holds.
class DatabaseToolsTest : public BoTest {
 protected:
  std::string name(db::Connection& c) { return c.scalarText("SELECT shop_name FROM shop_info"); }
  // Reads through the program's own connection, so after a restore it shows whichever file the
  // program is now connected to.
  std::string liveName() { return name(openDm().conn()); }
  // The trailing slash lets callers append a bare file name.
  QString backupFolder() { return shop.dir() + QString::fromUtf8(bo::kBackupFolder) + "/"; }
  // Lists only files, sorted by name, so the result can be compared with a fixed QStringList.
  QStringList backupFiles() { return QDir(backupFolder()).entryList(QDir::Files, QDir::Name); }
  // A copy of this shop with another name, as a backup to restore.
  QString backupNamed(const char* shopName) {
    const QString path = shop.file("chosen.sBAK");
    // An empty string from CopyDatabaseFile means the copy succeeded. The copy is then renamed
    // inside so that a restore from it can be recognised by the shop name alone.
    EXPECT_EQ(db::CopyDatabaseFile(shop.dbPath(), path.toStdString(), db::DatabaseKey()), "");
    db::Connection c(path.toStdString(), db::DatabaseKey());
    c.exec("UPDATE shop_info SET shop_name = ?", shopName);
    return path;
  }
  // Box numbers run from 1 to 7 and map to indexes 0 to 6. For example, {1, 2} sets t[0] and t[1]
  // and leaves the other five false.
  std::array<bool, 7> ticked(std::initializer_list<int> boxes) {
    std::array<bool, 7> t{};
    for (int b : boxes) t[static_cast<size_t>(b - 1)] = true;
    return t;
  }
  // Starts a job and waits for its outcome (one that comes too late finds
  // its place still there).
  template <typename Outcome, typename Start>
  Outcome await(Start start) {
    auto out = std::make_shared<std::optional<Outcome>>();
    // The start function returns false when no job could begin. In that case the wait below also
    // fails, because the callback never fills the optional.
    EXPECT_TRUE(start([out](const Outcome& r) { *out = r; }));
    EXPECT_TRUE(WaitFor([&] { return out->has_value(); }, 60000));
    // On a timeout this returns a default-constructed outcome, so the checks that follow still
    // have a value to test.
    return out->value_or(Outcome{});
  }
  bo::ToolOutcome backup(const QString& target) {
    return await<bo::ToolOutcome>(
        [&](bo::ToolDone d) { return bo::StartManualBackup(openDm(), nullptr, target, d); });
  }
  bo::ToolOutcome restore(const QString& source) {
    return await<bo::ToolOutcome>(
        [&](bo::ToolDone d) { return bo::StartRestore(openDm(), nullptr, source, d); });
  }
  bo::InitOutcome initialise(const std::array<bool, 7>& boxes) {
    return await<bo::InitOutcome>(
        [&](bo::InitDone d) { return bo::StartInitialisation(openDm(), nullptr, boxes, d); });
  }
  bo::ToolOutcome optimise() {
    // StartOptimise asks a question before it starts (see the answerNo case below), so the answer
    // is set first.
    prompter.answerYes();
    return await<bo::ToolOutcome>([&](bo::ToolDone d) { return bo::StartOptimise(openDm(), nullptr, d); });
  }

  // Pins "today" to 2026-12-16. That is why the dated safety copies are expected as
  // 2026-12-16.sBak and 2026-12-16.nBAK.
  FixedClock clock{QDateTime(QDate(2026, 12, 16), QTime(9, 30))};
};

TEST_F(DatabaseToolsTest, ManualBackupIsASoundCopy) {
  // Writing a new shop name means the backup holds data that differs from a freshly made shop.
  openDm().conn().exec("UPDATE shop_info SET shop_name = ?", "小店");
  const QString target = shop.file("手工.sBAK");
  const bo::ToolOutcome r = backup(target);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.message, "数据库备份成功！");
  EXPECT_EQ(prompter.lastText(), "数据库备份成功！");
  // An empty string from VerifyDatabaseFile means the copy opens with the shop's key and checks as
  // a database.
  EXPECT_EQ(db::VerifyDatabaseFile(target.toStdString(), db::DatabaseKey()), "");
  // The folders in this path do not exist, so the copy cannot be written.
  const bo::ToolOutcome bad = backup(shop.file("no/such/folder/x.sBAK"));
  EXPECT_FALSE(bad.ok);
  EXPECT_TRUE(bad.message.startsWith("复制备份数据库时发生错误")) << bad.message.toStdString();
  EXPECT_EQ(prompter.last().kind, ui::BoxKind::Error);
  // After a failure no job is left marked as running, so the next tool can still start.
  EXPECT_FALSE(bo::MaintenanceJob::Running());
}

// A backup killed midway leaves its target's lock file; the next one takes it
// away with its own, whether its copy lands or fails.
TEST_F(DatabaseToolsTest, ABackupRemovesTheLockFileItFindsOnceTheCopyIsInPlaceOrHasFailed) {
  // A target the copy cannot be renamed over, even for root: a folder with a file in it.
  ASSERT_TRUE(QDir().mkpath(shop.file("folder.sBAK")));
  // The file inside keeps the folder non-empty, and a rename over a non-empty folder fails.
  shop.writeFile("folder.sBAK/inside", "x");
  struct Case {
    const char* name;
    QString target;
    bool leftBefore;
    bool ok;
  };
  // The four cases cover both origins of the lock file (left over, or made by this backup) crossed
  // with both copy outcomes.
  const Case cases[] = {
      {"left by a killed backup, copy in place", shop.file("a.sBAK"), true, true},
      {"made by this backup, copy in place", shop.file("b.sBAK"), false, true},
      {"left by a killed backup, copy failed", shop.file("folder.sBAK"), true, false},
      {"made by this backup, copy failed", shop.file("folder.sBAK"), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString lock = c.target + ".lock";
    // writeFile takes a name relative to the shop folder. That works here because every target
    // sits directly in that folder.
    if (c.leftBefore) shop.writeFile(QFileInfo(lock).fileName(), "");
    ASSERT_EQ(QFileInfo::exists(lock), c.leftBefore);
    const bo::ToolOutcome r = backup(c.target);
    EXPECT_EQ(r.ok, c.ok) << r.message.toStdString();
    // In all four cases the lock is gone afterwards, including after a failed copy.
    EXPECT_FALSE(QFileInfo::exists(lock));
  }
  // The failed copies left the folder they could not replace untouched.
  EXPECT_TRUE(QFileInfo::exists(shop.file("folder.sBAK/inside")));
}

// A copy renamed over the live file, over one of its journals or over a file
// still open leaves the programs writing into a file that is gone.
TEST_F(DatabaseToolsTest, ABackupTargetInUseIsRefusedAndNothingIsWritten) {
  openDm().conn().exec("UPDATE shop_info SET shop_name = ?", "现在的店");
  // This test keeps the file open with four known bytes, so any overwrite would show in the byte
  // comparison below.
  QFile open(shop.file("open.sBAK"));
  ASSERT_TRUE(open.open(QIODevice::WriteOnly));
  ASSERT_EQ(open.write("kept"), 4);
  ASSERT_TRUE(open.flush());
  TempShop other;
  // Another shop's file, held by the program that uses it.
  const db::DbFileLock otherTill(other.dbPath(), db::DbFileLock::Mode::Shared);
  const std::string live = shop.dbPath();
  struct Row {
    const char* name;
    std::function<QString()> target;
  } rows[] = {
      {"the live path", [&] { return shop.file("dat.db"); }},
      {"the live path spelled another way",
       [&] {
         // The sub folder must exist for sub/../dat.db to resolve to the live file.
         QDir().mkpath(shop.file("sub"));
         return shop.file("sub/../dat.db");
       }},
      {"a symbolic link to it",
       [&] {
         fs::create_symlink(live, shop.file("link.sBAK").toStdString());
         return shop.file("link.sBAK");
       }},
      {"a hard link to it",
       [&] {
         // A hard link shares the live file's inode under a different name, so comparing path
         // strings alone would not catch it.
         fs::create_hard_link(live, shop.file("hard.sBAK").toStdString());
         return shop.file("hard.sBAK");
       }},
      {"its journal", [&] { return shop.file("dat.db-journal"); }},
      {"a file the program has open", [&] { return shop.file("open.sBAK"); }},
      {"another program's database", [&] { return other.file("dat.db"); }},
  };
  for (const Row& r : rows) {
    // Built inside the loop because some rows create their link or folder when called.
    const QString target = r.target();
    const ino_t liveBefore = Inode(live);
    const bool existed = QFile::exists(target);
    const QByteArray before = Bytes(target);
    // Hidden files are included so that any stray lock or temporary file left in the folder would
    // show up.
    const QStringList filesBefore = QDir(shop.dir()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    const bo::ToolOutcome out = backup(target);
    EXPECT_FALSE(out.ok) << r.name;
    // Every row is refused with the same message, and the same text is shown in the message box.
    EXPECT_EQ(out.message, QString::fromUtf8(db::kLiveBackupTarget))
        << r.name << ": " << out.message.toStdString();
    EXPECT_EQ(prompter.lastText(), QString::fromUtf8(db::kLiveBackupTarget)) << r.name;
    EXPECT_EQ(Inode(live), liveBefore) << r.name;
    EXPECT_EQ(QFile::exists(target), existed) << r.name;
    EXPECT_EQ(Bytes(target), before) << r.name;
    EXPECT_EQ(QDir(shop.dir()).entryList(QDir::Files | QDir::Hidden, QDir::Name), filesBefore) << r.name;
    // The program goes on writing into the live file.
    dm->conn().exec("UPDATE shop_info SET welcome_str = ?", std::string(r.name));
    EXPECT_EQ(shop.openConnection()->scalarText("SELECT welcome_str FROM shop_info"), r.name);
  }
  // The other shop's database never received this shop's data.
  EXPECT_EQ(other.openConnection()->scalarText("SELECT count(*) FROM shop_info WHERE shop_name = '现在的店'"),
            "0");
}

TEST_F(DatabaseToolsTest, ABackupStartedTwiceRunsOnce) {
  openDm();
  // Another program's write keeps the copy waiting (within the busy time-out).
  auto writer = shop.openConnection();
  // Holding an exclusive transaction on a second connection keeps the copy waiting until the
  // COMMIT below.
  writer->execScript("BEGIN EXCLUSIVE");
  auto finished = std::make_shared<int>(0);
  const auto count = [finished](const bo::ToolOutcome&) { ++*finished; };
  // Only the first start is accepted. While it runs, a second backup and a restore are both
  // refused with false.
  ASSERT_TRUE(bo::StartManualBackup(*dm, nullptr, shop.file("a.sBAK"), count));
  EXPECT_TRUE(bo::MaintenanceJob::Running());
  EXPECT_FALSE(bo::StartManualBackup(*dm, nullptr, shop.file("b.sBAK"), count));
  EXPECT_FALSE(bo::StartRestore(*dm, nullptr, shop.file("a.sBAK"), count));
  // The window goes on with its events meanwhile.
  int ticks = 0;
  QTimer timer;
  // The ticks can only count up if WaitFor lets this thread's event loop run while the job is
  // busy.
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(5);
  ASSERT_TRUE(bo::MaintenanceJob::CurrentWindow());
  EXPECT_TRUE(WaitFor([&] { return ticks >= 3; }));
  EXPECT_EQ(bo::MaintenanceJob::CurrentWindow()->stageText(), "正在备份数据库……");
  // Releasing the writer's lock lets the waiting copy go ahead and finish.
  writer->execScript("COMMIT");
  EXPECT_TRUE(WaitFor([&] { return !bo::MaintenanceJob::Running(); }, 60000));
  QCoreApplication::processEvents();
  // Exactly one callback arrived: the refused starts never call theirs.
  EXPECT_EQ(*finished, 1);
  EXPECT_TRUE(QFile::exists(shop.file("a.sBAK")));
  EXPECT_FALSE(QFile::exists(shop.file("b.sBAK")));
  // A single information box was shown, from the one backup that ran.
  EXPECT_EQ(prompter.count(ui::BoxKind::Info), 1);
}

TEST_F(DatabaseToolsTest, RestoreReplacesTheFileKeepsTheOldOneAndEndsConnected) {
  openDm().conn().exec("UPDATE shop_info SET shop_name = ?", "现在的店");
  const QString chosen = backupNamed("备份里的店");
  const bo::ToolOutcome r = restore(chosen);
  ASSERT_TRUE(r.ok) << r.message.toStdString();
  EXPECT_EQ(r.message, "数据库恢复成功！");
  ASSERT_TRUE(dm->connected());
  EXPECT_EQ(liveName(), "备份里的店");
  // The program's cached state is reloaded from the restored file, not only its connection.
  EXPECT_EQ(dm->state().ShopName, "备份里的店");
  // The file that was live before the restore is kept beside it as dat.dbbak, still holding the
  // old name.
  db::Connection kept(shop.file("dat.dbbak").toStdString(), db::DatabaseKey());
  EXPECT_EQ(name(kept), "现在的店");
}

// A log beside the chosen backup that is not its own (here another shop's,
// as a crash left it) stays out, and the words after the restore say so.
TEST_F(DatabaseToolsTest, RestoreSaysWhichLogBesideTheBackupItLeftOut) {
  openDm();
  const QString chosen = backupNamed("备份里的店");
  QTemporaryDir other;
  const std::string otherDb = (other.path() + "/dat.db").toStdString();
  // Makes another shop's database and crashes it after 3 commits, leaving a log behind. The rename
  // places that log where the chosen backup's own log would sit, named chosen.sBAK-wal.
  db::CreateInstalledDatabase(otherDb);
  CrashAfterCommits(otherDb, {.commits = 3});
  std::filesystem::rename(db::LogPathFor(otherDb), db::LogPathFor(chosen.toStdString()));
  // The hash taken before the restore is compared afterwards, to show the log was left byte for
  // byte as it was.
  const std::string logSha = FileSha(db::LogPathFor(chosen.toStdString()));
  const bo::ToolOutcome r = restore(chosen);
  ASSERT_TRUE(r.ok) << r.message.toStdString();
  EXPECT_TRUE(r.message.startsWith(
      QStringLiteral("数据库恢复成功！\n备份文件旁的日志文件 chosen.sBAK-wal 没有并入：")))
      << r.message.toStdString();
  EXPECT_EQ(liveName(), "备份里的店");
  EXPECT_EQ(FileSha(db::LogPathFor(chosen.toStdString())), logSha);
}

TEST_F(DatabaseToolsTest, AnOldLayoutFileIsUpgradedOnRestore) {
  TempShop old(TempShop::Options{.oldLayout = true});
  openDm();
  // Restores from a file made in the old layout. The goods_price table existing afterwards shows
  // the file was upgraded during the restore.
  const bo::ToolOutcome r = restore(QString::fromStdString(old.dbPath()));
  ASSERT_TRUE(r.ok) << r.message.toStdString();
  EXPECT_TRUE(dm->conn().tableExists("goods_price"));
}

TEST_F(DatabaseToolsTest, ABadCandidateOrTheTillsLockChangesNothing) {
  struct Row {
    const char* name;
    std::function<QString()> candidate;
    bool tillRunning;
    const char* reason;
  } rows[] = {
      {"a text file",
       [&] {
         shop.writeFile("note.sBAK", "hello");
         return shop.file("note.sBAK");
       },
       false, "不是本系统的数据库文件"},
      {"another key",
       [&] {
         // Creates a database under a different key with a shop_info table, so it looks like a
         // database but cannot be opened with the shop's key.
         const std::string p = shop.file("other.sBAK").toStdString();
         db::Connection c(p, "another key", {.create = true});
         c.execScript("CREATE TABLE shop_info (shop_name)");
         return shop.file("other.sBAK");
       },
       false, "不是本系统的数据库文件"},
      {"the till holds the file", [&] { return backupNamed("备份里的店"); }, true,
       "数据库文件正在使用，请先关闭收银台"},
  };
  // This runs before any row's lambda, so backupNamed copies a file that already holds the current
  // name.
  openDm().conn().exec("UPDATE shop_info SET shop_name = ?", "现在的店");
  for (const auto& r : rows) {
    const QString path = r.candidate();
    std::unique_ptr<db::DbFileLock> till;
    // A shared lock on the live file, held for the length of the restore as a running till would
    // hold it.
    if (r.tillRunning) till = std::make_unique<db::DbFileLock>(shop.dbPath(), db::DbFileLock::Mode::Shared);
    const bo::ToolOutcome out = restore(path);
    // The lock is released before the checks, so later rows and the connection checks are not
    // blocked.
    till.reset();
    EXPECT_FALSE(out.ok) << r.name;
    // Each refusal carries a common first line followed by its own reason.
    EXPECT_TRUE(out.message.startsWith("恢复出错，请重新尝试操作！")) << r.name;
    EXPECT_TRUE(out.message.contains(QString::fromUtf8(r.reason)))
        << r.name << ": " << out.message.toStdString();
    // A failed restore leaves the program connected to the unchanged live file.
    ASSERT_TRUE(dm->connected()) << r.name;
    EXPECT_EQ(liveName(), "现在的店") << r.name;
  }
}

TEST_F(DatabaseToolsTest, RestoreWaitsForTheProgramsTasksWithoutHoldingTheWindow) {
  openDm().conn().exec("UPDATE shop_info SET shop_name = ?", "现在的店");
  const QString chosen = backupNamed("备份里的店");
  // Keeps one of the program's own tasks running, so the restore has to wait before it can swap
  // files.
  HeldTask task;
  auto out = std::make_shared<std::optional<bo::ToolOutcome>>();
  ASSERT_TRUE(bo::StartRestore(*dm, nullptr, chosen, [out](const bo::ToolOutcome& r) { *out = r; }));
  // Polls until the job's window shows its waiting stage. The callback is not expected yet at this
  // point.
  ASSERT_TRUE(WaitFor([] {
    auto* w = bo::MaintenanceJob::CurrentWindow();
    return w && w->stageText() == "正在等待后台任务结束……";
  }));
  // Still connected and live while it waits.
  EXPECT_TRUE(dm->connected());
  // The job can still be cancelled while it waits.
  EXPECT_TRUE(bo::MaintenanceJob::CurrentWindow()->cancellable());
  // Once the task ends, the restore can swap in the chosen file.
  task.letGo();
  ASSERT_TRUE(WaitFor([&] { return out->has_value(); }, 60000));
  EXPECT_TRUE((*out)->ok) << (*out)->message.toStdString();
  EXPECT_EQ(liveName(), "备份里的店");
}

TEST_F(DatabaseToolsTest, ARestoreCancelledWhileItWaitsChangesNothing) {
  openDm().conn().exec("UPDATE shop_info SET shop_name = ?", "现在的店");
  const QString chosen = backupNamed("备份里的店");
  HeldTask task;
  auto out = std::make_shared<std::optional<bo::ToolOutcome>>();
  ASSERT_TRUE(bo::StartRestore(*dm, nullptr, chosen, [out](const bo::ToolOutcome& r) { *out = r; }));
  ASSERT_TRUE(WaitFor([] {
    auto* w = bo::MaintenanceJob::CurrentWindow();
    return w && w->stageText() == "正在等待后台任务结束……";
  }));
  bo::MaintenanceJob::CurrentWindow()->cancelClick();
  // The wait happens before the task is let go, so the outcome can only come from the cancel, not
  // from the task finishing.
  const bool ended = WaitFor([&] { return out->has_value(); }, 60000);
  // The task is released whether or not the wait succeeded, so it does not outlive the test.
  task.letGo();
  ASSERT_TRUE(ended);
  EXPECT_FALSE((*out)->ok);
  EXPECT_TRUE((*out)->cancelled);
  EXPECT_TRUE(dm->connected());
  EXPECT_EQ(liveName(), "现在的店");
  // No dat.dbbak exists, so no file swap took place.
  EXPECT_FALSE(QFile::exists(shop.file("dat.dbbak")));
}

TEST_F(DatabaseToolsTest, InitialisationMakesTheDatedSafetyCopyFirst) {
  openDm();
  // Even with no box ticked, the dated safety copy is made and the completion message is returned.
  const bo::InitOutcome none = initialise(ticked({}));
  EXPECT_TRUE(none.ok);
  EXPECT_EQ(none.messages, QStringList{"已按照要求完成数据初始化"});
  EXPECT_EQ(backupFiles(), QStringList{"2026-12-16.sBak"});
  // A second one on the same day leaves one copy, the later one.
  dm->conn().exec("UPDATE shop_info SET shop_name = ?", "后来的");
  // Box 7 is ticked on the same day. The single copy then holds the name set just before, so the
  // copy was made again and replaced the earlier one.
  ASSERT_TRUE(initialise(ticked({7})).ok);
  EXPECT_EQ(backupFiles(), QStringList{"2026-12-16.sBak"});
  db::Connection copy((backupFolder() + "2026-12-16.sBak").toStdString(), db::DatabaseKey());
  EXPECT_EQ(name(copy), "后来的");
}

TEST_F(DatabaseToolsTest, ClearingGoodsKeepsTheBuiltInRowsAndCardFeesStillBook) {
  db::Connection& c = openDm().conn();
  AddGoods(c, {.barcode = "690001", .name = "绿茶", .price = 3});
  // Boxes 1 and 2 clear sales and goods. Their messages come in that order, followed by the
  // closing one.
  const bo::InitOutcome r = initialise(ticked({1, 2}));
  ASSERT_TRUE(r.ok) << r.messages.join("|").toStdString();
  EXPECT_EQ(r.messages,
            (QStringList{"所有销售数据已清空", "所有商品数据已清空", "已按照要求完成数据初始化"}));
  // Only the goods rows with ids -3 and -2 survive the clear.
  EXPECT_EQ(c.scalarText("SELECT group_concat(goods_id) FROM (SELECT goods_id FROM goods ORDER BY goods_id)"),
            "-3,-2");
  // Booking a card fee writes an order_detail row with goods_id -2, which works because that row
  // was kept.
  AddCardFee(c, "2001", "2026-12-16 10:00:00", 10);
  EXPECT_EQ(c.scalarText("SELECT count(*) FROM order_detail WHERE goods_id = -2"), "1");
}

TEST_F(DatabaseToolsTest, ClearingTheShopDetailsBringsBackTheWizard) {
  openDm().conn().exec("UPDATE shop_info SET shop_name = ?, print_title = ?", "小店", "标题");
  ASSERT_TRUE(initialise(ticked({5})).ok);
  // Shop name, print title and welcome text are all emptied, and the loaded state follows.
  EXPECT_EQ(dm->conn().scalarText("SELECT shop_name || print_title || welcome_str FROM shop_info"), "");
  EXPECT_EQ(dm->state().ShopName, "");
}

TEST_F(DatabaseToolsTest, AFailingBoxRollsBackTheEarlierOnes) {
  db::Connection& c = openDm().conn();
  AddGoods(c, {.barcode = "690001", .name = "绿茶", .price = 3});
  AddOrder(c, {"1001", "2026-12-01 10:00:00", "收银员", "", 0, 0, 0, 0, {{0, "x", 1, 5}}});
  // The row is inserted so that box 3 has something to delete, and the trigger makes that delete
  // abort.
  c.execScript(
      "CREATE TRIGGER keep_classes BEFORE DELETE ON g_class BEGIN SELECT RAISE(ABORT, 'no'); END;"
      "INSERT INTO g_class (class_name) VALUES ('饮料')");
  const bo::InitOutcome r = initialise(ticked({1, 2, 3}));
  EXPECT_FALSE(r.ok);
  ASSERT_EQ(r.messages.size(), 1);
  EXPECT_TRUE(r.messages[0].startsWith("数据初始化失败")) << r.messages[0].toStdString();
  // The orders and goods cleared by boxes 1 and 2 are back, so all three boxes ran in one
  // transaction that was rolled back.
  EXPECT_EQ(c.scalarText("SELECT count(*) FROM orderlist"), "1");
  EXPECT_EQ(c.scalarText("SELECT count(*) FROM goods WHERE barcode = '690001'"), "1");
}

TEST_F(DatabaseToolsTest, AFailedSafetyCopyDeletesNothing) {
  db::Connection& c = openDm().conn();
  AddOrder(c, {"1001", "2026-12-01 10:00:00", "收银员", "", 0, 0, 0, 0, {{0, "x", 1, 5}}});
  // A folder where the copy should go: it cannot be written.
  QDir().mkpath(backupFolder() + "2026-12-16.sBak");
  const bo::InitOutcome r = initialise(ticked({1}));
  EXPECT_FALSE(r.ok);
  // value(0) gives an empty string when there are no messages, so a missing message fails the
  // check instead of crashing.
  EXPECT_TRUE(r.messages.value(0).contains("没有删除任何数据")) << r.messages.join("|").toStdString();
  EXPECT_EQ(c.scalarText("SELECT count(*) FROM orderlist"), "1");
}

TEST_F(DatabaseToolsTest, OptimisingAsksNamingTheOldBackupsThenLeavesOneSoundDatedCopyAndTheLatestBeside) {
  openDm();
  QDir().mkpath(backupFolder());
  // Three old files with the content "old", none of them a database. One of them is a manual .sBAK
  // copy.
  for (const char* f : {"2026-12-01.nBAK", "2026-12-02.nBAK", "手工.sBAK"})
    shop.writeFile(QString::fromUtf8(bo::kBackupFolder) + "/" + f, "old");
  // No deletes nothing.
  prompter.answerNo();
  // After a No answer, StartOptimise returns false and starts nothing.
  EXPECT_FALSE(bo::StartOptimise(*dm, nullptr));
  EXPECT_EQ(prompter.last().kind, ui::BoxKind::Question);
  // The question names the count of old backups found, here 3.
  EXPECT_EQ(prompter.lastText(), bo::OptimiseQuestion(3));
  EXPECT_TRUE(prompter.lastText().contains("3个旧备份")) << prompter.lastText().toStdString();
  EXPECT_TRUE(prompter.lastText().contains("保留一份新的压缩备份")) << prompter.lastText().toStdString();
  EXPECT_EQ(backupFiles().size(), 3);
  const bo::ToolOutcome r = optimise();
  ASSERT_TRUE(r.ok) << r.message.toStdString();
  EXPECT_EQ(r.message, "优化完成!");
  // Every old file is gone, including the manual .sBAK copy. What remains is the copy dated by the
  // fixed clock and one named 最新备份.nBAK.
  EXPECT_EQ(backupFiles(), (QStringList{"2026-12-16.nBAK", "最新备份.nBAK"}));
  for (const QString& f : backupFiles())
    EXPECT_EQ(db::VerifyDatabaseFile((backupFolder() + f).toStdString(), db::DatabaseKey()), "")
        << f.toStdString();
}

TEST_F(DatabaseToolsTest, ABlockedCopyDeletesNothing) {
  openDm();
  QDir().mkpath(backupFolder());
  shop.writeFile(QString::fromUtf8(bo::kBackupFolder) + "/2026-12-01.nBAK", "old");
  // The temporary copy's place is taken by a folder.
  QDir().mkpath(backupFolder() + "optimise.tmp/x");
  const bo::ToolOutcome r = optimise();
  EXPECT_FALSE(r.ok);
  // The copy could not be made, so the old backup was not deleted.
  EXPECT_TRUE(QFile::exists(backupFolder() + "2026-12-01.nBAK"));
}

TEST_F(DatabaseToolsTest, ACopyTakenWhileAnotherConnectionWritesIsSound) {
  openDm();
  QDir().mkpath(backupFolder());
  std::atomic<bool> stop{false};
  // The writer keeps inserting 300-character rows for as long as the copy runs. A DbError is
  // swallowed so that a busy moment does not end the loop.
  std::thread writer([&] {
    auto w = shop.openConnection();
    for (int i = 0; !stop; ++i) {
      try {
        w->exec("INSERT INTO goodschange (remark) VALUES (?)", std::string(300, 'x'));
      } catch (const db::DbError&) {
      }
    }
  });
  const bo::ToolOutcome r = optimise();
  // Writing stops only after the optimise has returned, and the thread is joined before the copy
  // is checked.
  stop = true;
  writer.join();
  ASSERT_TRUE(r.ok) << r.message.toStdString();
  db::Connection copy((backupFolder() + "2026-12-16.nBAK").toStdString(), db::DatabaseKey());
  // integrity_check returns "ok" for an undamaged file.
  EXPECT_EQ(copy.scalarText("PRAGMA integrity_check"), "ok");
}

}  // namespace
}  // namespace shop::test
