#pragma once
// Forcing written data to disk before a rename is trusted, and the folder
// after it, so a power cut leaves either the old file or the whole new one.
// Every copy, replace and atomic write goes through these two calls; tests
// put a hook in their place to see that the calls are made, and in order.
#include <functional>
#include <string>

namespace shop {

enum class SyncKind { File, Folder };

// fsync of the file's data. False (errno kept) when it cannot be opened or synced.
[[nodiscard]] bool SyncFile(const std::string& path);
// fsync of the folder, making a rename or a new entry in it durable.
[[nodiscard]] bool SyncFolder(const std::string& dir);
// The folder that holds path.
[[nodiscard]] bool SyncParentFolder(const std::string& path);

// Copies `from` to `to` for keeps: into a temporary file beside `to` (its
// owner's only), synced, renamed over `to`, and the folder synced. On failure
// `to` is as it was and false is returned.
[[nodiscard]] bool CopyFileDurably(const std::string& from, const std::string& to);

// Replaces the two calls for the whole process; an empty hook restores the
// real ones. The hook's result is the call's result.
using SyncHook = std::function<bool(SyncKind, const std::string& path)>;
void SetSyncHook(SyncHook hook);

}  // namespace shop
