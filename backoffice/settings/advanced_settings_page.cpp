/*
 * Shows and saves the advanced settings row: stock warning, points rate, lowest discount, the
 * till's switches and the day-summary password. It also hosts extra widgets from other areas below
 * them. pageShown activates the extras, then fills the boxes through showForm, which also keeps
 * the row as read in read_. setSaveBtnClick passes read_ and the boxes' current values to
 * SaveAdvancedForm and, on success, reads and shows the row again. The autostart box acts at once
 * when clicked instead of waiting for the save.
 */
#include "backoffice/settings/advanced_settings_page.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "backoffice/shared/page_host.h"
#include "backoffice/shared/page_widgets.h"
#include "backoffice/shared/tdm.h"
#include "common/services/settings/setting_sheet.h"
#include "common/ui/guard.h"
#include "common/ui/prompter.h"
#include "platform/autostart.h"

namespace shop::bo {

TsettingAdvancedPage::TsettingAdvancedPage(PageContext& ctx, std::vector<AdvancedSettingExtra> extras,
                                           QWidget* parent)
    : PageBase(parent), dm_(ctx.dm), extras_(std::move(extras)) {
  lowWarningEdit = new QLineEdit(this);
  lowWarningEdit->setObjectName("lowWarningEdit");
  lowWarningEdit->setMaximumWidth(80);
  addRateEdit = new QLineEdit(this);
  addRateEdit->setObjectName("addRateEdit");
  addRateEdit->setMaximumWidth(60);
  mindisEdit = new QSpinBox(this);
  mindisEdit->setObjectName("mindisEdit");
  mindisEdit->setRange(0, 100);
  // Accepts 0 to 100, with 折 shown after the number.
  mindisEdit->setSuffix(QStringLiteral("折"));
  mindisEdit->setMaximumWidth(100);
  zeromsgChk = new QCheckBox(QStringLiteral("收银时如果负库存弹出提示"), this);
  zeromsgChk->setObjectName("zeromsgChk");
  runchk = new QCheckBox(QStringLiteral("收银台随Windows启动"), this);
  runchk->setObjectName("runchk");
  viewneedpswChk = new QCheckBox(QStringLiteral("前台查看日小结需要密码："), this);
  viewneedpswChk->setObjectName("viewneedpswChk");
  ViewpswEdit = new QLineEdit(this);
  ViewpswEdit->setObjectName("ViewpswEdit");
  ViewpswEdit->setMaxLength(kViewPasswordMax);
  // Echoes as a password; the box is visible only while viewneedpswChk is ticked.
  ViewpswEdit->setEchoMode(QLineEdit::Password);
  ViewpswEdit->setMaximumWidth(160);
  ViewpswEdit->setPlaceholderText(QStringLiteral("留空则不修改"));
  setSaveBtn = MakeButton("setSaveBtn", QStringLiteral("保存设置"), this);

  auto* rate = new QHBoxLayout;
  rate->addWidget(new QLabel(QStringLiteral("每消费"), this));
  rate->addWidget(addRateEdit);
  rate->addWidget(new QLabel(QStringLiteral("元积1分"), this));
  rate->addStretch();
  auto* view = new QHBoxLayout;
  view->addWidget(viewneedpswChk);
  view->addWidget(ViewpswEdit);
  view->addStretch();
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("低库存提示数量:"), lowWarningEdit);
  form->addRow(QStringLiteral("积分比例:"), rate);
  form->addRow(QStringLiteral("允许最低折扣:"), mindisEdit);
  auto* bar = new QHBoxLayout;
  bar->addStretch();
  bar->addWidget(setSaveBtn);
  auto* body = new QWidget(this);
  body->setMaximumWidth(640);
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(body);
  outer->addStretch();
  auto* v = new QVBoxLayout(body);
  v->setContentsMargins(0, 0, 0, 0);
  v->addLayout(form);
  v->addWidget(zeromsgChk);
  v->addWidget(runchk);
  v->addLayout(view);
  for (const AdvancedSettingExtra& x : extras_) {
    QWidget* w = x.create(ctx, body);
    // The name set here is how pageShown finds the widget again through findChild.
    w->setObjectName(QLatin1String(x.objectName));
    v->addWidget(w);
  }
  v->addLayout(bar);
  ui::ConnectGuarded(setSaveBtn, &QPushButton::clicked, this, [this] { setSaveBtnClick(); });
  ui::ConnectGuarded(viewneedpswChk, &QCheckBox::clicked, this, [this] { viewneedpswChkClick(); });
  // clicked, not toggled: filling the box from the row must not touch the entry.
  ui::ConnectGuarded(runchk, &QCheckBox::clicked, this, [this] { runchkClick(); });
}

void TsettingAdvancedPage::pageShown() {
  for (const AdvancedSettingExtra& x : extras_)
    ActivatePage(findChild<QWidget*>(QLatin1String(x.objectName)));
  showForm(ReadAdvancedForm(dm_.conn()));
}

void TsettingAdvancedPage::showForm(const AdvancedForm& f) {
  lowWarningEdit->setText(f.lowWarning);
  addRateEdit->setText(f.addRate);
  mindisEdit->setValue(f.mindis);
  zeromsgChk->setChecked(f.zeromsg);
  runchk->setChecked(f.autorun);
  viewneedpswChk->setChecked(f.needpsw);
  // Emptied on every show, so an untouched box leaves the stored password unchanged, as the
  // placeholder says.
  ViewpswEdit->clear();
  // setChecked does not emit clicked, so the password box's visibility is set by a direct call.
  viewneedpswChkClick();
  // read_ is the baseline that the next save compares against.
  read_ = f;
}

AdvancedForm TsettingAdvancedPage::formShown() const {
  AdvancedForm f;
  f.lowWarning = lowWarningEdit->text();
  f.addRate = addRateEdit->text();
  f.mindis = mindisEdit->value();
  f.zeromsg = zeromsgChk->isChecked();
  f.autorun = runchk->isChecked();
  f.needpsw = viewneedpswChk->isChecked();
  // The password is passed as typed, empty included.
  f.viewPassword = ViewpswEdit->text();
  return f;
}

void TsettingAdvancedPage::viewneedpswChkClick() { ViewpswEdit->setVisible(viewneedpswChk->isChecked()); }

void TsettingAdvancedPage::setSaveBtnClick() {
  const SettingSave r = SaveAdvancedForm(dm_.conn(), read_, formShown());
  // The row as saved, with what other windows saved meanwhile.
  if (r.ok) showForm(ReadAdvancedForm(dm_.conn()));
  // The service's message is shown whether or not the save worked; after a failure the boxes and
  // read_ are left as they were.
  ShowInfoBox(r.message);
}

void TsettingAdvancedPage::runchkClick() {
  // Passes the box's new state and the path AppPath followed by the literal program name; after a
  // failure the box keeps the state it was clicked to.
  if (!platform::SetAutostart(runchk->isChecked(), dm_.state().AppPath + QStringLiteral("Tallowin")))
    ShowInfoBox(QStringLiteral("无法设置自动启动项，请检查杀毒软件设置。"));
}

}  // namespace shop::bo
