#pragma once
// The till's pictures, drawn in code so the program needs no picture files:
// the program and tray icon, the floating icon, the lock screen's padlock,
// the SMS and online buttons in their two looks, the line-state marks.
#include <QIcon>
#include <QPixmap>

namespace shop::till {

QIcon TillAppIcon();
// 48 x 48 with a transparent surround.
QPixmap FloatingIconPixmap();
// 256 x 256.
QPixmap LockPixmap();
QIcon SmsIcon(bool on);
QIcon OnlineIcon(bool on);
// Row state pictures of the sale list: 0 plain, 1 return, 2 special price.
QIcon LineMarkIcon(int mark);
// A toolbar picture: one character on a coloured disc.
QIcon ToolIcon(const QString& glyph, const QColor& colour);

}  // namespace shop::till
