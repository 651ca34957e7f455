#pragma once
#include "backoffice/goods/goods_columns.h"
#include "backoffice/shared/page_base.h"
// 商品查询 (goodsquerysheet): goods by barcode, then goods number, then name,
// exactly or as part of the text; hidden goods are found, services never.
#include <QWidget>

class QCheckBox;
class QLineEdit;
class QMenu;
class QAction;

namespace shop::ui {
class DataGrid;
template <typename Col>
class PageModel;
}  // namespace shop::ui

namespace shop::bo {

struct PageContext;
class TDM;
class PageHost;
enum class GoodsQueryCol;

class TGoodsQueryPage : public PageBase {
  Q_OBJECT

 public:
  TGoodsQueryPage(TDM& dm, PageHost& main, QWidget* parent);
  void pageActivated() override;  // goodsquerysheetShow
  void goodsqryBtnClick();
  void goodsqeyGridDblClick();
  void goodsqrypopMenuPopup();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TDM& dm_;
  PageHost& main_;
  QLineEdit* queryEdit;
  QCheckBox* mohuChk;
  ui::PageModel<GoodsQueryCol>* goodsQuery;
  ui::DataGrid* goodsqeyGrid;
  QMenu* goodsqrypopMenu;
  QAction* editGoodsAct;
};

QWidget* CreateGoodsQueryPage(PageContext& ctx, QWidget* parent);

}  // namespace shop::bo
