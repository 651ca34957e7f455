/*
 * Decides whether the write-ahead log beside a shop file belongs to that file, and sets a foreign
 * log aside. CheckLogBeside copies the file and checks the copy alone. It then reads the log's
 * committed frames, gathers facts about them, and checks file plus log on a second copy. JudgeLog
 * turns those facts into a verdict, and when the log is the file's own, the played pair takes the
 * first copy's name. SetLogAside renames a refused log and its index, and NotOwnReason words the
 * refusal.
 */
#include "common/core/db/own_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>
#include <vector>

#include "common/core/db/connection.h"
#include "common/core/db/derived_keys.h"
#include "common/core/db/scratch_folder.h"
#include "common/core/db/wal_frames.h"
#include "common/core/file_sync.h"
#include "common/core/logging.h"

namespace shop::db {
namespace fs = std::filesystem;
using Verdict = LogJudgement::Verdict;

// The order matters: bytes of another file, or a pair that comes out damaged, refuse the log
// before anything about the file alone is weighed. For example, a file Damaged alone with a Sound
// pair is Own. A Sound file that is in rollback mode is Older.
LogJudgement JudgeLog(const LogFacts& f) {
  if (!f.replays) return {Verdict::NothingToPlay, LogRefusal::None};
  if (f.otherFileBytes) return {Verdict::NotOwn, LogRefusal::OtherFile};
  if (f.pair != ShopFileState::Sound) return {Verdict::NotOwn, LogRefusal::Damages};
  // An empty file beside a replaying log is refused as Older.
  if (f.alone == ShopFileState::Empty) return {Verdict::NotOwn, LogRefusal::Older};
  if (f.alone != ShopFileState::Sound) return {Verdict::Own, LogRefusal::None};
  if (f.fileIsOneFile || f.fileChangedAfter) return {Verdict::NotOwn, LogRefusal::Older};
  return {Verdict::Own, LogRefusal::None};
}

namespace {

constexpr int kSaltBytes = 16;  // SQLCipher's salt: the plain start of page 1

// The last change of a file's bytes or name: ctime, which a copy cannot carry
// over; mtime too, for file systems (FAT) that keep a creation time there.
std::optional<std::chrono::nanoseconds> LastChange(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  const auto ns = [](const timespec& t) {
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
  };
  // Takes the later of ctime and mtime.
  return std::max(ns(st.st_ctim), ns(st.st_mtim));
}

// Loops until n bytes are in, retrying on EINTR. An error, or end of file before n bytes, gives an
// empty vector, so callers see every short read as empty.
std::vector<unsigned char> ReadBytes(int fd, int64_t n, int64_t offset) {
  std::vector<unsigned char> buf(static_cast<size_t>(n));
  int64_t done = 0;
  while (done < n) {
    const ssize_t r = ::pread(fd, buf.data() + done, static_cast<size_t>(n - done), offset + done);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return {};
    done += r;
  }
  return buf;
}

class ReadFile {
 public:
  // A failed open keeps fd_ negative, and each read then returns empty.
  explicit ReadFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~ReadFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  ReadFile(const ReadFile&) = delete;
  ReadFile& operator=(const ReadFile&) = delete;
  std::vector<unsigned char> read(int64_t n, int64_t offset) const {
    return fd_ < 0 ? std::vector<unsigned char>() : ReadBytes(fd_, n, offset);
  }

