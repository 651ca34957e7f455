#pragma once
// 商品浏览 (Goodsbrwsheet): the class tree beside the goods list and the
// services list; the editors, deletes, the stock clear and the label queue
// start here.
#include <QWidget>
#include <functional>
#include <vector>

#include "backoffice/shared/page_base.h"

class QComboBox;
class QMenu;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QAction;
class QDialog;

namespace shop::ui {
class DataGrid;
}

namespace shop::bo {

struct PageContext;
class TDM;
class PageHost;

// After a goods row was saved: the goods list and, when it shows, the query.
void RefreshGoodsViews(TDM& dm, PageHost& main);

class TGoodsPage : public PageBase {
  Q_OBJECT

 public:
  TGoodsPage(TDM& dm, PageHost& main, QWidget* parent);
  void pageActivated() override;  // GoodsbrwsheetShow

  void BuildClassTree();
  void classTreeViewClick();
  void kucunCbxSelect();
  void addGoodsBtnClick();
  void cxButton7Click();  // services "增加"
  void goods1editClick();
  void svreditBtnClick();
  void goodsdelMenuClick();
  void goods2DelBtnClick();
  void good1reflashClick();
  void amountclearClick();
  void printbarcodeClick();
  void addClassClick();
  void editClassClick();
  void delClassClick();
  void leibiePopUpPopup();
  void uploadStockClick();

  // The node selected in the tree ("" when none) and its root's text.
  QString selectedNode() const;
  bool servicesShown() const;

 private:
  void TabSheet1Show();
  void applyGoodsFilter();
  void openClassDialog(bool edit);
  std::vector<int> selectedRows(const ui::DataGrid* grid) const;
  QString rootOf(const QTreeWidgetItem* item) const;

  TDM& dm_;
  PageHost& main_;
  QTreeWidget* classTreeView;
  QToolButton* classSetBtn;
  QMenu* leibiePopUp;
  QAction* addClassAct;
  QAction* editClassAct;
  QAction* delClassAct;
  QStackedWidget* goodsviewPage;
  QComboBox* kucunCbx;
  QMenu* goods1Popup;
  QAction* reflashAct;
  QAction* editAct;
  QAction* delAct;
  QAction* printAct;
  QAction* clearAct;
  QToolButton* goodsDelBtn;
  QToolButton* goodsEditBtn;
  ui::DataGrid* goods1dbGrid;
  ui::DataGrid* goods2Grid;
  double threshold_ = 3;
  QString goodsNode_;  // the goods node whose rows show
  QString goodsRoot_;
};

QWidget* CreateGoodsPage(PageContext& ctx, QWidget* parent);
// The catalogue's dialogs as the ribbon opens them (no class preset).
QDialog* CreateAddGoodsDialog(PageContext& ctx, QWidget* parent);
QDialog* CreateSvrEditDialog(PageContext& ctx, QWidget* parent);

}  // namespace shop::bo
