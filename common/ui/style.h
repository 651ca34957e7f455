#pragma once
// The one look of both programs: Fusion, a light palette, a CJK-capable font
// and our style sheet.
#include <QByteArray>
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

// Chinese (China) for every QLocale the programs make and Qt's own texts in
// Chinese: file dialogs, context menus, the print preview.
void UseChineseLocale(QApplication& app);

// Qt's own dialogs (the file dialog's dates) follow the system locale, which
// Qt reads from the environment once, while the application is made. Made
// before the application, this has Qt read Chinese dates; restore() after
// it gives the environment and the C library their own locale back, so
// programs started later see the user's. A locale forced with LC_ALL, or one
// already Chinese, is left alone.
class ChineseSystemLocaleForQt {
 public:
  ChineseSystemLocaleForQt();
  void restore();

 private:
  bool set_ = false;
  QByteArray old_;
  bool hadOld_ = false;
};

}  // namespace shop::ui
