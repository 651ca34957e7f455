/*
 * Runs the first-run set-up as three pages in a stacked widget, moved between only by the pages'
 * buttons, with a step bar whose highlighted label follows showStep. Page one checks and saves the
 * shop name and the owner's mobile. Page two saves the receipt title and writes the printer choice
 * into the till's settings file, then asks the online service for a follow code in the background
 * and shows it as a QR image. Page three sends the shop's details without waiting for a reply and
 * accepts. The free functions in the wizard namespace build the request bodies and read the
 * replies without any window.
 */
#include "backoffice/startup/wizard_form.h"

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <filesystem>
#include <stdexcept>

#include "backoffice/shared/tdm.h"
#include "common/core/background.h"
#include "common/core/net/http.h"
#include "common/core/net/request_form.h"
#include "common/core/settings.h"
#include "common/core/text/till_ini.h"
#include "common/core/user_error.h"
#include "common/services/settings/shop_settings.h"
#include "common/ui/guard.h"
#include "common/ui/prompter.h"
#include "common/ui/qr_image.h"
#include "platform/system_printers.h"

namespace shop::bo {

// An empty name and the default name both count as a shop not yet set up.
bool NeedsWizard(const QString& shopName) { return shopName.isEmpty() || shopName == kDefaultShopName; }

namespace wizard {

QStringList ShopTypes() {
  return {QStringLiteral("美容美发"), QStringLiteral("健身会所"), QStringLiteral("洗浴足疗"),
          QStringLiteral("KTV"),      QStringLiteral("保健按摩"), QStringLiteral("汽修装潢"),
          QStringLiteral("汽车租赁"), QStringLiteral("洗车"),     QStringLiteral("旅行社"),
          QStringLiteral("儿童乐园"), QStringLiteral("文印店"),   QStringLiteral("家电维修"),
          QStringLiteral("教育培训"), QStringLiteral("干洗店"),   QStringLiteral("家政"),
          QStringLiteral("其他")};
}

void WritePrinterChoice(const QString& iniPath, const QString& printer) {
  const std::string failed =
      "无法写入打印设置文件 " + std::filesystem::path(iniPath.toStdString()).filename().string();
  bool saved = false;
  try {
    IniFile ini(iniPath.toStdString());
    // The no-printer entry sets dayin to true and leaves any stored printer key as it was. A real
    // printer sets dayin to false and stores the printer's name.
    if (printer == kNoPrinter) {
      ini.WriteBool(kTillIniSection, "dayin", true);
    } else {
      ini.WriteBool(kTillIniSection, "dayin", false);
      ini.WriteString(kTillIniSection, "printer", printer.toStdString());
    }
    saved = ini.Save();
  } catch (const std::exception&) {
    // A file that cannot even be read (a folder in its place) cannot be written either.
    saved = false;
  }
  if (!saved) throw UserRefusal(failed);
}

std::string QrRequestBody(const QString& shopId) { return RequestBody(NewRequest(shopId.toStdString())); }

// A failed reply, or one that does not parse, gives an empty address, which the caller treats as
// no code.
QString QrUrlFromReply(const std::string& reply) {
  if (!ReplySucceeded(reply)) return {};
  const auto json = ParseReply(reply);
  return json ? QString::fromStdString(ReplyField(*json, "url")) : QString();
}

// The industry is always the fixed 服务业. Only the sub-type comes from the combo box, and it is
// empty when no type was chosen.
std::string ShopInfoBody(const QString& shopId, const QString& name, const QString& tel,
                         const QString& shopType) {
  ApiJson body = NewRequest(shopId.toStdString());
  body["shopname"] = name.toStdString();
  body["tel"] = tel.toStdString();
  body["industry"] = "服务业";
  body["industry_type"] = shopType.toStdString();
  return RequestBody(body);
}

}  // namespace wizard

namespace {

QLabel* PageTitle(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setStyleSheet("font-size: 16px; font-weight: bold; color: #165ca8; padding-bottom: 6px;");
  return l;
}

}  // namespace

TwizardForm::TwizardForm(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
  setObjectName("TwizardForm");
  setWindowTitle(QStringLiteral("初次使用，请先进行简短的三步设置"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
  setModal(true);
  setMinimumSize(520, 380);

  pages_ = new QStackedWidget(this);  // the pages' tabs are hidden: the buttons lead
  pages_->addWidget(buildShopPage());
  pages_->addWidget(buildPrintPage());
  pages_->addWidget(buildWeChatPage());
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(24, 16, 24, 18);
  outer->addLayout(buildStepBar());
  outer->addWidget(line);
  outer->addWidget(pages_);

  // In these fields, Enter moves focus to the next field instead of pressing the default button,
  // so a half-filled page is not submitted.
  for (QWidget* w :
       std::initializer_list<QWidget*>{shopnameEdit, shoptypeCBX, telEdit, printtitleEdit, printerCbx})
    w->installEventFilter(this);

  // FormCreate
  shopidEdit->setText(dm_.state().ShopID);
  printerCbx->addItems(platform::SystemPrinterNames());
  // The no-printer entry is inserted at index 0, ahead of the system printers, and selected, so it
  // is the default choice.
  printerCbx->insertItem(0, kNoPrinter);
  printerCbx->setCurrentIndex(0);
  showStep(1);

  ui::ConnectGuarded(step1Btn, &QPushButton::clicked, this, [this] { step1BtnClick(); });
  ui::ConnectGuarded(step2Btn, &QPushButton::clicked, this, [this] { step2BtnClick(); });
  ui::ConnectGuarded(step3Btn, &QPushButton::clicked, this, [this] { step3BtnClick(); });
  // Back keeps what was typed; the next 下一步 saves it again.
  ui::ConnectGuarded(backBtn2, &QPushButton::clicked, this, [this] { showStep(1); });
  ui::ConnectGuarded(backBtn3, &QPushButton::clicked, this, [this] { showStep(2); });
}

// Page 1 "店铺设置".
QWidget* TwizardForm::buildShopPage() {
  auto* p1 = new QWidget;
  p1->setObjectName("TabSheet1");
  shopidEdit = new QLineEdit(p1);
  shopidEdit->setObjectName("shopidEdit");
  shopidEdit->setEnabled(false);
  shopnameEdit = new QLineEdit(p1);
  shopnameEdit->setObjectName("shopnameEdit");
  shopnameEdit->setMaxLength(32);
  shoptypeCBX = new QComboBox(p1);
  shoptypeCBX->setObjectName("shoptypeCBX");
  shoptypeCBX->addItems(wizard::ShopTypes());
  // No type is preselected, so currentText stays empty until the user picks one.
  shoptypeCBX->setCurrentIndex(-1);
  telEdit = new QLineEdit(p1);
  telEdit->setObjectName("telEdit");
  // The length limits only restrict typing; CheckShopBasics still decides what is accepted.
  telEdit->setMaxLength(11);
  telEdit->setPlaceholderText(QStringLiteral("用于接收验证码，取回密码等"));
  auto* telRow = new QHBoxLayout;
  telRow->addWidget(telEdit);
  auto* telHint = new QLabel(QStringLiteral("*重要"), p1);
  telHint->setStyleSheet("color: red;");
  telRow->addWidget(telHint);
  step1Btn = new QPushButton(QStringLiteral("下一步"), p1);
  step1Btn->setObjectName("step1Btn");
  auto* f1 = new QFormLayout;
  f1->setVerticalSpacing(12);
  f1->addRow(QStringLiteral("店铺ID："), shopidEdit);
  f1->addRow(QStringLiteral("店铺名称："), shopnameEdit);
  f1->addRow(QStringLiteral("店铺类型："), shoptypeCBX);
  f1->addRow(QStringLiteral("店主手机："), telRow);
  auto* v1 = new QVBoxLayout(p1);
  v1->addWidget(PageTitle(QStringLiteral("第一步：店铺设置"), p1));
  v1->addLayout(f1);
  v1->addStretch();
  v1->addWidget(step1Btn, 0, Qt::AlignRight);
  return p1;
}

// 上一步 and the page's own button, at the page's bottom right.
QHBoxLayout* TwizardForm::StepButtons(QPushButton*& back, QPushButton* next, QWidget* page,
                                      const char* backName) {
  back = new QPushButton(QStringLiteral("上一步"), page);
  back->setObjectName(backName);
  // With autoDefault off, this button does not become the default button when it has focus, so
  // Enter does not go back a page.
  back->setAutoDefault(false);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(back);
  row->addWidget(next);
  return row;
}

// Page 2 "打印设置".
QWidget* TwizardForm::buildPrintPage() {
  auto* p2 = new QWidget;
  p2->setObjectName("TabSheet2");
  printtitleEdit = new QLineEdit(p2);
  printtitleEdit->setObjectName("printtitleEdit");
  printtitleEdit->setMaxLength(16);
  printerCbx = new QComboBox(p2);
  printerCbx->setObjectName("printerCbx");
  step2Btn = new QPushButton(QStringLiteral("下一步"), p2);
  step2Btn->setObjectName("step2Btn");
  auto* f2 = new QFormLayout;
  f2->setVerticalSpacing(12);
  f2->addRow(QStringLiteral("小票标题："), printtitleEdit);
  f2->addRow(QStringLiteral("小票打印机："), printerCbx);
  auto* v2 = new QVBoxLayout(p2);
  v2->addWidget(PageTitle(QStringLiteral("第二步：打印设置"), p2));
  v2->addLayout(f2);
  v2->addStretch();
  v2->addLayout(StepButtons(backBtn2, step2Btn, p2, "backBtn2"));
  return p2;
}

// Page 3 "微信设置".
QWidget* TwizardForm::buildWeChatPage() {
  auto* p3 = new QWidget;
  p3->setObjectName("TabSheet3");
  psBarcode1 = new QLabel(p3);
  psBarcode1->setObjectName("psBarcode1");
  // The size is fixed because setQr scales the image to this size less an 8-pixel margin.
  psBarcode1->setFixedSize(180, 180);
  psBarcode1->setAlignment(Qt::AlignCenter);
  psBarcode1->setStyleSheet("QLabel#psBarcode1 { background: white; border: 1px solid #c8d4e3; }");
  auto* wxHint = new QLabel(QStringLiteral("打开微信“扫一扫”,关注后即可接收订单、日结等通知"), p3);
  wxHint->setAlignment(Qt::AlignCenter);
  qrNote_ = new QLabel(p3);
  qrNote_->setObjectName("qrNote");
  qrNote_->setAlignment(Qt::AlignCenter);
  qrNote_->setStyleSheet("color: #6b7a90;");
  step3Btn = new QPushButton(QStringLiteral("完成"), p3);
  step3Btn->setObjectName("step3Btn");
  auto* v3 = new QVBoxLayout(p3);
  v3->addWidget(PageTitle(QStringLiteral("第三步：微信设置"), p3));
  v3->addWidget(psBarcode1, 0, Qt::AlignHCenter);
  v3->addWidget(wxHint);
  v3->addWidget(qrNote_);
  v3->addStretch();
  v3->addLayout(StepButtons(backBtn3, step3Btn, p3, "backBtn3"));
  return p3;
}

// Where the user stands in the three steps.
QHBoxLayout* TwizardForm::buildStepBar() {
  auto* steps = new QHBoxLayout;
  steps->setSpacing(6);
  const QStringList names = {QStringLiteral("① 店铺设置"), QStringLiteral("② 打印设置"),
                             QStringLiteral("③ 微信设置")};
  // Arrows go only between labels, so three labels get two arrows. The stepLabels_ indexes match
  // the page indexes 0..2.
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      auto* arrow = new QLabel(QStringLiteral("›"), this);
      arrow->setStyleSheet("color: #9aa8ba; font-size: 16px;");
      steps->addWidget(arrow);
    }
    stepLabels_[i] = new QLabel(names[i], this);
    steps->addWidget(stepLabels_[i]);
  }
  steps->addStretch();
  return steps;
}

// Pages are counted from 0 and steps from 1.
int TwizardForm::currentStep() const { return pages_->currentIndex() + 1; }

void TwizardForm::showStep(int step) {
  pages_->setCurrentIndex(step - 1);
  // Exactly one label gets the highlighted style: the one at step - 1. Step 3 moves no focus.
  for (int i = 0; i < 3; ++i)
    stepLabels_[i]->setStyleSheet(
        i == step - 1 ? "color: white; background: #2f86d6; padding: 3px 10px; border-radius: 3px;"
                      : "color: #6b7a90; padding: 3px 10px;");
  // TabSheet1Show, TabSheet2Show
  if (step == 1) shopnameEdit->setFocus();
  if (step == 2) printtitleEdit->setFocus();
}

bool TwizardForm::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    // Both the main Return key and the keypad Enter are consumed; every other key goes on to
    // QDialog.
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      focusNextChild();
      return true;
    }
  }
  return QDialog::eventFilter(o, e);
}

