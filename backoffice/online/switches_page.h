#pragma once
// The online services' switches of the settings page: "支付设置" (the four
// payment switches with their notes) and the three WeChat notices of
// "高级设置". Standalone widgets that the settings page places; each reads
// the services table on pageShown() and writes one switch per click.
#include <QWidget>
#include <vector>

#include "backoffice/shared/page_base.h"
#include "common/services/online/service_switches.h"

class QCheckBox;

namespace shop::bo {

class TDM;

class TserviceSwitches : public PageBase {
  Q_OBJECT

 public:
  // With notes, the payment sub-page's texts are shown above and below.
  TserviceSwitches(TDM& dm, const std::vector<ServiceSwitch>& switches, bool paymentNotes, QWidget* parent);
  // Every box as its service's first row says (no row: off).
  void pageShown();
  void pageActivated() override { pageShown(); }

 private:
  void switchClicked(QCheckBox* box, const ServiceSwitch& s);

  TDM& dm_;
  std::vector<std::pair<QCheckBox*, ServiceSwitch>> boxes_;
};

// 支付设置 and the notices of 高级设置.
QWidget* CreatePaySettingsPage(TDM& dm, QWidget* parent);
QWidget* CreateNoticeSwitches(TDM& dm, QWidget* parent);

}  // namespace shop::bo
