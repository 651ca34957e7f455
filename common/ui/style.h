#pragma once
// The one look of both programs: Fusion, a light palette, a CJK-capable font
// and our style sheet.
#include <QString>

class QApplication;

namespace shop::ui {

// Font families in order of preference; the first is the shop's CJK font.
QStringList ShopFontFamilies();
QString ShopStyleSheet();
void ApplyShopStyle(QApplication& app);
// Loads Qt's own Chinese texts (file dialogs, context menus) when the
// translation files are installed; false when they are not.
bool InstallQtChineseTranslations(QApplication& app);
// Chinese (China) for every QLocale the programs make and Qt's own texts in
// Chinese: file dialogs, context menus, the print preview.
void UseChineseLocale(QApplication& app);

}  // namespace shop::ui
