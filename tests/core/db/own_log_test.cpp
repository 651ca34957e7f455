// The log beside a shop file: its frames read as SQLite plays them, and the
// rule that says whether it is the file's own.
#include "common/core/db/own_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "common/core/db/connection.h"
#include "common/core/db/wal_frames.h"
#include "tests/support/core/temp_shop.h"

using namespace shop::db;
using shop::test::TempShop;
namespace fs = std::filesystem;

namespace {

// The frames SQLite itself finds in the log beside path (the pair is a copy,
// so the checkpoint that counts them changes nothing of the test's).
int FramesSqlitePlays(const std::string& path) {
  // Opens the copy with the shop key. A passive checkpoint returns one row, and its second column,
  // read here, is the number of frames in the log, so the count is SQLite's own reading of the
  // spoiled log.
  Connection c(path, DatabaseKey());
  auto st = c.prepare("PRAGMA wal_checkpoint(PASSIVE)");
  EXPECT_TRUE(st.step());
  return static_cast<int>(st.getInt(1));
}

// Overwrites one byte in place; opening for reading and writing together keeps the rest of the
// file, where output alone would truncate it.
void Poke(const std::string& path, int64_t offset, unsigned char byte) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(offset);
  f.put(static_cast<char>(byte));
}

}  // namespace

