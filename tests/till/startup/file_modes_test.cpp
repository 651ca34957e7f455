// Every file the programs write holds members' data or the means to read it:
// each kind is its owner's only, after a fresh shop, a backup, a restore, a
// hold, a receipt, a settings file and a log line, and so are their folders.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cashier/held/held_orders.h"
#include "cashier/shared/tdm.h"
#include "common/core/clock.h"
#include "common/core/db/backup.h"
#include "common/core/db/connection.h"
#include "common/core/db/schema.h"
#include "common/core/logging.h"
#include "common/core/owner_only.h"
#include "common/core/text/inifile.h"
#include "common/core/text/textfile.h"
#include "tests/support/core/older_install.h"

using namespace shop;
namespace fs = std::filesystem;

namespace {

// The umask the test runs under, put back afterwards.
class Umask {
 public:
  explicit Umask(mode_t m) : old_(::umask(m)) {}
  ~Umask() { ::umask(old_); }

 private:
  mode_t old_;
};

mode_t ModeOf(const QString& path) {
  struct stat st {};
  return ::lstat(path.toLocal8Bit().constData(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

// What a shop's life writes into its folder, the way the programs write it.
// Folders are made by the caller's umask; every file's mode is the code's own.
void RunAShop(const QString& folder) {
  const std::string db = (folder + "/dat.db").toStdString();
  db::CreateInstalledDatabase(db);
  // The back office's backup into its folder beside the shop file.
  const QString backups = folder + QStringLiteral("/数据库备份");
  ASSERT_TRUE(QDir().mkpath(backups));
  const std::string copy = (backups + "/2026-03-02.nBAK").toStdString();
  {
    auto conn = db::OpenShopDatabase(db);
    conn->exec("UPDATE shop_info SET shop_name = 'x'");
    ASSERT_EQ(db::CopyDatabase(*conn, copy), "");
  }
  // A restore from it, keeping the replaced file as dat.dbbak.
  ASSERT_EQ(db::ReplaceDatabaseVerified(copy, db, db::DatabaseKey(),
                                        {.keepOldAs = (folder + "/dat.dbbak").toStdString()}),
            "");
  // A hold, a receipt, the till's settings.
  till::SaleLine line;
  line.barcode = "A";
  line.name = "商品";
  const QDateTime at(QDate(2026, 3, 2), QTime(12, 0));
  ASSERT_TRUE(till::HoldSale(folder + "/", {}, {line}, {}, at).ok);
  ASSERT_TRUE(WriteRawFile((folder + "/output.txt").toStdString(), "receipt\r\n"));
  IniFile ini((folder + "/Tallowin.ini").toStdString());
  ini.WriteString("cash", "printer", "x");
  ASSERT_TRUE(ini.Save());
  // A log line into the program's log folder.
  ASSERT_TRUE(InstallLogHandler("Tallowin", folder + "/logs"));
  qCWarning(lcTill) << "a card number 8001";
  RemoveLogHandler();
}

std::vector<QString> Everything(const QString& folder) {
  std::vector<QString> out;
  for (QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
       it.hasNext();)
    out.push_back(it.next());
  return out;
}

}  // namespace

TEST(FileModes, UnderTheProgramsOwnStartEveryFileAndFolderIsTheOwnersOnly) {
  QTemporaryDir dir;
  std::vector<QString> all;
  {
    const Umask permissive(022);
    KeepNewFilesPrivate();  // what both programs and the tools do first
    RunAShop(dir.path());
    all = Everything(dir.path());
  }
  // Each kind is there to be looked at.
  for (const char* name : {"/dat.db", "/dat.db.lock", "/dat.dbbak", "/hlist.xml", "/output.txt",
                           "/Tallowin.ini", "/logs", "/数据库备份", "/数据库备份/2026-03-02.nBAK"})
    EXPECT_TRUE(QFileInfo::exists(dir.path() + QString::fromUtf8(name))) << name;
  EXPECT_GE(all.size(), 11u);
  for (const QString& p : all)
    EXPECT_EQ(ModeOf(p) & 077, 0u) << p.toStdString() << " " << std::oct << ModeOf(p);
}

// Where the umask is not ours (a library, a test, a tool started by hand),
// the files we make still come out for their owner only.
TEST(FileModes, FilesComeOutTheOwnersOnlyWhateverTheUmask) {
  QTemporaryDir dir;
  {
    const Umask permissive(022);
    RunAShop(dir.path());
  }
  for (const QString& p : Everything(dir.path())) {
    if (QFileInfo(p).isDir() && !p.endsWith("/logs")) continue;  // made by mkpath, under the umask
    EXPECT_EQ(ModeOf(p) & 077, 0u) << p.toStdString() << " " << std::oct << ModeOf(p);
  }
}

TEST(FileModes, AShopFileAnOlderInstallLeftReadableIsMadeTheOwnersOnly) {
  QTemporaryDir dir;
  const QString db = dir.path() + "/dat.db";
  db::CreateInstalledDatabase(db.toStdString());
  ASSERT_EQ(::chmod(db.toLocal8Bit().constData(), 0644), 0);
  (void)db::OpenShopDatabase(db.toStdString());
  EXPECT_EQ(ModeOf(db), 0600u);
  EXPECT_EQ(ModeOf(db + ".lock") & 077, 0u);
}

// One start of the till closes what an older install left open: every shop
// copy in 数据库备份 and the folder itself, and the files the programs write.
// Files that are not theirs, and what a link points at, stay as they are.
TEST(FileModes, OneStartOfTheTillMakesAnOlderInstallTheOwnersOnly) {
  shop::test::OlderInstall old;
  old.make("notes.txt", 0644);
  old.make("6030212000.txt", 0644);  // not a held sale's name
  QTemporaryDir elsewhere;
  const QString target = elsewhere.path() + "/outside.nBAK";
  {
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  ASSERT_EQ(::chmod(target.toLocal8Bit().constData(), 0644), 0);
  ASSERT_TRUE(QFile::link(target, old.folder() + "数据库备份/link.nBAK"));

  till::TDM::OpenError err;
  ASSERT_TRUE(till::TDM::Create(old.folder(), &err));
  old.expectOwnersOnly();
  EXPECT_EQ(ModeOf(old.folder() + "notes.txt"), 0644u);
  EXPECT_EQ(ModeOf(old.folder() + "6030212000.txt"), 0644u);
  EXPECT_EQ(ModeOf(target), 0644u);
}

// Each of the programs' paths once, and nothing else of the folder.
TEST(FileModes, TheSweepNamesEachPathOnce) {
  shop::test::OlderInstall old;
  old.make("notes.txt", 0644);
  std::vector<std::string> paths = ShopFolderPrivatePaths(old.folder().toStdString());
  std::vector<std::string> want;
  for (const char* name : shop::test::OlderInstall::kOurs) want.push_back(old.folder().toStdString() + name);
  if (QFileInfo::exists(old.folder() + "dat.db.lock"))
    want.push_back(old.folder().toStdString() + "dat.db.lock");
  std::sort(paths.begin(), paths.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(paths, want);
}
