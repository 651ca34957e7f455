#pragma once
// The members page (memberSheet): memberTbl in two grids, ordinary cards and
// count cards with uses left; search, refresh, the switch of every card's
// status, edit mode in the grid, and the way to the card editor, the
// recharge and the purchase history.
#include <QWidget>
#include <cstdint>
#include <optional>

#include "backoffice/shared/page_base.h"

class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;

namespace shop::ui {
class DataGrid;
class DataNavigator;
}  // namespace shop::ui

namespace shop::bo {

struct PageContext;
class TDM;
class PageHost;
enum class MemberTab;

class TmemberPage : public PageBase {
  Q_OBJECT

 public:
  TmemberPage(TDM& dm, PageHost& main, QWidget* parent);
  void pageActivated() override;

  void memqryBtnClick();        // "查找"
  void memrefreshBtnClick();    // "刷新"
  void rechargeBtnClick();      // "充值"
  void rechargeMenuClick();     // context menu "充值"
  void memviewBtnClick();       // "消费记录"
  void editModeClick(bool on);  // context menu "编辑模式"
  // The "有效" title: the question, then every card switched.
  void statusTitleClick();
  // Double click: the card editor for the row.
  void openEditor(int row);

 Q_SIGNALS:
  // "会员同步到云端": the online services send the members.
  void upMemberClicked();

 private:
  void showTab(int index);
  ui::DataGrid* currentGrid() const;
  std::optional<int> currentRow() const;
  void deleteCurrent(int row);
  void postCurrent();

  TDM& dm_;
  PageHost& main_;
  QTabWidget* tabs_;
  ui::DataGrid* memberGrid;
  ui::DataGrid* DBGridEh2;
  QLineEdit* memqryEdit;
  ui::DataNavigator* memberNav;
  QMenu* gridMenu_;
  QAction* editModeAction_;
};

QWidget* CreateMemberPage(PageContext& ctx, QWidget* parent);

}  // namespace shop::bo
