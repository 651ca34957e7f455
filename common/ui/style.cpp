/*
 * Sets up the shared look and locale of the programs' Qt applications. ApplyShopStyle selects the
 * Fusion style, sets a 10-point font that uses the family list, sets a light palette, and then
 * sets the style sheet. UseChineseLocale makes Chinese (China) the default QLocale and tries to
 * load Qt's own translation file. ChineseSystemLocaleForQt edits LC_TIME in the environment, so it
 * must be constructed before the QApplication and restore() called after it. BarcodeColumnWidth
 * measures thirteen digits in a widget's font.
 */
#include "common/ui/style.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QLibraryInfo>
#include <QLocale>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QTranslator>
#include <QWidget>
#include <clocale>

namespace shop::ui {

// Qt tries the families in list order, so the last entry, the generic sans-serif family, is used
// only when none of the named ones is installed.
QStringList ShopFontFamilies() {
  return {QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
          QStringLiteral("Source Han Sans SC"), QStringLiteral("sans-serif")};
}

// Rules keyed by '#name' match only widgets whose objectName is that name, so the ribbon widgets
// must carry those names for the ribbon rules to apply.
QString ShopStyleSheet() {
  // Selection colours stay with the palette so grids can set their own.
  return QStringLiteral(R"(
QMainWindow, QDialog { background: #f5f7fa; }
QToolTip { color: #222; background: #ffffe1; border: 1px solid #c8c8c8; }

#ribbonBar { background: #ffffff; border-bottom: 1px solid #d0d7e2; }
#ribbonTabs::tab { padding: 5px 16px; margin-right: 1px; border: 1px solid transparent;
  border-bottom: none; color: #333; background: transparent; }
#ribbonTabs::tab:selected { background: #eef3fa; border-color: #d0d7e2; color: #0b4f9c; }
#ribbonTabs::tab:hover:!selected { background: #f2f6fb; }
#ribbonPages { background: #eef3fa; border-top: 1px solid #d0d7e2; }
#ribbonGroupCaption { color: #667; font-size: 9pt; }
#ribbonGroup QToolButton { padding: 3px 6px; border: 1px solid transparent; border-radius: 3px; }
#ribbonGroup QToolButton:hover { background: #dde8f6; border-color: #a9c2e3; }
#ribbonGroup QToolButton:pressed { background: #c6d9f1; }
#ribbonAppButton { padding: 4px 14px; color: white; background: #2b6cb8; border: none; }

QTableView { background: #ffffff; alternate-background-color: #f7f9fc; gridline-color: #dfe3e8; }
QHeaderView::section { background: #eef1f5; color: #333; padding: 3px 4px; border: none;
  border-right: 1px solid #d6dbe1; border-bottom: 1px solid #d6dbe1; }
QTableCornerButton::section { background: #eef1f5; border: none; border-right: 1px solid #d6dbe1;
  border-bottom: 1px solid #d6dbe1; }

QLineEdit, QComboBox, QDateEdit, QDateTimeEdit, QSpinBox, QDoubleSpinBox, QPlainTextEdit, QTextEdit {
  background: #ffffff; border: 1px solid #c3cad3; border-radius: 2px; padding: 2px 4px; }
QLineEdit:focus, QComboBox:focus, QDateEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus,
QPlainTextEdit:focus, QTextEdit:focus { border-color: #3b82d6; }
QLineEdit:read-only { background: #f3f4f6; }
QComboBox QAbstractItemView { background: #ffffff; color: #222222; border: 1px solid #c3cad3;
  selection-background-color: #3b82d6; selection-color: #ffffff; outline: 0; }
QComboBox QAbstractItemView::item { min-height: 22px; padding: 0 4px; }
QComboBox { combobox-popup: 0; }
QPushButton { padding: 4px 14px; border: 1px solid #b8c2cf; border-radius: 3px; background: #fdfdfd; }
QPushButton:hover { background: #eaf2fc; border-color: #7fa8dc; }
QPushButton:pressed { background: #d5e4f7; }
QPushButton:default { border-color: #3b82d6; }
QPushButton:disabled { color: #9aa0a6; }
QGroupBox { border: 1px solid #d0d7e2; border-radius: 3px; margin-top: 10px; padding-top: 6px; }
QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; color: #0b4f9c; }
)");
}

void ApplyShopStyle(QApplication& app) {
  // QStyleFactory::create returns null when no Fusion style is available; the application then
  // keeps its current style.
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(fusion);
  QFont f = app.font();
  f.setFamilies(ShopFontFamilies());
  f.setPointSize(10);
  app.setFont(f);

  // Starts from the standard palette of the style now in use, so every role not set below keeps
  // that style's value.
  QPalette p = app.style()->standardPalette();
  p.setColor(QPalette::Window, QColor(0xf5, 0xf7, 0xfa));
  p.setColor(QPalette::Base, Qt::white);
  p.setColor(QPalette::AlternateBase, QColor(0xf7, 0xf9, 0xfc));
  p.setColor(QPalette::Button, QColor(0xee, 0xf1, 0xf5));
  p.setColor(QPalette::Highlight, QColor(0x3b, 0x82, 0xd6));
  p.setColor(QPalette::HighlightedText, Qt::white);
  app.setPalette(p);
  // Set after the palette; widgets matched by a style sheet rule draw with the sheet's colours,
  // the rest with the palette.
  app.setStyleSheet(ShopStyleSheet());
}

// The translator is parented to the application so it lives as long as the application does. When
// the file is not found in Qt's translations folder it is deleted at once and nothing is
// installed.
bool InstallQtChineseTranslations(QApplication& app) {
  auto* t = new QTranslator(&app);
  if (t->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    app.installTranslator(t);
    return true;
  }
  delete t;
  return false;
}

// Example: in a font whose digit advance is 7 px, the width is 13 × 7 + 24 = 115 px.
int BarcodeColumnWidth(const QWidget& view) {
  // Digits are alike in width in every font the shop uses; the margins are
  // the cell's padding on both sides and the column's grid line.
  return QFontMetrics(view.font()).horizontalAdvance(QStringLiteral("0000000000000")) + 24;
}

// Affects only QLocale objects made after this call with the default constructor, so it should run
// before windows that format numbers or dates are built.
void UseChineseLocale(QApplication& app) {
  QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
  (void)InstallQtChineseTranslations(app);  // without the files Qt's own texts stay English
}

// LC_ALL overrides LC_TIME, so setting LC_TIME would change nothing. The effective time locale is
// LC_TIME when set, else LANG, and one starting with "zh" is already Chinese. An LC_TIME that is
// set but empty is still replaced. The old value, and whether it existed at all, are kept so
// restore() can bring it back or unset it.
ChineseSystemLocaleForQt::ChineseSystemLocaleForQt() {
  const QByteArray all = qgetenv("LC_ALL");
  if (!all.isEmpty()) return;
  const QByteArray time = qEnvironmentVariableIsSet("LC_TIME") ? qgetenv("LC_TIME") : qgetenv("LANG");
  if (time.startsWith("zh")) return;
  hadOld_ = qEnvironmentVariableIsSet("LC_TIME");
  old_ = qgetenv("LC_TIME");
  qputenv("LC_TIME", "zh_CN.UTF-8");
  set_ = true;
}

void ChineseSystemLocaleForQt::restore() {
  if (!set_) return;
  // Cleared first, so a second call does nothing.
  set_ = false;
  if (hadOld_)
    qputenv("LC_TIME", old_);
  else
    qunsetenv("LC_TIME");
  // The application set the C library's locale from ours; it gets the user's.
  std::setlocale(LC_ALL, "");
}

}  // namespace shop::ui
