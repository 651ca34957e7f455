#pragma once
// Our ribbon: a row of tabs, each a strip of groups of large tool buttons
// (icon above the caption) with the group caption underneath.
#include <QIcon>
#include <QList>
#include <QString>
#include <QToolButton>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QMenu;
class QStackedWidget;
class QTabBar;

namespace shop::ui {

class RibbonGroup : public QWidget {
  Q_OBJECT

 public:
  RibbonGroup(const QString& caption, QWidget* parent);
  QToolButton* addButton(const QString& caption, const QString& objectName, const QIcon& icon = {});
  QString caption() const;
  const QList<QToolButton*>& buttons() const { return buttons_; }

 private:
  QHBoxLayout* row_;
  QLabel* caption_;
  QList<QToolButton*> buttons_;
};

class RibbonTab : public QWidget {
  Q_OBJECT

 public:
  RibbonTab(const QString& name, QWidget* parent);
  RibbonGroup* addGroup(const QString& caption);
  QString name() const { return name_; }
  const QList<RibbonGroup*>& groups() const { return groups_; }

 private:
  QString name_;
  QHBoxLayout* row_;
  QList<RibbonGroup*> groups_;
};

class RibbonBar : public QWidget {
  Q_OBJECT

 public:
  explicit RibbonBar(QWidget* parent = nullptr);

  RibbonTab* addTab(const QString& name, const QString& objectName);
  int count() const;
  RibbonTab* tab(int index) const;
  RibbonTab* tab(const QString& name) const;
  int currentIndex() const;
  RibbonTab* currentTab() const;
  void setCurrentTab(int index);
  void setCurrentTab(RibbonTab* tab);
  void setCurrentTab(const QString& name);
  // A button with its menu left of the tabs (the application menu).
  QToolButton* setApplicationMenu(const QString& caption, QMenu* menu);
  // The button with that object name on any tab, or nullptr.
  QToolButton* findButton(const QString& objectName) const;
  QTabBar* tabBar() const { return tabBar_; }

 Q_SIGNALS:
  void currentTabChanged(int index);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QTabBar* tabBar_;
  QStackedWidget* pages_;
  QToolButton* appButton_ = nullptr;
  QHBoxLayout* top_;
  QList<RibbonTab*> tabs_;
};

}  // namespace shop::ui