void TwizardForm::step1BtnClick() {
  // The wizard comes back at every start until the shop has a name.
  if (const std::optional<QString> bad = CheckShopBasics(shopnameEdit->text(), telEdit->text())) {
    ui::ShowInfoBox(*bad);
    QLineEdit* box = shopnameEdit->text().trimmed().isEmpty() ? shopnameEdit : telEdit;
    box->setFocus();
    box->selectAll();
    return;
  }
  SaveShopBasics(dm_.conn(), shopnameEdit->text().trimmed(), telEdit->text().trimmed());
  showStep(2);
}

void TwizardForm::step2BtnClick() {
  // The title is saved untrimmed, unlike page one's fields. If WritePrinterChoice throws, the
  // click ends before showStep(3), so the page stays on step 2 with the title already saved.
  SavePrintTitle(dm_.conn(), printtitleEdit->text());
  // Into the till's own file: the printer chosen here is the one the till prints on.
  wizard::WritePrinterChoice(TillIniPath(dm_.state().AppPath), printerCbx->currentText());
  showStep(3);
  // The old code is cleared before any request, so going back and forward again never shows an
  // image from an earlier visit.
  setQr({});
  const BackOfficeState& s = dm_.state();
  // The follow code is an online service; offline there is nothing to ask.
  if (!s.onlineWithShop()) {
    qrNote_->setText(QStringLiteral("网络未连接，联网后可在“选项设置”中关注微信通知"));
    return;
  }
  qrNote_->setText(QStringLiteral("正在获取二维码……"));
  const std::string url = ApiUrl(wizard::kQrPath);
  const std::string body = wizard::QrRequestBody(s.ShopID);
  // qrPending_ stays true until the reply handler runs; qrText_ then holds the address behind the
  // image shown.
  qrPending_ = true;
  RunTask(
      this, [url, body] { return HttpPost(url, body); },
      [this](TaskResult<std::string> reply) {
        qrPending_ = false;
        // A failed request and an unusable reply both end with an empty address and the failure
        // note.
        setQr(reply.ok() ? wizard::QrUrlFromReply(*reply.value) : QString());
        qrNote_->setText(qrText_.isEmpty() ? QStringLiteral("二维码获取失败，可稍后在“选项设置”中关注")
                                           : QString());
      });
}

