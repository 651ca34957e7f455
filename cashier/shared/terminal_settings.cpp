/*
 * Reads and writes section "cash" of the till's INI through IniFile. LoadTerminalSettings starts
 * from TerminalSettings' defaults and replaces each one with the stored value, keeping the default
 * when a key is missing or out of range. SaveTerminalSettings puts the dialog's keys into an
 * IniFile the caller saves, while the single-key writers save on their own. Window placement, the
 * floating icon's position, the shortcut-name check and the mapping between Rounding and
 * opt1..opt3 are kept here as well.
 */
#include "cashier/shared/terminal_settings.h"

#include <QFileInfo>
#include <filesystem>
#include <string>

#include "platform/keycodes.h"

namespace shop::till {
namespace {

std::filesystem::path SettingsPath(const QString& s) { return std::filesystem::path(s.toStdString()); }

QString ReadText(const IniFile& ini, const char* key, const QString& def) {
  // A key that is present but empty returns the empty text, not `def`.
  if (!ini.ValueExists(kCashSection, key)) return def;
  return QString::fromStdString(ini.ReadString(kCashSection, key));
}

void WriteText(IniFile& ini, const char* key, const QString& value) {
  ini.WriteString(kCashSection, key, value.toStdString());
}

// A whole number within [lo, hi], else the default.
int ReadRanged(const IniFile& ini, const char* key, int def, int lo, int hi) {
  // Out-of-range values fall back to `def`, so bianju=150 reads as 3.
  const int v = ini.ReadInteger(kCashSection, key, def);
  return v < lo || v > hi ? def : v;
}

bool ReadFlag(const IniFile& ini, const char* key, bool def) { return ini.ReadBool(kCashSection, key, def); }

// A key code as stored: missing gives the default; anything that cannot be a
// key gives NoKey, which matches none, rather than silently taking over
// another key's default.
int ReadKeyCode(const IniFile& ini, const char* key, int def) {
  if (!ini.ValueExists(kCashSection, key)) return def;
  // A present key is taken as text, so "abc" becomes NoKey instead of the default key code.
  return KeyCodeOrNoKey(ReadText(ini, key, {}));
}

bool IsMobileText(const QString& s) {
  // The empty string passes and clears nothing, because the default mobile is empty. "138x" fails,
  // and the stored default is kept.
  if (s.size() > 11) return false;
  for (QChar c : s) {
    if (c < u'0' || c > u'9') return false;
  }
  return true;
}

// Opens an IniFile on the path, writes one key and returns whatever Save returns.
bool WriteOneKey(const QString& iniPath, const char* key, const QString& value) {
  IniFile ini(SettingsPath(iniPath));
  WriteText(ini, key, value);
  return ini.Save();
}

}  // namespace

int KeyCodeOrNoKey(const QString& text) {
  const int code = platform::KeyCodeFromText(text);
  // Codes 0, negative numbers and anything from 255 up all map to NoKey; "300" gives NoKey.
  return code < 1 || code > 254 ? platform::vk::NoKey : code;
}

QString TerminalIniPath(const QString& appPath, const QString& exeName) {
  // The directory is dropped and ".exe" is removed in any letter case, so "C:/x/Till.EXE" gives
  // "Till".
  QString base = QFileInfo(exeName).fileName();
  if (base.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive)) base.chop(4);
  QString dir = appPath;
  // An empty appPath yields just the bare file name.
  if (!dir.isEmpty() && !dir.endsWith(u'/')) dir += u'/';
  return dir + base + QStringLiteral(".ini");
}

// True even when the stored value is empty.
bool IniNamesPrinter(const IniFile& ini) { return ini.ValueExists(kCashSection, "printer"); }

