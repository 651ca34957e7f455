// The till and its shop file: a file it cannot open or that lacks a table, a
// folder it cannot write, the shared lock held by every connection it opens,
// and the held sales' litter its start clears.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <filesystem>

#include "cashier/held/held_orders.h"
#include "cashier/shared/tdm.h"
#include "cashier/startup/startup.h"
#include "common/core/db/backup.h"
#include "common/core/db/connection.h"
#include "common/core/db/file_lock.h"
#include "tests/support/core/crash_left_log.h"
#include "tests/support/core/fixed_clock.h"
#include "tests/support/core/temp_shop.h"
#include "tests/support/scripted_prompter.h"

using namespace shop;
using namespace shop::till;
using shop::test::ScriptedPrompter;
using shop::test::TempShop;

TEST(TillOpen, AFileThatIsNoShopDatabaseIsNamedExplainedAndLeftAlone) {
  TempShop shop;
  const QByteArray junk(4096, '\x41');
  shop.writeFile("dat.db", junk);
  QDir(shop.dir()).mkpath("数据库备份");
  shop.writeFile("数据库备份/最新备份.nBAK", "x");
  QTemporaryDir lockDir;
  ScriptedPrompter p;
  bool loginShown = false;
  auto r = StartTill({shop.dir(), lockDir.path().toStdString(), [&](TDM&) { return loginShown = true; }});
  EXPECT_EQ(r.kind, StartupResult::DatabaseError);
  EXPECT_FALSE(loginShown);
  const QString text = p.lastText();
  EXPECT_TRUE(text.contains(QString::fromStdString(shop.dbPath()))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("不是本系统的数据库文件"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("最新备份.nBAK"))) << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("not a database"))) << text.toStdString();
  EXPECT_EQ(shop.readFile("dat.db"), junk);
}

TEST(TillOpen, MainAndTaskConnectionsHoldTheSharedLock) {
  TempShop shop;
  TDM::OpenError err;
  auto dm = TDM::Create(shop.dir(), &err);
  ASSERT_TRUE(dm);
  auto task = dm->openTaskConnection();
  dm->disconnect();
  {
    db::DbFileLock replace(shop.dbPath(), db::DbFileLock::Mode::Exclusive);
    EXPECT_FALSE(replace.held()) << "the task connection does not hold the lock";
  }
  task.reset();
  db::DbFileLock replace(shop.dbPath(), db::DbFileLock::Mode::Exclusive);
  EXPECT_TRUE(replace.held());
}

TEST(TillOpen, ADuringReplaceStartIsRefusedAndOpensNothing) {
  TempShop shop;
  const auto old = db::SharedLockWait();
  db::SetSharedLockWait(std::chrono::milliseconds(60));
  db::DbFileLock replace(shop.dbPath(), db::DbFileLock::Mode::Exclusive);
  QTemporaryDir lockDir;
  ScriptedPrompter p;
  auto r = StartTill({shop.dir(), lockDir.path().toStdString(), [](TDM&) { return true; }});
  db::SetSharedLockWait(old);
  EXPECT_EQ(r.kind, StartupResult::DatabaseError);
  EXPECT_FALSE(r.dm);
  EXPECT_TRUE(p.lastText().contains(QStringLiteral("数据库正在恢复，请稍后再试")))
      << p.lastText().toStdString();
}

namespace {

// The shop file's bytes and the folder's names, to show that a refused start
// wrote nothing.
struct FolderPicture {
  QByteArray db;
  QStringList names;
  bool operator==(const FolderPicture&) const = default;
};
FolderPicture Picture(const TempShop& shop) {
  return {shop.readFile("dat.db"),
          QDir(shop.dir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)};
}

}  // namespace

// A file without a table the system needs (here "seller") is refused before
// the upgrade or anything else writes to it, in words that say so, whether
// its upgrade marker is set or not.
TEST(TillOpen, AFileWithoutATableItNeedsIsRefusedBeforeAnyWrite) {
  for (const bool marked : {true, false}) {
    SCOPED_TRACE(marked ? "upgrade marker set" : "upgrade marker not set");
    TempShop shop;
    {
      auto c = shop.openConnection();
      c->execScript("DROP TABLE seller");
      if (!marked) c->execScript("UPDATE shop_info SET checkdate = NULL");
    }
    const FolderPicture before = Picture(shop);
    QTemporaryDir lockDir;
    ScriptedPrompter p;
    bool loginShown = false;
    auto r = StartTill({shop.dir(), lockDir.path().toStdString(), [&](TDM&) { return loginShown = true; }});
    EXPECT_EQ(r.kind, StartupResult::DatabaseError);
    EXPECT_FALSE(loginShown);
    const QString text = p.lastText();
    EXPECT_TRUE(text.contains(QStringLiteral("缺少本系统的数据表"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("数据库操作失败"))) << text.toStdString();
    EXPECT_EQ(p.count(), 1);
    FolderPicture after = Picture(shop);
    // The shared lock's file may be made by the open; nothing else.
    after.names.removeAll("dat.db.lock");
    FolderPicture was = before;
    was.names.removeAll("dat.db.lock");
    EXPECT_EQ(after, was);
    EXPECT_FALSE(QFile::exists(shop.file("dat.db-journal")));
  }
}

// A program folder the till cannot write: a start that would fail at the
// first sale says so, in those words, and writes nothing. Root writes a
// read-only folder all the same (and the till rightly starts there), so the
// case runs only for an ordinary account; the words are checked for every
// account in the core tests.
TEST(TillOpen, AFolderThatCannotBeWrittenSaysSoAndWritesNothing) {
  if (::geteuid() == 0) GTEST_SKIP() << "root can write a read-only folder";
  struct Case {
    const char* name;
    QString path;  // made read-only
    mode_t mode;
    QString words;
  };
  TempShop shop;
  const Case cases[] = {
      {"the program folder", QDir(shop.dir()).absolutePath(), 0555, QStringLiteral("不能写入")},
      {"the shop file", shop.file("dat.db"), 0400, QStringLiteral("不能写入")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray path = QFile::encodeName(c.path);
    struct stat st {};
    ASSERT_EQ(::stat(path.constData(), &st), 0);
    ASSERT_EQ(::chmod(path.constData(), c.mode), 0);
    const FolderPicture before = Picture(shop);
    QTemporaryDir lockDir;
    ScriptedPrompter p;
    auto r = StartTill({shop.dir(), lockDir.path().toStdString(), [](TDM&) { return true; }});
    ::chmod(path.constData(), st.st_mode & 07777);
    EXPECT_EQ(r.kind, StartupResult::DatabaseError);
    const QString text = p.lastText();
    EXPECT_TRUE(text.contains(c.words)) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("无法打开"))) << text.toStdString();
    EXPECT_EQ(Picture(shop), before);
  }
}

