// Every copy and replace of the shop file and every atomic write forces the
// new file to disk before the rename and the folder after it. A power cut
// cannot be had here: the sync hook sees each call and what the files were
// at that moment.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/core/db/backup.h"
#include "common/core/db/connection.h"
#include "common/core/db/schema.h"
#include "common/core/file_sync.h"
#include "common/core/text/textfile.h"
#include "tests/support/core/temp_shop.h"

using namespace shop;
namespace fs = std::filesystem;

namespace {

QByteArray SyncedFileHash(const std::string& path) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) return "none";
  return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex().left(12);
}

struct SyncCall {
  SyncKind kind;
  std::string path;
  QByteArray target;  // the content hash of the file the operation makes, at the call
  bool pathExists;
};

// Records each call with the state of `target` at that moment; the real sync still runs.
class SyncCallRecorder {
 public:
  explicit SyncCallRecorder(std::string target) : target_(std::move(target)) {
    SetSyncHook([this](SyncKind k, const std::string& p) {
      calls.push_back({k, p, SyncedFileHash(target_), fs::exists(p)});
      return true;
    });
  }
  ~SyncCallRecorder() { SetSyncHook({}); }
  std::vector<SyncCall> calls;

  // The first call of that kind after `from` whose path satisfies `match`; -1 when none.
  int find(SyncKind k, const std::function<bool(const std::string&)>& match, int from = 0) const {
    for (size_t i = static_cast<size_t>(from); i < calls.size(); ++i)
      if (calls[i].kind == k && match(calls[i].path)) return static_cast<int>(i);
    return -1;
  }

 private:
  std::string target_;
};

bool Beside(const std::string& path, const std::string& target) {
  return path != target && fs::path(path).parent_path() == fs::path(target).parent_path();
}

// The checks every case shares: the new file was synced while it was not yet
// the target (the target still as before), and the target's folder after the
// rename, when the target was the new file.
void ExpectSyncedAroundTheRename(const SyncCallRecorder& r, const std::string& target,
                                 const QByteArray& before, const QByteArray& after) {
  const int file = r.find(SyncKind::File, [&](const std::string& p) { return Beside(p, target); });
  ASSERT_GE(file, 0) << "the new file was never synced";
  const int folder = r.find(
      SyncKind::Folder, [&](const std::string& p) { return fs::path(p) == fs::path(target).parent_path(); },
      file);
  ASSERT_GE(folder, 0) << "the folder was not synced after the new file";
  EXPECT_TRUE(r.calls[file].pathExists);
  EXPECT_EQ(r.calls[file].target, before) << "the target was replaced before its data was synced";
  EXPECT_EQ(r.calls[folder].target, after);
  EXPECT_FALSE(fs::exists(r.calls[file].path)) << "the temporary file is left behind";
}

}  // namespace

TEST(SyncCalls, ACopyOfTheShopFile) {
  test::TempShop shop;
  const std::string target = shop.file("copy.nBAK").toStdString();
  SyncCallRecorder r(target);
  ASSERT_EQ(db::CopyDatabase(shop.conn(), target), "");
  ExpectSyncedAroundTheRename(r, target, "none", SyncedFileHash(target));
}

TEST(SyncCalls, AReplaceOfTheShopFileAndTheOldFileKept) {
  test::TempShop shop;
  test::TempShop other;
  other.conn().exec("UPDATE shop_info SET shop_name = '备份'");
  const std::string source = other.dbPath();
  const std::string kept = shop.file("dat.dbbak").toStdString();
  const QByteArray old = SyncedFileHash(shop.dbPath());
  SyncCallRecorder r(shop.dbPath());
  ASSERT_EQ(db::ReplaceDatabaseVerified(source, shop.dbPath(), db::DatabaseKey(), {.keepOldAs = kept}), "");
  const QByteArray replaced = SyncedFileHash(shop.dbPath());
  EXPECT_NE(replaced, old);
  ExpectSyncedAroundTheRename(r, shop.dbPath(), old, replaced);
  // The old file's new name is made durable too, last.
  ASSERT_FALSE(r.calls.empty());
  EXPECT_EQ(r.calls.back().kind, SyncKind::Folder);
  EXPECT_EQ(fs::path(r.calls.back().path), fs::path(kept).parent_path());
  EXPECT_EQ(SyncedFileHash(kept), old);
}

TEST(SyncCalls, AnAtomicTextWrite) {
  QTemporaryDir dir;
  const std::string target = (dir.path() + "/Tallowin.ini").toStdString();
  ASSERT_TRUE(SaveFileAtomically(target, "[a]\r\nb=1\r\n"));
  const QByteArray before = SyncedFileHash(target);
  SyncCallRecorder r(target);
  ASSERT_TRUE(SaveFileAtomically(target, "[a]\r\nb=2\r\n"));
  ExpectSyncedAroundTheRename(r, target, before, SyncedFileHash(target));
}

TEST(SyncCalls, ANewShopFile) {
  QTemporaryDir dir;
  const std::string target = (dir.path() + "/dat.db").toStdString();
  SyncCallRecorder r(target);
  db::CreateInstalledDatabase(target);
  ExpectSyncedAroundTheRename(r, target, "none", SyncedFileHash(target));
}

TEST(SyncCalls, AFileThatCannotBeSyncedIsNotRenamedIntoPlace) {
  QTemporaryDir dir;
  const std::string target = (dir.path() + "/hlist.xml").toStdString();
  ASSERT_TRUE(SaveFileAtomically(target, "old"));
  SetSyncHook([](SyncKind k, const std::string&) { return k != SyncKind::File; });
  EXPECT_FALSE(SaveFileAtomically(target, "new"));
  SetSyncHook({});
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(target, &bytes));
  EXPECT_EQ(bytes, "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path().toStdString()), fs::directory_iterator{}), 1);
}