TerminalSettings LoadTerminalSettings(const IniFile& ini, const QString& defaultPrinter) {
  TerminalSettings s;
  s.dazheK = ReadKeyCode(ini, "dazheK", s.dazheK);
  s.jifenK = ReadKeyCode(ini, "jifenK", s.jifenK);
  s.shuliangK = ReadKeyCode(ini, "shuliangK", s.shuliangK);
  s.dazhe = ReadText(ini, "dazhe", s.dazhe);
  s.jifen = ReadText(ini, "jifen", s.jifen);
  s.shuliang = ReadText(ini, "shuliang", s.shuliang);

  s.dayin = ReadFlag(ini, "dayin", s.dayin);
  // `defaultPrinter` applies only when the key is missing; an empty stored value is kept as empty.
  s.printer = ReadText(ini, "printer", defaultPrinter);
  s.bigtitle = ReadFlag(ini, "bigtitle", s.bigtitle);
  s.bianju = ReadRanged(ini, "bianju", s.bianju, 0, 100);
  s.logo = ReadText(ini, "logo", s.logo);
  s.QRcode = ReadText(ini, "QRcode", s.QRcode);
  s.isprtwxqr = ReadFlag(ini, "isprtwxqr", s.isprtwxqr);

  s.guxian = ReadFlag(ini, "guxian", s.guxian);
  s.com = ReadRanged(ini, "com", s.com, 0, 6);

  s.beijing = ReadFlag(ini, "beijing", s.beijing);
  s.pic = ReadText(ini, "pic", s.pic);
  s.maxform = ReadFlag(ini, "maxform", s.maxform);
  s.color = ReadRanged(ini, "color", s.color, 0, 255);

  s.onlyhotkey = ReadFlag(ini, "onlyhotkey", s.onlyhotkey);
  s.mohu = ReadFlag(ini, "mohu", s.mohu);
  s.yinlian = ReadFlag(ini, "yinlian", s.yinlian);
  s.showIco = ReadFlag(ini, "showIco", s.showIco);

  s.dx = ReadFlag(ini, "dx", s.dx);
  s.morethan = ReadRanged(ini, "morethan", s.morethan, 0, 10000);
  const QString mobile = ReadText(ini, "mobile", s.mobile);
  // A mobile that is not all digits, or is longer than 11, is ignored and the default stays.
  if (IsMobileText(mobile)) s.mobile = mobile;
  s.payRemind = ReadFlag(ini, "payRemind", s.payRemind);

  // Missing opt keys read as false, which gives Rounding::None.
  s.rounding = RoundingFromOpts(ReadFlag(ini, "opt1", false), ReadFlag(ini, "opt2", false),
                                ReadFlag(ini, "opt3", false));
  return s;
}

void SaveTerminalSettings(IniFile& ini, const TerminalSettings& s) {
  const char* sec = kCashSection;
  // The names are stored trimmed, so the check in ShortcutConflictMessage sees the same text.
  WriteText(ini, "dazhe", s.dazhe.trimmed());
  ini.WriteInteger(sec, "dazheK", s.dazheK);
  WriteText(ini, "jifen", s.jifen.trimmed());
  ini.WriteInteger(sec, "jifenK", s.jifenK);
  WriteText(ini, "shuliang", s.shuliang.trimmed());
  ini.WriteInteger(sec, "shuliangK", s.shuliangK);
  ini.WriteBool(sec, "dayin", s.dayin);
  ini.WriteBool(sec, "beijing", s.beijing);
  ini.WriteBool(sec, "maxform", s.maxform);
  ini.WriteBool(sec, "guxian", s.guxian);
  ini.WriteInteger(sec, "com", s.com);
  ini.WriteInteger(sec, "color", s.color);
  ini.WriteBool(sec, "bigtitle", s.bigtitle);
  ini.WriteBool(sec, "onlyhotkey", s.onlyhotkey);
  ini.WriteBool(sec, "mohu", s.mohu);
  ini.WriteBool(sec, "yinlian", s.yinlian);
  ini.WriteBool(sec, "showIco", s.showIco);
  ini.WriteBool(sec, "dx", s.dx);
  ini.WriteInteger(sec, "morethan", s.morethan);
  WriteText(ini, "mobile", s.mobile);
  ini.WriteBool(sec, "payRemind", s.payRemind);
  // Each OptN tests equality with a different Rounding, so a saved file has at most one of
  // opt1..opt3 on.
  ini.WriteBool(sec, "opt1", Opt1(s.rounding));
  ini.WriteBool(sec, "opt2", Opt2(s.rounding));
  ini.WriteBool(sec, "opt3", Opt3(s.rounding));
  WriteText(ini, "printer", s.printer);
  ini.WriteBool(sec, "isprtwxqr", s.isprtwxqr);
}

