#pragma once
// The shop's files (its database and every copy, held sales, receipts, logs,
// settings) hold members' names, phones and balances: they are for the
// shop's one account only, under which both programs and the tools run.
#include <string>
#include <vector>

namespace shop {

// Every program and tool calls this first thing: files it makes from then on
// get no access for group or others (umask 077).
void KeepNewFilesPrivate();

// Takes group's and others' access off a file or folder made before (an older
// install made dat.db readable by all). False when that fails; a missing
// path, or a link, is left alone (true).
[[nodiscard]] bool MakeOwnerOnly(const std::string& path);

// The files of the program folder that the programs write, by name: the shop
// file, its lock and the file a restore keeps, the till's settings, the last
// receipt and the receipt texts, the held sales' index, the SMS log and its
// lock, the sheets and pictures the windows save. A new file of the folder
// (a journal kept beside dat.db) gets its name added here.
const std::vector<std::string>& ShopFolderFileNames();

// What the sweep at start covers in the program folder `appPath` (ending in
// "/"): every file of ShopFolderFileNames that is there, the held sales'
// lines files ("<11 digits>.txt"), logs set aside ("dat.db-wal.<date>",
// "dat.db-shm.<date>"), and the backup folder 数据库备份 with
// everything in it; each path once.
std::vector<std::string> ShopFolderPrivatePaths(const std::string& appPath);

// At each program's start: makes every path above the owner's only (older
// installs left copies and texts readable by all). A path that cannot be
// changed is logged and the others are still done; those paths are returned.
std::vector<std::string> MakeShopFolderPrivate(const std::string& appPath);

}  // namespace shop
