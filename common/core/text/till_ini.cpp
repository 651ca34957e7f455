/*
 * Works out where the till's settings file lives and loads it. Any "cash" key the file lacks is
 * filled in from cash.ini beside it; a key the till's file already has always keeps its own value.
 */
#include "common/core/text/till_ini.h"

#include <system_error>

namespace shop {

QString TillIniPath(const QString& appPath) {
  QString dir = appPath;
  // "/opt/shop" and "/opt/shop/" both give "/opt/shop/Tallowin.ini"; an empty appPath gives the
  // bare name, relative to the working folder.
  if (!dir.isEmpty() && !dir.endsWith(u'/')) dir += u'/';
  return dir + QString::fromLatin1(kTillIniName);
}

IniFile LoadTillIni(const std::filesystem::path& tillIni) {
  IniFile ini(tillIni);
  const std::filesystem::path old = tillIni.parent_path() / kOldCashIniName;
  std::error_code ec;
  // A till whose own file is cash.ini has nothing to take over.
  if (!std::filesystem::is_regular_file(old, ec) || std::filesystem::equivalent(old, tillIni, ec)) return ini;
  const IniFile cash(old);
  for (const std::string& key : cash.Keys(kTillIniSection)) {
    if (!ini.ValueExists(kTillIniSection, key))
      ini.WriteString(kTillIniSection, key, cash.ReadString(kTillIniSection, key));
  }
  return ini;
}

}  // namespace shop