TEST(LogFrames, AreTheFramesSqlitePlaysUpToTheLastCommit) {
  struct Row {
    const char* name;
    // Each row spoils the probe's log in one way. It is handed the frames read before spoiling so
    // it can aim at the fourth frame's offsets.
    std::function<void(const std::string& log, const LogFrames& whole)> spoil;
  };
  const Row rows[] = {
      {"as a crash leaves it", [](const std::string&, const LogFrames&) {}},
      {"the last frame cut short",
       [](const std::string& log, const LogFrames&) { fs::resize_file(log, fs::file_size(log) - 100); }},
      {"a byte of the fourth frame's page changed",
       [](const std::string& log, const LogFrames& whole) {
         // A changed page byte breaks that frame's checksum, so SQLite plays only the commits
         // before it, and the reader must stop at the same place.
         Poke(log, whole.committed[3].dataOffset + 10, 0x55);
       }},
      {"the fourth frame of an earlier pass (another salt)",
       [](const std::string& log, const LogFrames& whole) {
         // In the SQLite log format a frame's 24-byte header sits just before its page, and its
         // salt starts 8 bytes into the header. Zeroing a salt byte makes the frame look left over
         // from an earlier pass.
         Poke(log, whole.committed[3].dataOffset - 24 + 8, 0);
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // A fresh shop for each row, so one row's spoiled log never reaches the next.
    TempShop shop;
    const std::string probe = shop.dir().toStdString() + "probe.db";
    {
      const auto c = OpenShopDatabase(shop.dbPath());
      // With automatic checkpoints off, every insert stays as frames in the log instead of being
      // folded into the file.
      c->execScript("PRAGMA wal_autocheckpoint=0");
      for (int i = 0; i < 6; ++i)
        c->exec("INSERT INTO goodschange (remark) VALUES (?)", std::string(300, 'x'));
      // Both copies are taken inside the writer's scope, while its frames are still in its log.
      fs::copy_file(shop.dbPath(), probe);
      fs::copy_file(LogPathFor(shop.dbPath()), LogPathFor(probe));
    }
    const LogFrames whole = ReadLogFrames(LogPathFor(probe));
    ASSERT_EQ(whole.kind, LogFrames::Kind::Frames);
    // The offsets the rows poke at assume 1024-byte pages.
    ASSERT_EQ(whole.pageSize, 1024u);
    ASSERT_GE(whole.committed.size(), 6u);
    r.spoil(LogPathFor(probe), whole);
    const LogFrames read = ReadLogFrames(LogPathFor(probe));
    // After spoiling, the reader's count of committed frames must equal what SQLite replays from
    // the same copy.
    EXPECT_EQ(static_cast<int>(read.committed.size()), FramesSqlitePlays(probe));
  }
}

TEST(LogFrames, LogsSqliteDoesNotPlay) {
  TempShop shop;
  const std::string log = LogPathFor(shop.dbPath());
  EXPECT_EQ(ReadLogFrames(log).kind, LogFrames::Kind::NoLog);
  // Creates the log with no bytes; an empty log is read the same as no log.
  std::ofstream(log).close();
  EXPECT_EQ(ReadLogFrames(log).kind, LogFrames::Kind::NoLog) << "an emptied log";
  {
    std::ofstream out(log, std::ios::binary);
    out << std::string(4096, '\x5a');
  }
  // 4096 bytes of one repeated value carry no log header, so the file is Unusable and nothing
  // would replay from it.
  EXPECT_EQ(ReadLogFrames(log).kind, LogFrames::Kind::Unusable);
  EXPECT_FALSE(ReadLogFrames(log).replays());
  {
    // A log's magic with another format version: SQLite refuses the file.
    std::ofstream out(log, std::ios::binary);
    const unsigned char head[12] = {0x37, 0x7f, 0x06, 0x82, 0x00, 0x2d, 0xe2, 0x19, 0, 0, 0x04, 0};
    out.write(reinterpret_cast<const char*>(head), 12);
    out << std::string(2000, '\0');
  }
  // These 12 header bytes followed by zeros must be read as OtherVersion rather than Unusable.
  const LogFrames other = ReadLogFrames(log);
  EXPECT_EQ(other.kind, LogFrames::Kind::OtherVersion);
}

TEST(LogJudgement, FollowsTheRuleInItsOrder) {
  using V = LogJudgement::Verdict;
  using S = ShopFileState;
  struct Row {
    const char* name;
    LogFacts facts;
    LogJudgement want;
  };
  // The baseline own log: it replays, and every other fact keeps its default.
  const LogFacts own{.replays = true};
  // Copies the baseline and applies one change, so each row states only how it differs from an own
  // log.
  const auto with = [&](auto change) {
    LogFacts f = own;
    change(f);
    return f;
  };
  const Row rows[] = {
      {"nothing to play, whatever else",
       with([](LogFacts& f) {
         // Nothing to replay is decided first, even beside a pair already damaged.
         f.replays = false;
         f.pair = S::Damaged;
       }),
       {V::NothingToPlay, LogRefusal::None}},
      {"the file's own log", own, {V::Own, LogRefusal::None}},
      {"another file's salt",
       with([](LogFacts& f) { f.otherFileBytes = true; }),
       {V::NotOwn, LogRefusal::OtherFile}},
      {"another file's salt beside a file that needs a log",
       with([](LogFacts& f) {
         // The other-file check comes before the crash-during-fold case, so even a file that needs
         // a log refuses a log of another salt.
         f.otherFileBytes = true;
         f.alone = S::Damaged;
       }),
       {V::NotOwn, LogRefusal::OtherFile}},
      {"played, it damages the file",
       with([](LogFacts& f) { f.pair = S::Damaged; }),
       {V::NotOwn, LogRefusal::Damages}},
      {"played, it damages a file damaged already",
       with([](LogFacts& f) {
         f.pair = S::Damaged;
         f.alone = S::Damaged;
       }),
       {V::NotOwn, LogRefusal::Damages}},
      {"beside an emptied file",
       with([](LogFacts& f) { f.alone = S::Empty; }),
       {V::NotOwn, LogRefusal::Older}},
      {"a file whole only with its log (a crash during a fold)",
       with([](LogFacts& f) {
         // Only this pair, a file damaged alone together with a file changed after the log, counts
         // as own; a changed file by itself means Older.
         f.alone = S::Damaged;
         f.fileChangedAfter = true;
       }),
       {V::Own, LogRefusal::None}},
      {"beside a file in the rollback journal (a backup)",
       with([](LogFacts& f) { f.fileIsOneFile = true; }),
       {V::NotOwn, LogRefusal::Older}},
      {"beside a file put there after the log",
       with([](LogFacts& f) { f.fileChangedAfter = true; }),
       {V::NotOwn, LogRefusal::Older}},
  };
  for (const Row& r : rows) EXPECT_EQ(JudgeLog(r.facts), r.want) << r.name;
}
