#pragma once
// Consistent copies of the live database and verified replacement of it.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace shop::db {

class Connection;

struct CopyOptions {
  // Pages per step; 0 lets the copy size its steps to about stepTarget each.
  int stepPages = 0;
  std::chrono::milliseconds stepTarget{20};
  // Between steps the read lock is let go, so a writer gets its turn.
  std::chrono::milliseconds pause{5};
  // A write by another connection starts SQLite's copy again; after this many
  // restarts the copy falls back to the chunked file copy.
  int maxRestarts = 2;
};

// How a copy went (for the log, the tests and the benchmark).
struct CopyReport {
  int steps = 0;
  int restarts = 0;
  bool chunkedFileCopy = false;  // fell back to copying the file's bytes in chunks
  int closingPasses = 0;         // of the chunked copy: passes under one read lock
  std::chrono::milliseconds longestLockHeld{0};
};

// Copies the database behind conn to target (same key). The copy goes in
// short steps through SQLite's backup API, letting writers in between steps;
// writes through conn itself are carried into the copy, a write by another
// connection restarts it. When restarts keep coming it falls back to copying
// the file's bytes in chunks, each under a short read lock, and then, under
// one read lock, takes again only the blocks that changed meanwhile, so the
// copy is the file as it was at that moment, never torn; it logs that it did. The copy is written beside
// target and renamed over it only when it opens and passes quick_check; an
// earlier file at target stays intact on failure. Returns an empty text on
// success, else a short message (the engine's text goes to the log).
[[nodiscard]] std::string CopyDatabase(Connection& conn, const std::string& target, const CopyOptions& options = {},
                         CopyReport* report = nullptr);
// The same from a file path (opens its own connection with the key).
[[nodiscard]] std::string CopyDatabaseFile(const std::string& source, const std::string& target, const std::string& key);

// The one background copy of the live shop file, for work off the window's
// thread (the till's start-up and after-sale copies, the back office's
// backup, optimisation and initialisation, the cloud upload). It opens its
// own connection (holding the shared lock), copies the file's bytes in short
// read-locked chunks with a closing pass, so writers keep their turn (no
// chunk holds the file longer than a few tens of milliseconds), checks the
// copy by opening it with the key and reading the shop tables, syncs it and
// only then renames it over target and syncs the folder. Cancelled or
// failed, it leaves no file under target's name other than the one that was
// there before, and nothing beside it. Returns an empty text on success,
// kShopCopyCancelled when it was stopped, else a short message (the reason
// goes to the log).
struct ShopCopyOptions {
  // Bytes done and in all, from the copying thread, after each chunk (no
  // lock held) and once more at the end; may be empty.
  std::function<void(int64_t done, int64_t total)> progress;
  // Set by another thread to stop the copy between chunks.
  const std::atomic<bool>* cancel = nullptr;
};
inline constexpr char kShopCopyCancelled[] = "已取消";
[[nodiscard]] std::string CopyShopFile(const std::string& dbPath, const std::string& target, const std::string& key,
                                       const ShopCopyOptions& options = {}, CopyReport* report = nullptr);

// Is candidate a shop database? It must be a file that is not empty, open
// with the key, pass quick_check and hold the shop's base tables. Empty text
// when it is, else what it is ("不是本系统的数据库文件（空文件）" ...).
[[nodiscard]] std::string VerifyDatabaseFile(const std::string& candidate, const std::string& key);

// Replaces dbPath by source: verifies source, copies it beside dbPath and
// verifies the copy, takes the exclusive lock of dbPath without waiting, lets
// SQLite settle the live file (a journal left by a crash is rolled back onto
// the old file, never onto the new one) and removes every journal, then
// renames and checks that the file now at dbPath is the verified copy. On any
// failure dbPath keeps its old content. Returns an empty text on success;
// "数据库文件正在使用" when the lock is held elsewhere; else the reason.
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
};

[[nodiscard]] std::string ReplaceDatabaseVerified(const std::string& source, const std::string& dbPath,
                                    const std::string& key, const ReplaceOptions& options = {});

}  // namespace shop::db