// The till's start clears what a crash left of held sales without a word,
// and keeps a file named like held lines that is not held lines.
TEST(TillOpen, TheStartClearsAHeldSalesLitterAndKeepsAFileThatIsNotHeldLines) {
  const QDateTime now(QDate(2026, 3, 2), QTime(12, 0));
  shop::test::FixedClock clock(now);
  for (const bool unreadable : {false, true}) {
    SCOPED_TRACE(unreadable ? "a file that does not read" : "a file that reads");
    TempShop shop;
    shop.writeFile("60302110001.txt", unreadable ? "x" : QByteArray::fromStdString(HeldLinesBytes({}, {})));
    shop.writeFile(".hlist.xml.0a1b2c3d.tmp", "<hlist>");
    for (const char* name : {"60302110001.txt", ".hlist.xml.0a1b2c3d.tmp"}) {
      QFile f(shop.file(name));
      ASSERT_TRUE(f.open(QIODevice::ReadWrite));
      ASSERT_TRUE(f.setFileTime(now.addSecs(-3600), QFileDevice::FileModificationTime));
    }
    QTemporaryDir lockDir;
    ScriptedPrompter p;
    bool loginShown = false;
    auto r = StartTill({shop.dir(), lockDir.path().toStdString(), [&](TDM&) { return loginShown = true; }});
    EXPECT_TRUE(loginShown);
    EXPECT_EQ(QFile::exists(shop.file("60302110001.txt")), unreadable);
    if (unreadable) {
      EXPECT_EQ(shop.readFile("60302110001.txt"), "x");
    }
    EXPECT_FALSE(QFile::exists(shop.file(".hlist.xml.0a1b2c3d.tmp")));
    EXPECT_EQ(p.count(), 0);
  }
}

// An empty dat.db is named as such and keeps its bytes: nothing puts it in
// the log before it is refused.
TEST(TillOpen, AnEmptyShopFileIsRefusedInItsWordsAndStaysEmpty) {
  TempShop shop;
  shop.writeFile("dat.db", {});
  QTemporaryDir lockDir;
  ScriptedPrompter p;
  auto r = StartTill({shop.dir(), lockDir.path().toStdString(), [](TDM&) { return true; }});
  EXPECT_EQ(r.kind, StartupResult::DatabaseError);
  EXPECT_TRUE(p.lastText().contains(QStringLiteral("不是本系统的数据库文件（空文件）")))
      << p.lastText().toStdString();
  EXPECT_TRUE(p.lastText().contains(QStringLiteral("数据库文件未作任何改动"))) << p.lastText().toStdString();
  EXPECT_EQ(shop.readFile("dat.db"), QByteArray());
  EXPECT_FALSE(QFile::exists(shop.file("dat.db-wal")));
}

// A backup copied over dat.db by hand after a crash opens as that backup:
// the crashed session's log is set aside, and the owner is told so before
// the login.
TEST(TillOpen, AHandRestoredBackupOpensAsItIsAndTheOwnerHearsOfTheLogSetAside) {
  TempShop shop;
  const std::string backup = shop.file("数据库备份.nBAK").toStdString();
  {
    const auto c = db::OpenShopDatabase(shop.dbPath());
    c->exec("INSERT INTO goodschange (remark) VALUES ('备份前')");
    ASSERT_EQ(db::CopyDatabase(*c, backup), "");
  }
  ::shop::test::CrashAfterCommits(shop.dbPath(), {.commits = 6});
  std::filesystem::copy_file(backup, shop.dbPath(), std::filesystem::copy_options::overwrite_existing);
  QTemporaryDir lockDir;
  ScriptedPrompter p;
  QString shownBeforeLogin;
  int crashedRows = -1;
  auto r = StartTill({shop.dir(), lockDir.path().toStdString(), [&](TDM& dm) {
                        shownBeforeLogin = p.lastText();
                        dm.state().IsLoggedIn = true;
                        crashedRows = std::stoi(
                            dm.conn().scalarText("SELECT count(*) FROM goodschange WHERE remark = '崩溃前'"));
                        return true;
                      }});
  EXPECT_EQ(r.kind, StartupResult::LoggedIn);
  EXPECT_EQ(p.count(ui::BoxKind::Warning), 1);
  EXPECT_TRUE(shownBeforeLogin.contains(QStringLiteral("dat.db-wal."))) << shownBeforeLogin.toStdString();
  EXPECT_TRUE(shownBeforeLogin.contains(QStringLiteral("例如从备份复制过来的")))
      << shownBeforeLogin.toStdString();
  EXPECT_EQ(crashedRows, 0);
  EXPECT_EQ(::shop::test::IntegrityCheck(shop.dbPath()), "ok");
}
