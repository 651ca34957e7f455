#pragma once
// The shop's files (its database and every copy, held sales, receipts, logs,
// settings) hold members' names, phones and balances: they are for the
// shop's one account only, under which both programs and the tools run.
#include <string>

namespace shop {

// Every program and tool calls this first thing: files it makes from then on
// get no access for group or others (umask 077).
void KeepNewFilesPrivate();

// Takes group's and others' access off a file or folder made before (an older
// install made dat.db readable by all). False when that fails; a missing
// path is left alone (true).
[[nodiscard]] bool MakeOwnerOnly(const std::string& path);

}  // namespace shop