QString BackgroundPicture(const TerminalSettings& s, const QString& appPath) {
  // appPath is concatenated directly, so it must already end with a separator.
  return s.pic.isEmpty() ? appPath + QStringLiteral("bg.bmp") : s.pic;
}

bool WriteBackgroundPicture(const QString& iniPath, const QString& file) {
  return WriteOneKey(iniPath, "pic", file);
}
bool WriteLogoFile(const QString& iniPath, const QString& file) { return WriteOneKey(iniPath, "logo", file); }
bool WriteQrCodeFile(const QString& iniPath, const QString& file) {
  return WriteOneKey(iniPath, "QRcode", file);
}

WindowPlacement ReadWindowPlacement(const IniFile& ini, QSize screen) {
  WindowPlacement p;
  p.maximized = ReadFlag(ini, "maximized", false);
  // A window smaller than this could not be found again to fix it.
  p.width = ReadRanged(ini, "Width", p.width, 100, 100000);
  p.height = ReadRanged(ini, "Height", p.height, 100, 100000);
  // Centring uses the size just read: a 1920x1080 screen and 990x700 give top 190 and left 465.
  // Top1 and Left1 themselves are taken as stored, without a range check.
  p.top = ini.ReadInteger(kCashSection, "Top1", (screen.height() - p.height) / 2);
  p.left = ini.ReadInteger(kCashSection, "Left1", (screen.width() - p.width) / 2);
  return p;
}

void WriteWindowPlacement(IniFile& ini, const WindowPlacement& p) {
  ini.WriteBool(kCashSection, "maximized", p.maximized);
  ini.WriteInteger(kCashSection, "Height", p.height);
  ini.WriteInteger(kCashSection, "Width", p.width);
  ini.WriteInteger(kCashSection, "Top1", p.top);
  ini.WriteInteger(kCashSection, "Left1", p.left);
}

WindowPlacement PlacementOf(bool maximized, const QRect& normalGeometry) {
  // The braces follow WindowPlacement's field order: maximized, width, height, top, left.
  return {maximized, normalGeometry.width(), normalGeometry.height(), normalGeometry.top(),
          normalGeometry.left()};
}

QPoint ReadFloatingIconPos(const IniFile& ini, int screenWidth) {
  const int top = ini.ReadInteger(kCashSection, "top", 50);
  // On a screen 1920 wide, the default left is 1870.
  const int left = ini.ReadInteger(kCashSection, "left", screenWidth - 50);
  return {left, top};
}

void WriteFloatingIconPos(IniFile& ini, QPoint topLeft) {
  ini.WriteInteger(kCashSection, "top", topLeft.y());
  ini.WriteInteger(kCashSection, "left", topLeft.x());
}

QString ShortcutConflictMessage(const QString& dazhe, const QString& jifen, const QString& shuliang) {
  const QString a = dazhe.trimmed(), b = jifen.trimmed(), c = shuliang.trimmed();
  // Any pair matching after trimming counts as a conflict, "-" and " - " included, and so do two
  // empty names.
  if (a == b || a == c || b == c) return QStringLiteral("快捷键冲突，请修改设置");
  return {};
}

Rounding ToggleRounding(Rounding current, Rounding box, bool checked) {
  // Unchecking a box clears it only when it is the one in force. With S4r5 current, unchecking
  // Round1 keeps S4r5.
  if (box == Rounding::None) return current;
  if (checked) return box;
  return current == box ? Rounding::None : current;
}

RoundingOptions RoundingOptionsOf(Rounding r) {
  RoundingOptions o;
  o.s4r5 = r == Rounding::S4r5;
  o.round1 = r == Rounding::Round1;
  o.quzheng = r == Rounding::Quzheng;
  return o;
}

bool Opt1(Rounding r) { return r == Rounding::S4r5; }
bool Opt2(Rounding r) { return r == Rounding::Round1; }
bool Opt3(Rounding r) { return r == Rounding::Quzheng; }

// opt1 takes precedence over opt2, and opt2 over opt3, when more than one is set.
Rounding RoundingFromOpts(bool opt1, bool opt2, bool opt3) {
  if (opt1) return Rounding::S4r5;
  if (opt2) return Rounding::Round1;
  if (opt3) return Rounding::Quzheng;
  return Rounding::None;
}

}  // namespace shop::till
