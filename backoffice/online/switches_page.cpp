/*
 * Builds a column of check boxes, one per service switch, optionally framed by the payment notes,
 * and keeps each box in step with the services table. The constructor pairs every box with its
 * switch in boxes_ and wires its click. pageShown() reads each switch into its box, and a click
 * writes only the clicked switch back. Both paths block the box's signals while they set it from
 * code.
 */
#include "backoffice/online/switches_page.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

#include "backoffice/shared/tdm.h"
#include "common/ui/guard.h"

namespace shop::bo {

TserviceSwitches::TserviceSwitches(TDM& dm, const std::vector<ServiceSwitch>& switches, bool paymentNotes,
                                   QWidget* parent)
    : PageBase(parent), dm_(dm) {
  auto* v = new QVBoxLayout(this);
  if (paymentNotes) v->addWidget(new QLabel(QStringLiteral("前台结算支付设置:"), this));
  for (const ServiceSwitch& s : switches) {
    auto* box = new QCheckBox(QString::fromUtf8(s.caption), this);
    box->setObjectName(QLatin1String(s.objectName));
    v->addWidget(box);
    boxes_.emplace_back(box, s);
    // The lambda holds its own copy of the switch, so the handler does not point into the loop's
    // range or into boxes_.
    connect(box, &QCheckBox::clicked, this, [this, box, s] { switchClicked(box, s); });
  }
  if (paymentNotes) {
    auto* note = new QLabel(QStringLiteral("注：转账方式是指自行打印个人收款二维码供客户扫描"), this);
    note->setStyleSheet(QStringLiteral("color: #6b7a90;"));
    v->addWidget(note);
  }
  v->addStretch();
}

void TserviceSwitches::pageShown() {
  ui::Guarded([&] {
    for (auto& [box, s] : boxes_) {
      const QSignalBlocker quiet(box);
      box->setChecked(ReadServiceSwitch(dm_.conn(), QString::fromUtf8(s.sername)));
    }
  });
}

void TserviceSwitches::switchClicked(QCheckBox* box, const ServiceSwitch& s) {
  // clicked is emitted after the box has toggled, so isChecked() is already the state the user
  // asked for.
  const bool on = box->isChecked();
  bool written = false;
  ui::Guarded([&] {
    SetServiceSwitch(dm_.conn(), QString::fromUtf8(s.sername), on);
    written = true;
  });
  if (!written) {
    // The file keeps the old state; so does the box.
    const QSignalBlocker quiet(box);
    box->setChecked(!on);
  }
}

QWidget* CreatePaySettingsPage(TDM& dm, QWidget* parent) {
  // Payment switches show the notes; the notice switches at 63 do not.
  auto* w = new TserviceSwitches(dm, PaymentSwitches(), true, parent);
  w->setObjectName("paySettingsPage");
  return w;
}

QWidget* CreateNoticeSwitches(TDM& dm, QWidget* parent) {
  auto* w = new TserviceSwitches(dm, NoticeSwitches(), false, parent);
  w->setObjectName("noticeSwitches");
  return w;
}

}  // namespace shop::bo
