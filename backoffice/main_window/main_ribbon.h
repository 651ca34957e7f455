#pragma once
// The ribbon of the main window as data: every tab, group and button in
// order, with the rights check and what the button does.
#include <QChar>
#include <QColor>
#include <QIcon>
#include <QString>
#include <functional>
#include <vector>

namespace shop::bo {

class TmainForm;

struct RibbonEntry {
  QString tab;
  QString tabObject;
  QString group;
  QString caption;
  QString object;  // the button's object name
  QChar glyph;     // drawn on the button's tile
  bool rights;     // CheckPermission first
  std::function<void(TmainForm&)> run;
};

const std::vector<RibbonEntry>& RibbonEntries();
// The tile colour of a tab.
QColor RibbonTabColor(const QString& tabObject);
// A rounded tile with one character, the look of our ribbon buttons.
QIcon RibbonTileIcon(QChar glyph, const QColor& color);

}  // namespace shop::bo
