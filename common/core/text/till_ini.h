#pragma once
// The till's settings file, section "cash", which both programs use: the till
// reads it when its window is made and its settings dialog writes it; the
// back office's first-run wizard writes the receipt printer into it and the
// usage report reads it. Back offices before this one wrote those keys into
// "cash.ini" in the same folder, where the till never looked: a key the
// till's file lacks is read from there, and cash.ini itself is left alone.
#include <QString>
#include <filesystem>

#include "common/core/text/inifile.h"

namespace shop {

inline constexpr char kTillIniName[] = "Tallowin.ini";
inline constexpr char kOldCashIniName[] = "cash.ini";
inline constexpr char kTillIniSection[] = "cash";

// The till's file in the program folder (appPath with or without the
// trailing separator).
QString TillIniPath(const QString& appPath);

// The till's file at tillIni, with every key of section "cash" it lacks
// taken from cash.ini beside it. Saving the result writes the till's file
// only (the keys taken over with it).
IniFile LoadTillIni(const std::filesystem::path& tillIni);

}  // namespace shop
