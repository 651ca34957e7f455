#pragma once
// Everything that belongs to one till PC rather than to the shop: section
// "cash" of the INI file named after the till's executable. The till reads it
// when its window is created, the settings dialog writes it on OK, and a few
// keys (placement, floating icon, pictures) are written on their own.
//
// Reading never fails: a missing file or key gives the default, and a value
// someone edited by hand that is not a number or out of range gives the
// default too, so a broken file cannot stop the till.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include "cashier/sale/rounding.h"
#include "common/core/text/inifile.h"

namespace shop::till {

inline constexpr char kCashSection[] = "cash";

// The three rounding options of the till; at most one is on. Each is kept in
// its own key (opt1, opt2, opt3), for files written by older installations.
enum class Rounding {
  None,
  S4r5,     // opt1 "金额0.0x四舍五入": to one decimal
  Round1,   // opt2 "0.xx抹零计算": the fraction dropped
  Quzheng,  // opt3 "0.x四舍五入": to a whole yuan
};

struct TerminalSettings {
  // Shortcut keys: Windows key codes (platform/keycodes.h) and the names shown
  // for them. A stored code that is not a whole number is vk::NoKey (255),
  // which matches no key.
  int dazheK = 109;     // whole-order discount: keypad minus
  int jifenK = 107;     // points / card: keypad plus
  int shuliangK = 106;  // quantity: keypad asterisk
  QString dazhe = QStringLiteral("-");
  QString jifen = QStringLiteral("+");
  QString shuliang = QStringLiteral("*");

  // Printing.
  bool dayin = false;     // true: receipts are not printed ("暂时不使用打印机")
  QString printer;        // receipt printer; default: the system's default printer
  bool bigtitle = false;  // large receipt title
  int bianju = 3;         // blank lines after the receipt text (0..100)
  QString logo;           // picture at the top of receipts
  QString QRcode;         // shop QR picture under receipts
  bool isprtwxqr = true;  // print the WeChat card QR under receipts

  // Customer display.
  bool guxian = false;  // display on
  int com = 0;          // port index 0..6 = COM1..COM7; the display gets com + 1

  // Window, skin, background.
  bool beijing = false;  // full-screen background window behind the till
  QString pic;           // background picture; empty: AppPath + "bg.bmp"
  bool maxform = false;  // till window covers the screen
  int color = 0;         // hue offset of the skin, 0..255

  // Sale flow.
  bool onlyhotkey = false;  // Enter in the empty code box goes to the cash box
  bool mohu = false;        // fuzzy goods search
  bool yinlian = true;      // the bank-card box may be used
  bool showIco = true;      // closing the till window hides it to the floating icon

  // SMS notices.
  bool dx = false;         // order notices to the owner's mobile
  int morethan = 100;      // only orders above this amount, 0..10000
  QString mobile;          // owner's mobile, digits only, up to 11
  bool payRemind = false;  // SMS to the member on a stored-value sale

  Rounding rounding = Rounding::None;  // opt1 / opt2 / opt3

  bool operator==(const TerminalSettings&) const = default;
};

// The port number the display is opened on (1 = COM1).
inline int DisplayPortNumber(const TerminalSettings& s) { return s.com + 1; }

// The INI file beside the executable: "Tallowin" or "Tallowin.exe" in
// "/opt/shop/" gives "/opt/shop/Tallowin.ini".
QString TerminalIniPath(const QString& appPath, const QString& exeName);

// A key code text as stored or shown: a whole number 1..254, else vk::NoKey.
int KeyCodeOrNoKey(const QString& text);

// Reads section "cash". `defaultPrinter` stands in for an absent `printer`.
// The till and its settings dialog read through this one function, so that
// a key missing from the file means the same to both: the dialog shows what
// the till does and OK without a change changes nothing.
TerminalSettings LoadTerminalSettings(const IniFile& ini, const QString& defaultPrinter);
// The file names the receipt printer (an empty `printer` names none); else
// the default queue is the till's.
bool IniNamesPrinter(const IniFile& ini);

// Writes what the settings dialog writes on OK (every key but the pictures,
// `bianju`, the floating icon and the window placement, which have writers of
// their own). Other keys, comments and sections stay as they are. Does not
// save the file.
void SaveTerminalSettings(IniFile& ini, const TerminalSettings& s);

// The background picture in force: `pic`, or AppPath + "bg.bmp".
QString BackgroundPicture(const TerminalSettings& s, const QString& appPath);

// Keys the settings dialog writes at once, outside OK. Each loads, writes and
// saves the file; false when the file could not be saved.
[[nodiscard]] bool WriteBackgroundPicture(const QString& iniPath, const QString& file);  // pic
[[nodiscard]] bool WriteLogoFile(const QString& iniPath, const QString& file);           // logo
[[nodiscard]] bool WriteQrCodeFile(const QString& iniPath, const QString& file);         // QRcode

// Till window placement, written by FormClose and applied by readIni.
struct WindowPlacement {
  bool maximized = false;
  int width = 990;
  int height = 700;
  int top = 0;   // Top1
  int left = 0;  // Left1
  bool operator==(const WindowPlacement&) const = default;
};
// Absent or bad Top1 / Left1 centre the window (of the size just read) on the
// screen.
WindowPlacement ReadWindowPlacement(const IniFile& ini, QSize screen);
void WriteWindowPlacement(IniFile& ini, const WindowPlacement& p);
// The placement of a window: maximised, and its normal geometry.
WindowPlacement PlacementOf(bool maximized, const QRect& normalGeometry);

// Floating icon: `top` (default 50) and `left` (default screen width - 50).
QPoint ReadFloatingIconPos(const IniFile& ini, int screenWidth);
void WriteFloatingIconPos(IniFile& ini, QPoint topLeft);

// "快捷键冲突，请修改设置" when two of the three shortcut names are the same
// (compared trimmed), else empty.
QString ShortcutConflictMessage(const QString& dazhe, const QString& jifen, const QString& shuliang);
inline QString ShortcutConflictMessage(const TerminalSettings& s) {
  return ShortcutConflictMessage(s.dazhe, s.jifen, s.shuliang);
}

// The rounding boxes exclude each other: checking one turns the others off,
// unchecking one leaves the others as they are.
Rounding ToggleRounding(Rounding current, Rounding box, bool checked);
// The pricing unit's flags for the option in force.
RoundingOptions RoundingOptionsOf(Rounding r);
// opt1 / opt2 / opt3 as flags; from flags, the first set in that order wins
// (a file edited by hand may have more than one on).
bool Opt1(Rounding r);
bool Opt2(Rounding r);
bool Opt3(Rounding r);
Rounding RoundingFromOpts(bool opt1, bool opt2, bool opt3);

}  // namespace shop::till
