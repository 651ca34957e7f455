/*
 * Builds, in a temporary folder, a program folder with loose permissions: an installed dat.db
 * forced to 0644, a backup folder tree at 0755 holding backup files at 0644 or 0664, and loose
 * program files at 0644. The constructor does all the setup. A test then runs the code under test
 * on folder() and calls expectOwnersOnly(), which checks each path of kOurs with lstat. kOurs
 * lists the same paths the constructor makes, so a new make() call without a matching entry leaves
 * that path unchecked.
 */
#pragma once
// A program folder as an older install left it: every file 0644, the backup
// folder 0755 with whole shop files in it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/core/db/schema.h"

namespace shop::test {

struct OlderInstall {
  // The temporary folder is removed together with the struct, so every path lives only as long as
  // the test's OlderInstall.
  QTemporaryDir dir;
  // Ends with a separator so names can be appended directly; make and modeOf rely on that.
  QString folder() const { return dir.path() + "/"; }
  // Creates a folder (parents included, via mkpath) or a one-byte file, then sets the exact mode
  // with chmod, which the umask cannot narrow. An ASSERT failure returns from make only, and the
  // constructor goes on with the next path.
  void make(const QString& name, mode_t mode, bool isFolder = false) const {
    const QString p = folder() + name;
    if (isFolder) {
      ASSERT_TRUE(QDir().mkpath(p));
    } else {
      QFile f(p);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("x");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(p).constData(), mode), 0);
  }
  OlderInstall() {
    // The chmod below forces 0644 on the database, whatever mode creation left, so the owner-only
    // check has something to change.
    db::CreateInstalledDatabase((folder() + "dat.db").toStdString());
    EXPECT_EQ(::chmod(QFile::encodeName(folder() + "dat.db").constData(), 0644), 0);
    // QFile does not create missing folders, so each folder must be made before the files inside
    // it.
    make(QStringLiteral("数据库备份"), 0755, true);
    make(QStringLiteral("数据库备份/2025-01-06.nBAK"), 0644);
    make(QStringLiteral("数据库备份/2025-02-03.sBAK"), 0664);
    make(QStringLiteral("数据库备份/旧的"), 0755, true);
    make(QStringLiteral("数据库备份/旧的/2024-12-30.nBAK"), 0644);
    for (const char* name : {"Tallowin.ini", "output.txt", "hlist.xml", "60302120005.txt", "dxinfo.txt",
                             "dxinfo.txt.lock", "dat.dbbak", "小票自定义.txt", "打印模板.txt", "日统计.txt",
                             "生日短信.txt", "qrcode.bmp", "zsqrcode.jpg"})
      make(QString::fromUtf8(name), 0644);
  }

  // What must come out the owner's only after one start.
  static constexpr const char* kOurs[] = {"dat.db",
                                          "数据库备份",
                                          "数据库备份/2025-01-06.nBAK",
                                          "数据库备份/2025-02-03.sBAK",
                                          "数据库备份/旧的",
                                          "数据库备份/旧的/2024-12-30.nBAK",
                                          "Tallowin.ini",
                                          "output.txt",
                                          "hlist.xml",
                                          "60302120005.txt",
                                          "dxinfo.txt",
                                          "dxinfo.txt.lock",
                                          "dat.dbbak",
                                          "小票自定义.txt",
                                          "打印模板.txt",
                                          "日统计.txt",
                                          "生日短信.txt",
                                          "qrcode.bmp",
                                          "zsqrcode.jpg"};

  // Masks to the permission bits plus setuid, setgid and sticky. A path lstat cannot find yields
  // 07777, which matches neither 0700 nor 0600, so a missing path fails the check; a symlink
  // reports its own mode.
  mode_t modeOf(const char* name) const {
    struct stat st {};
    return ::lstat(QFile::encodeName(folder() + QString::fromUtf8(name)).constData(), &st) == 0
               ? st.st_mode & 07777
               : 07777;
  }
  // Every name of kOurs is its owner's only, files 0600 and folders 0700.
  void expectOwnersOnly() const {
    for (const char* name : kOurs) {
      // Folder or file is decided by what is on disk now, not by how make() created it.
      const bool folderName = QFileInfo(folder() + QString::fromUtf8(name)).isDir();
      // On failure the mode is printed in octal, e.g. 644 for a file left unchanged.
      EXPECT_EQ(modeOf(name), folderName ? 0700u : 0600u) << name << " " << std::oct << modeOf(name);
    }
  }
};

}  // namespace shop::test
