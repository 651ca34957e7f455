/*
 * Builds a ribbon. A RibbonBar holds a tab bar above a stacked widget with one RibbonTab page per
 * tab. Each tab is a row of RibbonGroups separated by lines, and each group is a row of large tool
 * buttons above a caption. Tab and page indexes stay equal because addTab adds to both in the same
 * order and the tab bar's currentChanged drives the stack. Lookups by index, name or button object
 * name search tabs_ and the groups' button lists.
 */
#include "common/ui/ribbon.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace shop::ui {

RibbonGroup::RibbonGroup(const QString& caption, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ribbonGroup"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(4, 2, 4, 2);
  col->setSpacing(2);
  // The button row gets stretch 1 in the column, so it takes the height and the caption sits at
  // the bottom.
  row_ = new QHBoxLayout;
  row_->setSpacing(2);
  col->addLayout(row_, 1);
  caption_ = new QLabel(caption, this);
  caption_->setObjectName(QStringLiteral("ribbonGroupCaption"));
  caption_->setAlignment(Qt::AlignCenter);
  col->addWidget(caption_);
}

QString RibbonGroup::caption() const { return caption_->text(); }

QToolButton* RibbonGroup::addButton(const QString& caption, const QString& objectName, const QIcon& icon) {
  auto* b = new QToolButton(this);
  b->setObjectName(objectName);
  b->setText(caption);
  b->setIcon(icon);
  b->setIconSize(QSize(32, 32));
  b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  b->setAutoRaise(true);
  // Buttons never take focus, so a click leaves the keyboard focus where it was.
  b->setFocusPolicy(Qt::NoFocus);
  b->setMinimumWidth(56);
  row_->addWidget(b);
  buttons_.push_back(b);
  return b;
}

RibbonTab::RibbonTab(const QString& name, QWidget* parent) : QWidget(parent), name_(name) {
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(4, 2, 4, 2);
  row_->setSpacing(0);
  // The trailing stretch keeps the groups packed to the left; addGroup inserts before it.
  row_->addStretch(1);
}

RibbonGroup* RibbonTab::addGroup(const QString& caption) {
  // Groups are separated by thin vertical lines; the stretch stays last.
  if (!groups_.isEmpty()) {
    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("ribbonSeparator"));
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    // count()-1 is the stretch's slot, so the separator and then the group land just before it.
    row_->insertWidget(row_->count() - 1, line);
  }
  auto* g = new RibbonGroup(caption, this);
  row_->insertWidget(row_->count() - 1, g);
  groups_.push_back(g);
  return g;
}

RibbonBar::RibbonBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ribbonBar"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  top_ = new QHBoxLayout;
  top_->setContentsMargins(0, 0, 0, 0);
  top_->setSpacing(0);
  tabBar_ = new QTabBar(this);
  tabBar_->setObjectName(QStringLiteral("ribbonTabs"));
  tabBar_->setDrawBase(false);
  tabBar_->setExpanding(false);
  tabBar_->setUsesScrollButtons(false);
  tabBar_->setElideMode(Qt::ElideNone);
  tabBar_->setFocusPolicy(Qt::NoFocus);
  top_->addWidget(tabBar_);
  top_->addStretch(1);
  col->addLayout(top_);
  pages_ = new QStackedWidget(this);
  pages_->setObjectName(QStringLiteral("ribbonPages"));
  col->addWidget(pages_);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  connect(tabBar_, &QTabBar::currentChanged, this, [this](int i) {
    // A negative index, meaning no current tab, leaves the stack alone but is still signalled.
    if (i >= 0) pages_->setCurrentIndex(i);
    Q_EMIT currentTabChanged(i);
  });
}

RibbonTab* RibbonBar::addTab(const QString& name, const QString& objectName) {
  auto* t = new RibbonTab(name, pages_);
  t->setObjectName(objectName);
  pages_->addWidget(t);
  tabs_.push_back(t);
  // Adding the first tab makes it current; the signal then finds its page.
  tabBar_->addTab(name);
  return t;
}

void RibbonBar::showEvent(QShowEvent* event) {
  // The tab bar measures its tabs again once the style sheet has polished
  // it; the layout must not keep the size it asked for before.
  tabBar_->updateGeometry();
  QWidget::showEvent(event);
}

int RibbonBar::count() const { return static_cast<int>(tabs_.size()); }

// An out-of-range index gives nullptr, so currentTab is null while no tab is current.
RibbonTab* RibbonBar::tab(int index) const { return index >= 0 && index < count() ? tabs_[index] : nullptr; }

RibbonTab* RibbonBar::tab(const QString& name) const {
  for (RibbonTab* t : tabs_)
    if (t->name() == name) return t;
  return nullptr;
}

int RibbonBar::currentIndex() const { return tabBar_->currentIndex(); }

RibbonTab* RibbonBar::currentTab() const { return tab(currentIndex()); }

void RibbonBar::setCurrentTab(int index) {
  if (index >= 0 && index < count()) tabBar_->setCurrentIndex(index);
}

// indexOf gives -1 for a tab not in this bar, which the range check ignores.
void RibbonBar::setCurrentTab(RibbonTab* t) { setCurrentTab(static_cast<int>(tabs_.indexOf(t))); }

void RibbonBar::setCurrentTab(const QString& name) { setCurrentTab(tab(name)); }

QToolButton* RibbonBar::setApplicationMenu(const QString& caption, QMenu* menu) {
  // The button is made once and put first in the top row, before the tabs; later calls only change
  // its text and menu.
  if (!appButton_) {
    appButton_ = new QToolButton(this);
    appButton_->setObjectName(QStringLiteral("ribbonAppButton"));
    appButton_->setPopupMode(QToolButton::InstantPopup);
    appButton_->setFocusPolicy(Qt::NoFocus);
    top_->insertWidget(0, appButton_);
  }
  appButton_->setText(caption);
  appButton_->setMenu(menu);
  return appButton_;
}

QToolButton* RibbonBar::findButton(const QString& objectName) const {
  // The first match in tab, group and button order wins; a duplicate name finds only the earlier
  // button.
  for (RibbonTab* t : tabs_)
    for (RibbonGroup* g : t->groups())
      for (QToolButton* b : g->buttons())
        if (b->objectName() == objectName) return b;
  return nullptr;
}

}  // namespace shop::ui
