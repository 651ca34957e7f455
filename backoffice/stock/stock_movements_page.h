#pragma once
#include "backoffice/shared/page_base.h"
#include "backoffice/stock/movement_columns.h"
// 库存异动 (yidongsheet): the stock movements with their total, a new
// movement, deleting one (the stock stays), and the export to Excel.
#include <QWidget>

namespace shop::ui {
class DataGrid;
template <typename Col>
class PageModel;
}  // namespace shop::ui

namespace shop::bo {

struct PageContext;
class TDM;
class PageHost;
enum class MovementCol;

class TYidongPage : public PageBase {
  Q_OBJECT

 public:
  TYidongPage(TDM& dm, PageHost& main, QWidget* parent);
  void pageActivated() override;  // yidongsheetShow
  void addYidongBtnClick();
  void delYidongBtnClick();
  void exportYidongBtnClick();

 private:
  TDM& dm_;
  PageHost& main_;
  ui::PageModel<MovementCol>* yidongTbl;
  ui::DataGrid* yidongGrid;
};

QWidget* CreateYidongPage(PageContext& ctx, QWidget* parent);

}  // namespace shop::bo
