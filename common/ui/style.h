#pragma once
// The one look of both programs: Fusion, a light palette, a CJK-capable font
// and our style sheet.
#include <QString>

class QApplication;
class QWidget;

namespace shop::ui {

// Font families in order of preference; the first is the shop's CJK font.
QStringList ShopFontFamilies();
QString ShopStyleSheet();
void ApplyShopStyle(QApplication& app);
// Loads Qt's own Chinese texts (file dialogs, context menus) when the
// translation files are installed; false when they are not.
bool InstallQtChineseTranslations(QApplication& app);
// The width a grid column needs to show a 13-digit barcode whole in the
// view's font, the cell's margins included.
int BarcodeColumnWidth(const QWidget& view);

}  // namespace shop::ui