 private:
  int fd_;
};

// Page 1 in the log carries the cipher salt of the file it was written for.
bool LogsPageOneOfAnotherFile(const std::string& log, const LogFrames& frames, const std::string& file) {
  const std::vector<unsigned char> salt = ReadFile(file).read(kSaltBytes, 0);
  // An unreadable file, or one shorter than the salt, gives no evidence of another file.
  if (salt.empty()) return false;
  return AnyCommittedPage(log, frames, [&](const LogFrame& f, const unsigned char* page) {
    return f.page == 1 && std::memcmp(page, salt.data(), kSaltBytes) != 0;
  });
}

// A page of the file exactly as one of the log's frames wrote it.
bool HoldsAPageOfTheLog(const std::string& log, const LogFrames& frames, const std::string& file) {
  const ReadFile in(file);
  // Caches pages by number, so each page of the file is read once however many frames write it.
  std::map<uint32_t, std::vector<unsigned char>> pages;
  return AnyCommittedPage(log, frames, [&](const LogFrame& f, const unsigned char* page) {
    auto it = pages.find(f.page);
    if (it == pages.end())
      it = pages.emplace(f.page, in.read(frames.pageSize, int64_t{f.page - 1} * frames.pageSize)).first;
    // A page past the end of the file reads short, so its size differs and it never matches.
    return it->second.size() == frames.pageSize && std::memcmp(it->second.data(), page, frames.pageSize) == 0;
  });
}

void RemoveCopy(const std::string& path) {
  std::error_code ec;
  // Clears the copy's journal, log and index as well, so leftovers of an earlier look are never
  // played into this one.
  for (const std::string& p : {path, path + "-journal", LogPathFor(path), LogIndexPathFor(path)})
    fs::remove(p, ec);
}

std::string CopyFailure(const std::string& from, const std::string& to) {
  std::error_code ec;
  const fs::space_info space = fs::space(fs::path(to).parent_path(), ec);
  const auto size = fs::file_size(from, ec);
  // Reports a lack of space only when both the free space and the size could be read and the file
  // does not fit.
  if (!ec && space.available < size) return "磁盘空间不足";
  return "无法复制文件";
}

// Opens the copies with a key already derived for the file they copy.
void UseDerivedKeyOf(const std::string& original, const std::string& key, const std::string& copy) {
  // Registers nothing when no raw key exists for the original.
  if (auto derived = DerivedKeyFor(original, key)) RegisterDerivedKey(copy, key, *derived);
}

}  // namespace

LogCheck CheckLogBeside(const std::string& mainPath, const std::string& key, const std::string& copy) {
  LogCheck out;
  const std::string log = LogPathFor(mainPath);
  const LogFrames frames = ReadLogFrames(log);
  RemoveCopy(copy);
  if (!CopyForCheck(mainPath, copy)) {
    out.failed = CopyFailure(mainPath, copy);
    return out;
  }
  UseDerivedKeyOf(mainPath, key, copy);
  // Before the log is near it: the look writes nothing into the copy.
  out.alone = CheckShopFile(copy, key);
  LogFacts& f = out.facts;
  f.alone = out.alone.state;
  // A log of another format version counts as replaying, so it is judged as another file's instead
  // of being ignored.
  f.replays = frames.kind == LogFrames::Kind::OtherVersion || frames.replays();
  if (!f.replays) {
    out.judgement = JudgeLog(f);
    return out;
  }
  // Any one of three things marks the log as another file's: a different format version, a page
  // size unlike the file's (for example 4096 against 1024), or a page 1 whose salt differs.
  f.otherFileBytes =
      frames.kind == LogFrames::Kind::OtherVersion ||
      (out.alone.pageSize > 0 && static_cast<uint32_t>(out.alone.pageSize) != frames.pageSize) ||
      LogsPageOneOfAnotherFile(log, frames, copy);
  // The file opened sound but was not in write-ahead mode, so it was last used without a log.
  f.fileIsOneFile = out.alone.pageSize > 0 && !out.alone.inWriteAheadLog;
  const auto fileChanged = LastChange(mainPath), logChanged = LastChange(log);
  // Needs both times. A file copied in after the log was written has the later ctime, and none of
  // its pages equals a log frame.
  f.fileChangedAfter =
      fileChanged && logChanged && *fileChanged > *logChanged && !HoldsAPageOfTheLog(log, frames, copy);
  if (!f.otherFileBytes) {
    // The pair on a copy of its own, so that the file alone stays at hand.
    const std::string pair = copy + ".pair";
    RemoveCopy(pair);
    // The log copy is named after the pair, so SQLite finds it as the pair's own and plays it.
    if (!CopyForCheck(mainPath, pair) || !CopyForCheck(log, LogPathFor(pair))) {
      out.failed = CopyFailure(mainPath, pair);
      RemoveCopy(pair);
      return out;
    }
    UseDerivedKeyOf(mainPath, key, pair);
    // SQLite plays the log as it reads; the look's close folds it in.
    const ShopFileCheck played = CheckShopFile(pair, key);
    f.pair = played.state;
    if (!played.sound())
      qCInfo(lcBackup).noquote() << "the log beside" << QString::fromStdString(mainPath)
                                 << "played onto it:" << QString::fromStdString(played.detail).left(300);
    out.judgement = JudgeLog(f);
    qCInfo(lcBackup).noquote() << "the log beside" << QString::fromStdString(mainPath) << ":"
                               << frames.committed.size() << "frames; file alone" << static_cast<int>(f.alone)
                               << (f.fileIsOneFile ? "in the rollback journal" : "in the log")
                               << (f.fileChangedAfter ? "changed after it" : "not changed after it")
                               << "; pair" << static_cast<int>(f.pair)
                               << "; its own:" << (out.judgement.verdict == Verdict::Own);
    std::error_code ec;
    // When the log is the file's own, the pair, with the log folded in by the check's close,
    // replaces the copy. If that rename fails, the verdict falls back to its default and the
    // failure text is set.
    if (out.judgement.verdict == Verdict::Own) {
      RemoveCopy(copy);
      fs::rename(pair, copy, ec);
      if (ec) {
        out.failed = "无法复制文件";
        out.judgement = {};
      }
    }
    // Removes the pair either way; after a successful rename only its leftovers remain to remove.
    RemoveCopy(pair);
    return out;
  }
  out.judgement = JudgeLog(f);
  return out;
}

std::optional<SetAsideNames> SetLogAside(const std::string& mainPath, const QDateTime& now) {
  const std::string stamp = now.toString(QStringLiteral("yyyy-MM-dd-HHmmss")).toStdString();
  const std::string log = LogPathFor(mainPath), index = LogIndexPathFor(mainPath);
  // One name for both, free for both.
  std::string suffix = "." + stamp;
  std::error_code ec;
  // If ".<stamp>" is taken for either file, the loop tries "-2", "-3" and so on until the name is
  // free for both.
  for (int n = 2; fs::exists(log + suffix, ec) || fs::exists(index + suffix, ec); ++n)
    suffix = "." + stamp + "-" + std::to_string(n);
  SetAsideNames names;
  // A log that cannot be renamed gives nullopt, and nothing has moved.
  fs::rename(log, log + suffix, ec);
  if (ec) {
    qCWarning(lcDb).noquote() << "cannot set the log aside:" << QString::fromStdString(log) << ":"
                              << QString::fromStdString(ec.message());
    return std::nullopt;
  }
  names.log = fs::path(log + suffix).filename().string();
  // A failed rename of the index is only logged, and names.index stays empty.
  if (fs::exists(index, ec)) {
    fs::rename(index, index + suffix, ec);
    // SQLite makes a fresh index; one left is emptied at the first open.
    if (ec)
      qCWarning(lcDb).noquote() << "cannot set the log's index aside:" << QString::fromStdString(index);
    else
      names.index = fs::path(index + suffix).filename().string();
  }
  // Syncs the folder so the renames survive a power loss.
  if (!SyncParentFolder(log))
    qCWarning(lcDb).noquote() << "cannot force the folder of" << QString::fromStdString(log) << "to disk";
  qCWarning(lcDb).noquote() << "set aside as not the file's own:" << QString::fromStdString(log) << "->"
                            << QString::fromStdString(names.log);
  return names;
}

std::string NotOwnReason(LogRefusal why, bool ofBackup) {
  switch (why) {
    case LogRefusal::OtherFile:
      return ofBackup ? "它不是这个备份文件的日志" : "它是另一个数据库文件的日志";
    case LogRefusal::Older:
      return ofBackup ? "它比备份文件旧" : "dat.db 是在它之后换上的文件，例如从备份复制过来的";
    case LogRefusal::Damages:
      return ofBackup ? "并入后备份会损坏" : "并入后数据库文件会损坏";
    // LogRefusal::None has no reason text and gives an empty string.
    case LogRefusal::None:
      break;
  }
  return {};
}

}  // namespace shop::db
