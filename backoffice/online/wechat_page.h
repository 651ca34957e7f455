#pragma once
// 微信设置 of the settings page: the QR code that binds a WeChat account to the
// shop's notices, the accounts bound with their head pictures, "刷新" and
// "解除绑定". A standalone widget the settings page places; pageShown()
// starts both requests on the task pool. Each reply carries the show it
// belongs to, so the reply of an earlier show never overwrites a later one.
#include <QWidget>

#include "backoffice/shared/page_base.h"

class QLabel;
class QTreeWidget;

namespace shop::bo {

class TDM;

class TwxSettingsPage : public PageBase {
  Q_OBJECT

 public:
  TwxSettingsPage(TDM& dm, QWidget* parent);
  void pageShown();
  void pageActivated() override { pageShown(); }
  void cxButton17Click();  // 刷新
  void cxButton13Click();  // 解除绑定
  // The notice QR code's address shown now (empty before a reply).
  QString noticeQrText() const { return noticeQr_; }

 private:
  void requestNoticeQrCode();
  void requestWeChatBindings();

  TDM& dm_;
  QLabel* Label31;
  QLabel* psBarcode1;
  QLabel* Label33;
  QTreeWidget* memListView;
  QString noticeQr_;
  int show_ = 0;      // stamp of the page's latest show
  int bindings_ = 0;  // stamp of the latest binding list request
};

}  // namespace shop::bo
