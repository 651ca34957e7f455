#pragma once
// 微信支付管理 (TFrmWebChatPay) and 支付宝支付管理 (TFrmAliPay): one window over
// a mode: the paid orders with their totals and the shop's balance with the
// payment service, "刷新信息" and "申请提现".
#include <QDialog>
#include <functional>

#include "backoffice/online/payment_record_columns.h"
#include "common/services/online/payment_records.h"

class QLabel;

namespace shop::ui {
class DataGrid;
}

namespace shop::bo {

struct PageContext;
class TDM;

class TFrmPayRecords : public QDialog {
  Q_OBJECT

 public:
  // openUrl: the desktop's browser by default.
  TFrmPayRecords(TDM& dm, PayMode mode, std::function<void(const QString&)> openUrl = {},
                 QWidget* parent = nullptr);

  void refreshBtnClick();   // 刷新信息
  void withdrawBtnClick();  // 申请提现

 private:
  void queryAccount();
  void showRecords();
  void showTotals(const PayTotals& t);

  TDM& dm_;
  PayMode mode_;
  std::function<void(const QString&)> openUrl_;
  QLabel* accountLbl;
  ui::DataGrid* grid_;
  ui::PageModel<PayRecordCol>* model_;
  int query_ = 0;   // the latest account query; older replies are dropped
  int totals_ = 0;  // the latest totals read beside a long list
};

QDialog* CreateWebChatPayForm(PageContext& ctx, QWidget* parent);
QDialog* CreateAliPayForm(PageContext& ctx, QWidget* parent);

}  // namespace shop::bo
