#pragma once
// Keys derived once for a file. SQLCipher stretches the passphrase with the
// file's salt on every open, which costs more than everything else a test does
// with a fresh shop. The test fixtures copy one template file (one salt) and
// register the key they derived for it once, in SQLCipher's raw "x'…'" form,
// under each copy's path. The programs register none, so they always open with
// the passphrase.
#include <optional>
#include <string>

namespace shop::db {

// From now on, opening `path` with `passphrase` tries `rawKey` first.
void RegisterDerivedKey(const std::string& path, const std::string& passphrase, const std::string& rawKey);
void ForgetDerivedKey(const std::string& path);
// The raw key registered for path and passphrase, if any.
std::optional<std::string> DerivedKeyFor(const std::string& path, const std::string& passphrase);

}  // namespace shop::db
