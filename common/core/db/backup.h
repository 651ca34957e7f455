#pragma once
// Consistent copies of the live database and verified replacement of it.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace shop::db {

class Connection;

// How a copy went (for the log, the tests and the benchmark).
struct CopyReport {
  bool writeAheadLog = false;  // the file ran in the log: writers waited only while the log was copied
  int64_t logBytes = 0;        // of the log, copied while writers were held
  int chunks = 0;              // reads of the file itself, with no writer held
  std::chrono::milliseconds writersHeld{0};  // from asking writers to wait until they could go on
};

// A copy of the live file is the file at one moment, as one file that opens
// with the key. For that moment the copy holds writers back (a write
// transaction of its own) only while it begins a read and copies the
// write-ahead log as it stands. Then, writers going on, it copies the file
// itself under that read: a checkpoint meanwhile writes into the file only
// pages the copied log holds too, so the log, played onto the copy, gives
// back that moment whatever the checkpoint did. Last the copy's log is folded
// into it and the copy put in the rollback journal. It never starts again, so
// beside any writer it takes about a plain copy of the file and the log. A
// file that is not in the log is copied under the read alone, which holds its
// writers back until the read ends (logged).
//
// Copies the database behind conn (not inside a transaction) to target with
// the build's key. The copy is written beside target and renamed over it only
// once it opens with the key and has been synced; an earlier file at target
// stays intact on failure. Returns an empty text on success, else a short
// message (the engine's text goes to the log).
[[nodiscard]] std::string CopyDatabase(Connection& conn, const std::string& target,
                                       CopyReport* report = nullptr);
// The same from a file path (opens its own connection with the key).
[[nodiscard]] std::string CopyDatabaseFile(const std::string& source, const std::string& target,
                                           const std::string& key);

// The one background copy of the live shop file, for work off the window's
// thread (the till's start-up and after-sale copies, the back office's
// backup, optimisation and initialisation, the cloud upload). It opens its
// own connection (holding the shared lock), copies as above, checks the copy
// by reading the shop tables, syncs it and only then renames it over target
// and syncs the folder. Cancelled or failed, it leaves no file under target's
// name other than the one that was there before, and nothing beside it.
// Returns an empty text on success, kShopCopyCancelled when it was stopped,
// else a short message (the reason goes to the log).
struct ShopCopyOptions {
  // Bytes done and in all, from the copying thread, after each chunk and
  // once more at the end; may be empty.
  std::function<void(int64_t done, int64_t total)> progress;
  // Set by another thread to stop the copy between chunks.
  const std::atomic<bool>* cancel = nullptr;
};
inline constexpr char kShopCopyCancelled[] = "已取消";
[[nodiscard]] std::string CopyShopFile(const std::string& dbPath, const std::string& target,
                                       const std::string& key, const ShopCopyOptions& options = {},
                                       CopyReport* report = nullptr);

// Is candidate a shop database? It must be a file that is not empty, open
// with the key, pass quick_check and hold the shop's base tables; a log
// beside it counts when it is the candidate's own (own_log.h). Empty text
// when it is, else what it is ("不是本系统的数据库文件（空文件）" ...). The look
// runs on copies in a private folder in workFolder (empty: beside the
// candidate where that folder takes files, else the temp folder): the
// candidate and its log are only read, so they may lie on a read-only medium.
[[nodiscard]] std::string VerifyDatabaseFile(const std::string& candidate, const std::string& key,
                                             const std::string& workFolder = {});

// Replaces dbPath by source. Everything happens on copies in a private
// folder beside dbPath; source and the log beside it are only read. The
// candidate is copied, with the log beside it when that is its own (a log
// that is older than it, another file's or one that would damage it is left
// out, and the notice says so), the log folded in, the copy put in the
// rollback journal and verified. Then the exclusive lock of dbPath is taken
// without waiting; the live file's own log is folded into it (a journal left
// by a crash is rolled back onto the old file, never onto the new one) and
// any other log beside it set aside under a dated name, so the old file is
// kept as it was, whole; every journal is removed; the copy is renamed into
// place and checked to be the verified copy. None is left beside dbPath. On
// any failure dbPath keeps its old content. Returns an empty text on
// success; "数据库文件正在使用" when the lock is held elsewhere; else the reason.
class DbFileLock;

struct ReplaceOptions {
  // Where the replaced file is kept ("dat.dbbak"); empty: it is not kept.
  // An older file of that name is replaced only once the new one has proved
  // itself.
  std::string keepOldAs;
  // The exclusive lock the caller already holds (a step that must keep the
  // file to itself from before the candidate exists); null: the replace takes
  // it itself, without waiting.
  const DbFileLock* heldLock = nullptr;
  // On success: what was left out or set aside, in words for the user (one
  // line each), or empty.
  std::string* notice = nullptr;
};

[[nodiscard]] std::string ReplaceDatabaseVerified(const std::string& source, const std::string& dbPath,
                                                  const std::string& key, const ReplaceOptions& options = {});

}  // namespace shop::db