void TwizardForm::setQr(const QString& text) {
  qrText_ = text;
  // A null image from RenderQrCode clears the label. Otherwise the image is fitted into the label
  // less 8 pixels, keeping its aspect ratio, with fast scaling so the square edges stay crisp.
  const QImage img = ui::RenderQrCode(text, 4);
  psBarcode1->setPixmap(img.isNull()
                            ? QPixmap()
                            : QPixmap::fromImage(img).scaled(psBarcode1->size() - QSize(8, 8),
                                                             Qt::KeepAspectRatio, Qt::FastTransformation));
}

void TwizardForm::step3BtnClick() {
  const BackOfficeState& s = dm_.state();
  const QString name = shopnameEdit->text();
  // The shop info is sent only when onlineWithShop holds and the name is not empty. The name goes
  // as typed, not trimmed, and the dialog accepts whether or not anything was sent.
  if (s.onlineWithShop() && !name.isEmpty()) {
    // The reply is not read; the request outlives the wizard.
    const std::string url = ApiUrl(wizard::kShopInfoPath);
    const std::string body =
        wizard::ShopInfoBody(s.ShopID, name, telEdit->text(), shoptypeCBX->currentText());
    RunDetachedTask([url, body] { HttpPost(url, body); });
  }
  accept();
}

}  // namespace shop::bo
