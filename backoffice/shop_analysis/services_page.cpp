/*
 * The services page of the VIP window: a checkbox mirrors a stored service switch, and a button
 * hands a restore of the database from the cloud copy to a callback in the window's options. The
 * switch is read from the database each time the page is activated and written back on each user
 * click. The restore first requires the shop to be online and known. The page keeps a reference to
 * the window's options, which the window owns for its whole life.
 */
#include "backoffice/shop_analysis/services_page.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "backoffice/shared/online_check.h"
#include "backoffice/shared/page_widgets.h"
#include "backoffice/shared/tdm.h"
#include "backoffice/shop_analysis/vip_services_window.h"
#include "common/services/online/service_switches.h"
#include "common/ui/guard.h"

namespace shop::bo {

TzengzhiServicesPage::TzengzhiServicesPage(TDM& dm, const ZengzhiOptions& options, QWidget* window,
                                           QWidget* parent)
    : PageBase(parent), dm_(dm), options_(options), window_(window) {
  auto* box = new QGroupBox(QStringLiteral("云备份"), this);
  box->setObjectName("cloudBox");
  cloudBackupChk = new QCheckBox(QStringLiteral("开通云备份功能"), box);
  cloudBackupChk->setObjectName("cloudBackupChk");
  auto* note = new QLabel(QStringLiteral("开通后，收银台会把数据库备份到云端，需要时可从云端恢复。"), box);
  note->setStyleSheet("color: #6b7a90;");
  cloudRestoreBtn = MakeButton("cloudRestoreBtn", QStringLiteral("从云备份恢复数据库"), box);
  // The button is enabled only when the options carry a cloudRestore callback.
  cloudRestoreBtn->setEnabled(static_cast<bool>(options_.cloudRestore));
  auto* inner = new QVBoxLayout(box);
  inner->addWidget(cloudBackupChk);
  inner->addWidget(note);
  inner->addWidget(cloudRestoreBtn, 0, Qt::AlignLeft);
  auto* v = new QVBoxLayout(this);
  v->addWidget(box);
  v->addStretch();
  // `clicked` fires only on a user's click, never on setChecked, so reloading the box in pageShown
  // does not write the switch back.
  ui::ConnectGuarded(cloudBackupChk, &QCheckBox::clicked, this, [this] { cloudBackupChkClick(); });
  ui::ConnectGuarded(cloudRestoreBtn, &QPushButton::clicked, this, [this] { cloudRestoreBtnClick(); });
}

void TzengzhiServicesPage::pageShown() {
  // Reread on every activation, so the box shows the stored value even if it changed after the
  // page was built.
  cloudBackupChk->setChecked(ReadServiceSwitch(dm_.conn(), QString::fromUtf8(kCloudBackupService)));
}

void TzengzhiServicesPage::cloudBackupChkClick() {
  // When `clicked` fires, isChecked already holds the new state, so that state is written as is.
  SetServiceSwitch(dm_.conn(), QString::fromUtf8(kCloudBackupService), cloudBackupChk->isChecked());
}

void TzengzhiServicesPage::cloudRestoreBtnClick() {
  // The copy lies in the cloud: without the network or the shop's id there is nothing to fetch.
  if (!RequireOnlineShop(dm_.state())) return;
  // The callback is tested again, so the click does nothing when no callback was given; the dialog
  // is passed to it as the window.
  if (options_.cloudRestore) options_.cloudRestore(*window_);
}

QWidget* CreateServicesPage(ZengzhiContext& ctx, QWidget* parent) {
  return new TzengzhiServicesPage(ctx.dm, ctx.options, &ctx.window, parent);
}

}  // namespace shop::bo
