#pragma once
// 销售人员 (SalesSheet): the salespeople the till credits, their sales of a
// chosen period beside the cumulative ones, and each one's sales record.
#include <QWidget>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "backoffice/shared/page_base.h"
#include "common/core/text/money.h"

class QDateEdit;
class QLabel;
class QLineEdit;

namespace shop::ui {
class DataGrid;
}

namespace shop::bo {

struct PageContext;
class TDM;
class PageHost;

class TSalesSheet : public PageBase {
  Q_OBJECT

 public:
  TSalesSheet(TDM& dm, PageHost& main, QWidget* parent);

  void pageActivated() override { SalesSheetShow(); }
  void SalesSheetShow();
  void DBGridEh6CellClick(int row);
  void cxButton6Click();     // 增加销售员
  void saveSaleBtnClick();   // 保存
  void delSaleBtnClick();    // 删除
  void viewSalesBtnClick();  // 查看销售记录

 private:
  int64_t salesIdAt(int row) const;
  void reopen(int64_t selectId);
  // Reads 本月销售 of every salesperson for the chosen period, once.
  void readPeriodSales();

  TDM& dm_;
  PageHost& main_;
  ui::DataGrid* DBGridEh6;
  QDateEdit* salesMonth_from;
  QDateEdit* salesMonth_to;
  QLabel* salesLbl;
  QLineEdit* salesNoEdit;
  QLineEdit* salesNameEdit;
  QLineEdit* remarkEdit;
  int64_t editing_ = 0;  // the salesperson being edited; 0 with a new one
  // sales_id → sales of the period, shared with the grid's column.
  std::shared_ptr<std::unordered_map<int64_t, Money>> periodSales_ =
      std::make_shared<std::unordered_map<int64_t, Money>>();
};

QWidget* CreateSalesSheet(PageContext& ctx, QWidget* parent);

}  // namespace shop::bo
