/*
 * Keeps one process-wide table, guarded by a mutex, of raw keys by cleaned path together with the
 * passphrase each was derived from. Registering and forgetting edit the table, and a lookup
 * returns a key only when both the path and the passphrase match.
 */
#include "common/core/db/derived_keys.h"

#include <QDir>
#include <QString>
#include <atomic>
#include <map>
#include <mutex>

namespace shop::db {
namespace {

struct Registered {
  std::string passphrase;
  std::string rawKey;
};

std::mutex gMutex;
std::map<std::string, Registered> gKeys;
// Tracks whether any entry exists, so a lookup can return at once without taking the lock.
std::atomic<bool> gAny{false};

// QDir::cleanPath folds spellings such as "a//b/../c.db" and "a/c.db" into one entry; symbolic
// links are not resolved.
std::string Normal(const std::string& path) {
  return QDir::cleanPath(QString::fromStdString(path)).toStdString();
}

}  // namespace

void RegisterDerivedKey(const std::string& path, const std::string& passphrase, const std::string& rawKey) {
  std::lock_guard lock(gMutex);
  gKeys[Normal(path)] = Registered{passphrase, rawKey};
  gAny = true;
}

void ForgetDerivedKey(const std::string& path) {
  std::lock_guard lock(gMutex);
  gKeys.erase(Normal(path));
  gAny = !gKeys.empty();
}

std::optional<std::string> DerivedKeyFor(const std::string& path, const std::string& passphrase) {
  if (!gAny) return std::nullopt;  // the programs never register a key
  std::lock_guard lock(gMutex);
  auto it = gKeys.find(Normal(path));
  // A different passphrase for a registered path finds nothing.
  if (it == gKeys.end() || it->second.passphrase != passphrase) return std::nullopt;
  return it->second.rawKey;
}

}  // namespace shop::db
