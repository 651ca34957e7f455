/*
 * Shows and saves the shop's basic information: shop name, receipt title and closing words, the
 * owner's mobile and the receipt's extra text. pageShown reads the form through ReadShopInfoForm,
 * which also receives the program folder. showForm fills the boxes and keeps a copy in read_.
 * shopsaveBtnClick passes that copy and the boxes' values to SaveShopInfoForm; on success it hands
 * the extra text to the host, refreshes the TDM's shop state and reads the form again.
 */
#include "backoffice/settings/basic_settings_page.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "backoffice/shared/page_host.h"
#include "backoffice/shared/page_widgets.h"
#include "backoffice/shared/tdm.h"
#include "common/services/settings/setting_sheet.h"
#include "common/ui/guard.h"
#include "common/ui/prompter.h"

namespace shop::bo {

namespace {

QLineEdit* BasicBox(const char* name, int maxLength, QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QLatin1String(name));
  // Each box is capped by its own length constant, so typing stops at the limit.
  e->setMaxLength(maxLength);
  e->setMinimumWidth(260);
  return e;
}

}  // namespace

TsettingBasicPage::TsettingBasicPage(TDM& dm, PageHost& main, QWidget* parent)
    : PageBase(parent), dm_(dm), main_(main) {
  shopNameEdit = BasicBox("shopNameEdit", kShopNameMax, this);
  printTitleEdit = BasicBox("printTitleEdit", kPrintTitleMax, this);
  welcomeEdit = BasicBox("welcomeEdit", kWelcomeMax, this);
  telEdit = BasicBox("telEdit", kTelMax, this);
  usertxt = new QPlainTextEdit(this);
  usertxt->setObjectName("usertxt");
  usertxt->setMinimumHeight(120);
  shopsaveBtn = MakeButton("shopsaveBtn", QStringLiteral("保存设置"), this);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("店铺名称(*):"), shopNameEdit);
  form->addRow(QStringLiteral("小票标题(*):"), printTitleEdit);
  form->addRow(QStringLiteral("小票下方欢迎词:"), welcomeEdit);
  form->addRow(QStringLiteral("店主手机(*):"), telEdit);
  form->addRow(QStringLiteral("附加打印文本："), usertxt);
  auto* bar = new QHBoxLayout;
  bar->addStretch();
  bar->addWidget(shopsaveBtn);
  // The boxes keep a readable width on a wide window.
  auto* body = new QWidget(this);
  body->setMaximumWidth(640);
  auto* inner = new QVBoxLayout(body);
  inner->setContentsMargins(0, 0, 0, 0);
  inner->addLayout(form);
  inner->addLayout(bar);
  auto* v = new QVBoxLayout(this);
  v->addWidget(body);
  v->addStretch();
  ui::ConnectGuarded(shopsaveBtn, &QPushButton::clicked, this, [this] { shopsaveBtnClick(); });
}

// Reads again on every activation, so unsaved edits are thrown away.
void TsettingBasicPage::pageShown() { showForm(ReadShopInfoForm(dm_.conn(), dm_.state().AppPath)); }

void TsettingBasicPage::showForm(const ShopInfoForm& f) {
  shopNameEdit->setText(f.shopName);
  printTitleEdit->setText(f.printTitle);
  welcomeEdit->setText(f.welcome);
  telEdit->setText(f.tel);
  usertxt->setPlainText(f.extraText);
  read_ = f;
}

ShopInfoForm TsettingBasicPage::formShown() const {
  // The brace order must follow ShopInfoForm's member order: name, title, welcome, tel, then extra
  // text.
  return {shopNameEdit->text(), printTitleEdit->text(), welcomeEdit->text(), telEdit->text(),
          usertxt->toPlainText()};
}

void TsettingBasicPage::shopsaveBtnClick() {
  const ShopInfoForm f = formShown();
  const SettingSave r = SaveShopInfoForm(dm_.conn(), dm_.state().AppPath, read_, f);
  if (r.ok) {
    // After a successful save, the host's receipt text and the TDM's shop state are refreshed
    // before the boxes are read back.
    main_.setReceiptExtraText(f.extraText);
    dm_.readShopState();
    showForm(ReadShopInfoForm(dm_.conn(), dm_.state().AppPath));
  }
  // Shown on success and on failure; a failed save leaves the boxes and read_ unchanged.
  ShowInfoBox(r.message);
}

QWidget* CreateSettingBasicPage(PageContext& ctx, QWidget* parent) {
  return new TsettingBasicPage(ctx.dm, ctx.main, parent);
}

}  // namespace shop::bo
