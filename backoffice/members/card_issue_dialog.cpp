/*
 * The 办卡 dialog, with four tabs: one member card, a numbered batch of cards, a count card tied to
 * a service, and the WeChat member card QR picture. Each save button gathers its tab's boxes into
 * a NewCard or NewBatch and passes it to IssueCard or IssueBatch, which check and write it; the
 * dialog only shows the result, refreshes the member table and clears boxes. The card classes are
 * read into classes_ and shared by both class drop-downs, whose item i+1 is classes_[i]; they are
 * read again after a settings dialog returns. The QR code is fetched on the task pool and arrives
 * through setQrText.
 */
#include "backoffice/members/card_issue_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

#include "backoffice/members/member_boxes.h"
#include "backoffice/members/wx_card_qr_picture.h"
#include "backoffice/shared/page_host.h"
#include "backoffice/shared/page_widgets.h"
#include "backoffice/shared/tdm.h"
#include "common/core/background.h"
#include "common/core/text/numbers.h"
#include "common/services/online/wx_card_qr.h"
#include "common/ui/guard.h"
#include "common/ui/leavecheck.h"
#include "common/ui/member_card_fields.h"
#include "common/ui/moneyedit.h"
#include "common/ui/prompter.h"
#include "platform/desktop.h"
#include "platform/receipt_printer.h"

namespace shop::bo {

namespace {

// A date-only end box with a calendar popup; its value is still read as a QDateTime.
QDateTimeEdit* EndBox(QWidget* parent, const char* name) {
  auto* d = new QDateTimeEdit(parent);
  d->setObjectName(name);
  d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  d->setCalendarPopup(true);
  return d;
}

QCheckBox* Check(QWidget* parent, const char* name, const QString& caption, bool on) {
  auto* c = new QCheckBox(caption, parent);
  c->setObjectName(name);
  c->setChecked(on);
  return c;
}

// Only non-editable drop-downs are stretched; every other widget keeps its own size policy.
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets) {
  auto* h = new QHBoxLayout;
  for (QWidget* w : widgets) {
    // Drop-downs take the room their row leaves.
    if (auto* c = qobject_cast<QComboBox*>(w); c && !c->isEditable())
      c->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    h->addWidget(w);
  }
  return h;
}

// Without autoDefault the button never becomes the dialog's default and cannot be pressed by Enter
// from another box.
QPushButton* SetButton(QWidget* parent, const char* name) {
  QPushButton* b = MakeButton(name, QStringLiteral("设置"), parent);
  b->setAutoDefault(false);
  return b;
}

// Prints the picture at four times its size, centred across the page below one title line, on the
// system's default printer; on failure error holds the reason.
bool PrintQrPicture(platform::ReceiptPrinter& printer, const QImage& picture, QString* error) {
  const QString name = printer.defaultName();
  // With no default printer no job is started.
  if (name.isEmpty()) {
    *error = QStringLiteral("没有默认打印机，请先在系统中设置默认打印机");
    return false;
  }
  std::unique_ptr<platform::PrintJob> job = printer.beginJob(name, error);
  // beginJob fills error itself when it returns no job.
  if (!job) return false;
  const platform::PageMetrics page = job->metrics();
  // One line of the printer's font above the picture, as "X" would stand.
  const int top = platform::LineStep(platform::PrintFont{platform::kReceiptTitleFamily, 9}, page.dpi);
  // Example: a 100-pixel picture is drawn 400 dots wide, starting (page.width − 400) / 2 from the
  // left edge.
  const int w = picture.width() * 4;
  const int h = picture.height() * 4;
  // A failure in either drawing or finishing takes the job's own error text and aborts the job.
  if (!job->drawImage(QRect((page.width - w) / 2, top, w, h), picture) || !job->finish()) {
    *error = job->error();
    job->abort();
    return false;
  }
  return true;
}

}  // namespace

TmemberaddForm::TmemberaddForm(TDM& dm, MemberAddOptions options, QWidget* parent)
    : QDialog(parent), dm_(dm), options_(std::move(options)) {
  setObjectName("TmemberaddForm");
  setWindowTitle(QStringLiteral("办卡"));
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName("memberaddTabs");
  tabs_->addTab(buildOrdinaryTab(), QStringLiteral("录入会员卡"));
  tabs_->addTab(buildBatchTab(), QStringLiteral("批量录入"));
  tabs_->addTab(buildCountTab(), QStringLiteral("录入计次卡"));
  tabs_->addTab(buildQrTab(), QStringLiteral("录入微信会员卡"));
  auto* v = new QVBoxLayout(this);
  v->addWidget(tabs_);

  // All three end boxes start with the same default end date, computed from today's local date.
  const QDateTime end = DefaultCardEndDate(dm_.clock().nowLocal().date());
  mEndtime->setDateTime(end);
  pendtime->setDateTime(end);
  // A count card sold today should not start out expired: it gets the same end as the others.
  jcEndtime->setDateTime(end);
  // Read only after the tabs exist, because fillClasses fills their drop-downs.
  classes_ = CardClasses(dm_.conn());
  fillClasses(fields_.cardClass);
  fillClasses(mtypeCbx2);
  // The scheme box stays disabled until classChosen finds a real class.
  fields_.scheme->setEnabled(false);
  tabs_->setCurrentIndex(0);
  // Moving to the count tab forgets the last service id; the service box's leave check sets it
  // again.
  ui::ConnectGuarded(tabs_, &QTabWidget::currentChanged, this, [this](int i) {
    if (i == 2) fuwu_id.clear();
  });
  // qrMissing_ is what the QR buttons say while there is no picture; FetchWxCardQrCode replaces it
  // when online.
  qrMissing_ = dm_.state().IsOnline ? QStringLiteral("未能获取微信会员卡二维码，请稍后重新打开本窗口")
                                    : QStringLiteral("网络未连接，无法获取微信会员卡二维码");
  // Callers can leave fetchQr off to keep the dialog from contacting the network.
  if (options_.fetchQr) FetchWxCardQrCode();
  mNoEdit->setFocus();
}

// The empty first item stands for no class, which shifts every class by one; classChosen undoes
// the shift. Each class's type_id rides along as item data.
void TmemberaddForm::fillClasses(QComboBox* box) {
  box->clear();
  box->addItem(QString());  // no class
  for (const CardClass& c : classes_) box->addItem(c.mtype, QVariant::fromValue<qlonglong>(c.type_id));
}

QWidget* TmemberaddForm::buildOrdinaryTab() {
  auto* tab = new QWidget(this);
  mNoEdit = MakeUpperBox(tab, "mNoEdit", 20);
  fields_ = MakeMemberFields(
      tab, {"mNameEdit", "mTelEdit", "MmailEdit", "mAddrEdit", "mdiccountEdit", "mRemarkEdit", "mStatus"},
      {.typedBirthday = true, .giftsHeight = 60});
  // Starts at 100 and must pass CardDiscount before the box can be left.
  fields_.discount->setText(QStringLiteral("100"));
  fields_.valid->setChecked(true);
  mEndtime = EndBox(tab, "mEndtime");
  moneyEdt = new ui::MoneyEdit(tab);
  moneyEdt->setObjectName("moneyEdt");
  moneyEdt->setMoney(Money());
  mSaveBtn = MakeButton("mSaveBtn", QStringLiteral("录入保存"), tab);
  mSaveBtn->setAutoDefault(false);
  QPushButton* classSet = SetButton(tab, "mtypeSetBtn");
  QPushButton* schemeSet = SetButton(tab, "batchSetBtn");

  FormGrid f(tab);
  f.add("卡号：", mNoEdit, 0);
  f.add("姓名：", fields_.name, 1);
  f.next();
  f.add("电话：", fields_.tel, 0);
  f.add("生日：", fields_.birthdayRow(), 1);
  f.next();
  f.add("地址：", fields_.addr, 0);
  f.add("邮箱：", fields_.email, 1);
  f.next();
  f.add("有效日期：", mEndtime, 0);
  f.add("折扣：", fields_.discount, 1);
  f.next();
  f.add("卡类别：", Row({fields_.cardClass, classSet}), 0);
  f.add("赠送方案：", Row({fields_.scheme, schemeSet}), 1);
  f.next();
  f.wide("办卡赠送：", fields_.gifts);
  f.next();
  f.add("金额：", moneyEdt, 0);
  f.add("备注：", fields_.remark, 1);
  f.next();
  f.place(fields_.valid, 0);
  f.place(mSaveBtn, 1, Qt::AlignRight);
  auto* v = new QVBoxLayout(tab);
  v->addLayout(f.layout());
  v->addStretch();

  // Tab goes through the boxes in this order, the two "设置" last.
  QWidget* order[] = {mNoEdit,        fields_.name,  fields_.tel,      fields_.month, fields_.day,
                      fields_.lunar,  fields_.addr,  fields_.email,    mEndtime,      fields_.cardClass,
                      fields_.scheme, fields_.gifts, fields_.discount, moneyEdt,      fields_.remark,
                      fields_.valid,  mSaveBtn,      classSet,         schemeSet};
  // Chains neighbouring pairs: 19 widgets give 18 setTabOrder calls.
  for (size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
  // In these boxes eventFilter turns Enter into a move to the next box.
  for (QWidget* w :
       std::initializer_list<QWidget*>{mNoEdit, fields_.name, fields_.tel, fields_.addr, fields_.email,
                                       fields_.discount, moneyEdt, fields_.remark})
    w->installEventFilter(this);
  // An empty number passes; only a number already held by a card stops the user with
  // kCardNumberTaken.
  ui::CheckWhenLeft(mNoEdit, [this]() -> std::optional<ui::LeaveFailure> {
    if (mNoEdit->text().trimmed().isEmpty() || !CardNumberTaken(dm_.conn(), mNoEdit->text()))
      return std::nullopt;
    return ui::LeaveFailure{kCardNumberTaken, ui::BoxKind::Info, true, true};
  });
  ui::CheckWhenLeft(fields_.discount, [this]() -> std::optional<ui::LeaveFailure> {
    if (CardDiscount(fields_.discount->text())) return std::nullopt;
    return ui::LeaveFailure{QStringLiteral("折扣填写不正确"), ui::BoxKind::Info, true, true};
  });
  ui::ConnectGuarded(fields_.cardClass, &QComboBox::activated, this,
                     [this] { classChosen(fields_.classBoxes(), true); });
  ui::ConnectGuarded(fields_.scheme, &QComboBox::activated, this,
                     [this] { ShowSchemeGifts(dm_.conn(), fields_.classBoxes()); });
  ui::ConnectGuarded(mSaveBtn, &QPushButton::clicked, this, [this] { mSaveBtnClick(); });
  // openSetDialog reloads both class lists once the settings dialog returns.
  ui::ConnectGuarded(classSet, &QPushButton::clicked, this,
                     [this] { openSetDialog("TjifenSetForm", "类别积分设置"); });
  ui::ConnectGuarded(schemeSet, &QPushButton::clicked, this,
                     [this] { openSetDialog("TFrmCardGiftSet", "卡赠送设置"); });
  return tab;
}

QWidget* TmemberaddForm::buildBatchTab() {
  auto* tab = new QWidget(this);
  // Defaults: prefix A, numbers 1 to 90, and five digits, index 1 of the list 4, 5, 6.
  preEdit = MakeUpperBox(tab, "preEdit", 4);
  preEdit->setText(QStringLiteral("A"));
  startEdit = MakeBox(tab, "startEdit", 10);
  startEdit->setText(QStringLiteral("1"));
  endEdit = MakeBox(tab, "endEdit", 10);
  endEdit->setText(QStringLiteral("90"));
  weishuCbx = new QComboBox(tab);
  weishuCbx->setObjectName("weishuCbx");
  weishuCbx->addItems({QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6")});
  weishuCbx->setCurrentIndex(1);
  exampleLbl = new QLabel(QStringLiteral("例：A0008"), tab);
  exampleLbl->setObjectName("exampleLbl");
  pendtime = EndBox(tab, "pendtime");
  mtypeCbx2 = new QComboBox(tab);
  mtypeCbx2->setObjectName("mtypeCbx2");
  batchCbx1 = new QComboBox(tab);
  batchCbx1->setObjectName("batchCbx1");
  Memo2 = MakeGiftsMemo(tab, "Memo2", 60);
  pdisEdit = MakeBox(tab, "pdisEdit", 3);
  pdisEdit->setText(QStringLiteral("100"));
  premarkEdit = MakeBox(tab, "premarkEdit", 100);
  pStatus = Check(tab, "pStatus", QStringLiteral("有效"), true);
  pcountChk = Check(tab, "pcountChk", QStringLiteral("计次卡: 是"), false);
  pcountLbl = new QLabel(QStringLiteral("剩余次数:"), tab);
  pcountEdit = MakeBox(tab, "pcountEdit", 8, "[0-9]*");
  // The uses box only shows while 计次卡 is ticked.
  pcountLbl->setVisible(false);
  pcountEdit->setVisible(false);
  batchBtn = MakeButton("batchBtn", QStringLiteral("批量增加"), tab);
  batchBtn->setAutoDefault(false);
  QPushButton* classSet = SetButton(tab, "mtypeSetBtn2");
  QPushButton* schemeSet = SetButton(tab, "batchSetBtn1");

  FormGrid f(tab);
  f.add("前缀：", preEdit, 0);
  f.add("编号位数：", Row({weishuCbx, exampleLbl}), 1);
  f.next();
  f.add("起始编号：", startEdit, 0);
  f.add("结束编号：", endEdit, 1);
  f.next();
  f.add("有效日期：", pendtime, 0);
  f.add("折扣：", pdisEdit, 1);
  f.next();
  f.add("卡类别：", Row({mtypeCbx2, classSet}), 0);
  f.add("赠送方案：", Row({batchCbx1, schemeSet}), 1);
  f.next();
  f.wide("办卡赠送：", Memo2);
  f.next();
  f.add("备注：", premarkEdit, 0);
  auto* count = Row({pcountChk, pcountLbl, pcountEdit});
  count->addStretch();
  f.add("", count, 1);
  f.next();
  f.place(pStatus, 0);
  f.place(batchBtn, 1, Qt::AlignRight);
  auto* v = new QVBoxLayout(tab);
  v->addLayout(f.layout());
  v->addStretch();

  for (QWidget* w : {static_cast<QWidget*>(preEdit), static_cast<QWidget*>(startEdit),
                     static_cast<QWidget*>(endEdit), static_cast<QWidget*>(pdisEdit),
                     static_cast<QWidget*>(premarkEdit), static_cast<QWidget*>(pcountEdit)})
    w->installEventFilter(this);
  ui::CheckWhenLeft(pdisEdit, [this]() -> std::optional<ui::LeaveFailure> {
    if (CardDiscount(pdisEdit->text())) return std::nullopt;
    return ui::LeaveFailure{QStringLiteral("折扣填写不正确"), ui::BoxKind::Info, true, true};
  });
  // Either change refreshes the sample number in exampleLbl.
  connect(preEdit, &QLineEdit::textChanged, this, [this] { updateExample(); });
  connect(weishuCbx, &QComboBox::currentTextChanged, this, [this] { updateExample(); });
  connect(pcountChk, &QCheckBox::toggled, this, [this](bool on) {
    pcountLbl->setVisible(on);
    pcountEdit->setVisible(on);
    // A count card takes no gift scheme: ticking it clears the scheme choice and its gifts, and
    // batch() then sends an empty scheme.
    if (on) {
      batchCbx1->setCurrentIndex(-1);
      Memo2->clear();
    }
  });
  ui::ConnectGuarded(mtypeCbx2, &QComboBox::activated, this, [this] {
    // false: in the batch tab the scheme box stays enabled without a class.
    classChosen({mtypeCbx2, batchCbx1, Memo2, pdisEdit}, false);
  });
  ui::ConnectGuarded(batchCbx1, &QComboBox::activated, this, [this] {
    ShowSchemeGifts(dm_.conn(), {mtypeCbx2, batchCbx1, Memo2, pdisEdit});
  });
  ui::ConnectGuarded(batchBtn, &QPushButton::clicked, this, [this] { batchBtnClick(); });
  ui::ConnectGuarded(classSet, &QPushButton::clicked, this,
                     [this] { openSetDialog("TjifenSetForm", "类别积分设置"); });
  ui::ConnectGuarded(schemeSet, &QPushButton::clicked, this,
                     [this] { openSetDialog("TFrmCardGiftSet", "卡赠送设置"); });
  return tab;
}

QWidget* TmemberaddForm::buildCountTab() {
  auto* tab = new QWidget(this);
  jcNoEdt = MakeUpperBox(tab, "jcNoEdt", 20);
  fuwuEdt = MakeUpperBox(tab, "fuwuEdt", 20);
  jcNameEdt = MakeBox(tab, "jcNameEdt", 30);
  jcTelEdt = MakeBox(tab, "jcTelEdt", 30);
  jcEndtime = EndBox(tab, "jcEndtime");
  jcMoneyEdt = new ui::MoneyEdit(tab);
  jcMoneyEdt->setObjectName("jcMoneyEdt");
  jcMoneyEdt->setMoney(Money());
  jcRemarkEdt = MakeBox(tab, "jcRemarkEdt", 100);
  jcStatus = Check(tab, "jcStatus", QStringLiteral("有效"), true);
  // Only digits are accepted here; the number of uses is checked again by IssueCard.
  jcCountEdt = MakeBox(tab, "jcCountEdt", 8, "[0-9]*");
  jcSaveBtn = MakeButton("jcSaveBtn", QStringLiteral("录入保存"), tab);
  jcSaveBtn->setAutoDefault(false);
  auto* hint = new QLabel(QStringLiteral("请输入服务\n名称/代码"), tab);
  hint->setStyleSheet(QStringLiteral("color: #6b7a90;"));

  FormGrid f(tab);
  f.add("卡号：", jcNoEdt, 0);
  f.add("服务项目：", Row({fuwuEdt, hint}), 1);
  f.next();
  f.add("姓名：", jcNameEdt, 0);
  f.add("电话：", jcTelEdt, 1);
  f.next();
  f.add("有效日期：", jcEndtime, 0);
  f.add("金额：", jcMoneyEdt, 1);
  f.next();
  f.add("可用次数：", jcCountEdt, 0);
  f.add("备注：", jcRemarkEdt, 1);
  f.next();
  f.place(jcStatus, 0);
  f.place(jcSaveBtn, 1, Qt::AlignRight);
  auto* v = new QVBoxLayout(tab);
  v->addLayout(f.layout());
  v->addStretch();

  for (QWidget* w :
       {static_cast<QWidget*>(jcNoEdt), static_cast<QWidget*>(fuwuEdt), static_cast<QWidget*>(jcNameEdt),
        static_cast<QWidget*>(jcTelEdt), static_cast<QWidget*>(jcMoneyEdt), static_cast<QWidget*>(jcCountEdt),
        static_cast<QWidget*>(jcRemarkEdt)})
    w->installEventFilter(this);
  ui::CheckWhenLeft(jcNoEdt, [this]() -> std::optional<ui::LeaveFailure> {
    if (jcNoEdt->text().trimmed().isEmpty() || !CardNumberTaken(dm_.conn(), jcNoEdt->text()))
      return std::nullopt;
    return ui::LeaveFailure{kCardNumberTaken, ui::BoxKind::Info, true, true};
  });
  // An empty service passes only while the card number is empty as well; a found service stores
  // its id in fuwu_id, and an unknown one is selected for retyping.
  ui::CheckWhenLeft(fuwuEdt, [this]() -> std::optional<ui::LeaveFailure> {
    const QString text = fuwuEdt->text().trimmed();
    if (text.isEmpty()) {
      if (jcNoEdt->text().trimmed().isEmpty()) return std::nullopt;
      return ui::LeaveFailure{QStringLiteral("计次卡服务项目不能为空!"), ui::BoxKind::Warning, false, true};
    }
    if (const auto id = FindCardService(dm_.conn(), text)) {
      fuwu_id = QString::number(*id);
      return std::nullopt;
    }
    fuwuEdt->selectAll();
    return ui::LeaveFailure{QStringLiteral("未找到该服务项目!"), ui::BoxKind::Warning, false, true};
  });
  ui::ConnectGuarded(jcSaveBtn, &QPushButton::clicked, this, [this] { jcSaveBtnClick(); });
  return tab;
}

QWidget* TmemberaddForm::buildQrTab() {
  auto* tab = new QWidget(this);
  qrLbl = new QLabel(tab);
  qrLbl->setObjectName("qrLbl");
  // A fixed square of 160 pixels; setQrText puts the picture or nothing into it.
  qrLbl->setFixedSize(160, 160);
  qrLbl->setAlignment(Qt::AlignCenter);
  qrLbl->setStyleSheet(QStringLiteral("border: 1px solid #c8d3e0; background: white;"));
  auto* note = new QLabel(QStringLiteral("打开微信扫一扫即可获得微信会员卡哦!"), tab);
  saveQrBtn = MakeButton("saveQrBtn", QStringLiteral("另存图像"), tab);
  printQrBtn = MakeButton("printQrBtn", QStringLiteral("打印图像"), tab);
  auto* v = new QVBoxLayout(tab);
  v->addStretch();
  v->addWidget(qrLbl, 0, Qt::AlignHCenter);
  v->addWidget(note, 0, Qt::AlignHCenter);
  auto* buttons = Row({saveQrBtn, printQrBtn});
  buttons->insertStretch(0);
  buttons->addStretch();
  v->addLayout(buttons);
  v->addStretch();
  ui::ConnectGuarded(saveQrBtn, &QPushButton::clicked, this, [this] { saveQrBtnClick(); });
  ui::ConnectGuarded(printQrBtn, &QPushButton::clicked, this, [this] { printQrBtnClick(); });
  return tab;
}

// Does nothing without an openDialog callback.
void TmemberaddForm::openSetDialog(const char* className, const char* caption) {
  if (!options_.openDialog) return;
  options_.openDialog(QLatin1String(className), QString::fromUtf8(caption));
  // The class list may have changed meanwhile.
  classes_ = CardClasses(dm_.conn());
  for (QComboBox* box : {fields_.cardClass, mtypeCbx2}) {
    const QString keep = box->currentText();
    fillClasses(box);
    // The chosen class is kept by its text; a class that has gone falls back to index 0, the empty
    // item.
    box->setCurrentIndex(std::max(0, box->findText(keep)));
  }
}

// Enter in any watched box moves focus on and is consumed, so it never presses a button.
bool TmemberaddForm::eventFilter(QObject* watched, QEvent* event) {
  if (IsEnterKey(event)) {
    focusNextChild();
    return true;
  }
  // Entering the service box drops the id found earlier, so an edited service must be found again.
  if (watched == fuwuEdt && event->type() == QEvent::FocusIn) fuwu_id.clear();
  return QDialog::eventFilter(watched, event);
}

void TmemberaddForm::classChosen(const ClassSchemeBoxes& boxes, bool disableWithoutClass) {
  // Index 0 is the empty item, giving i = −1 and no class; e.g. index 2 gives classes_[1].
  const int i = boxes.cardClass->currentIndex() - 1;
  const CardClass* cls =
      i >= 0 && i < static_cast<int>(classes_.size()) ? &classes_[static_cast<size_t>(i)] : nullptr;
  if (disableWithoutClass) boxes.scheme->setEnabled(cls != nullptr);
  ListSchemes(dm_.conn(), boxes, cls);
  // The class's rate is copied into the boxes only for a real class.
  if (cls) TakeClassRate(boxes, cls);
}

void TmemberaddForm::updateExample() {
  // Unparsable digits count as 5; the sample number is random from 1 to 10, since the upper bound
  // is exclusive.
  const auto digits = ParseWholeNumber(weishuCbx->currentText().toStdString()).value_or(5);
  exampleLbl->setText(
      BatchExample(preEdit->text(), static_cast<int>(digits), QRandomGenerator::global()->bounded(1, 11)));
}

NewCard TmemberaddForm::ordinaryCard() const {
  MemberCardFields f = fields_.fields();
  // The shared member fields plus this tab's own number, end date and amount boxes.
  f.cardNo = mNoEdit;
  f.endDate = mEndtime;
  f.amount = moneyEdt;
  return NewCardFrom(f);
}

// The boxes go over as typed; IssueCard does every check, and fuwu_id is not used here.
NewCard TmemberaddForm::countCard() const {
  NewCard c;
  c.kind = NewCard::Kind::Count;
  c.card_id = jcNoEdt->text();
  c.service = fuwuEdt->text();
  c.name = jcNameEdt->text();
  c.tel = jcTelEdt->text();
  c.enddate = jcEndtime->dateTime();
  c.amount = jcMoneyEdt->money();
  c.remark = jcRemarkEdt->text();
  c.valid = jcStatus->isChecked();
  c.usesText = jcCountEdt->text();
  return c;
}

NewBatch TmemberaddForm::batch() const {
  NewBatch b;
  b.prefix = preEdit->text();
  b.startText = startEdit->text();
  b.endText = endEdit->text();
  b.digitsText = weishuCbx->currentText();
  b.enddate = pendtime->dateTime();
  b.mtype = mtypeCbx2->currentText();
  b.mbatch = pcountChk->isChecked() ? QString() : batchCbx1->currentText();
  b.discountText = pdisEdit->text();
  b.remark = premarkEdit->text();
  b.valid = pStatus->isChecked();
  b.countCard = pcountChk->isChecked();
  b.usesText = pcountEdit->text();
  return b;
}

// The box kind follows the result: Failed is an error, NumberTaken an info, anything else a
// warning.
void TmemberaddForm::issueRefused(const IssueResult& r, QLineEdit* numberBox, QLineEdit* telBox) {
  // The boxes keep what was typed, so the user can correct and save again.
  if (r.kind == IssueResult::Kind::Failed)
    ShowErrorBox(r.message);
  else if (r.kind == IssueResult::Kind::NumberTaken)
    ShowInfoBox(r.message);
  else
    ShowWarningBox(r.message);
  // A taken or too-long number sends focus back to the number box; a bad phone selects the phone
  // box.
  if (r.kind == IssueResult::Kind::NumberTaken || r.kind == IssueResult::Kind::NumberTooLong)
    numberBox->setFocus();
  if (r.kind == IssueResult::Kind::BadPhone) {
    telBox->setFocus();
    telBox->selectAll();
  }
}

void TmemberaddForm::mSaveBtnClick() {
  const IssueResult r = IssueCard(dm_.conn(), ordinaryCard());
  // An empty card number ends the save with no message.
  if (r.kind == IssueResult::Kind::NoNumber) return;
  if (!r.saved()) return issueRefused(r, mNoEdit, fields_.tel);
  ShowInfoBox(kCardSaved);
  // Only the identity boxes are cleared; class, discount, end date, amount and remark stay for the
  // next card.
  dm_.memberTbl.refreshIfOpen();
  for (QLineEdit* e : {mNoEdit, fields_.name, fields_.tel, fields_.addr, fields_.email}) e->clear();
  fields_.lunar->setChecked(false);
  fields_.month->setCurrentIndex(0);
  fields_.day->setCurrentIndex(0);
  mNoEdit->setFocus();
}

void TmemberaddForm::jcSaveBtnClick() {
  // Nothing happens without a card number.
  if (jcNoEdt->text().trimmed().isEmpty()) return;
  // The service is looked up again inside the save.
  const IssueResult r = IssueCard(dm_.conn(), countCard());
  if (!r.saved()) {
    // A missing or unknown service sends focus to the service box instead of the number box.
    if (r.kind == IssueResult::Kind::NoService || r.kind == IssueResult::Kind::ServiceUnknown) {
      ShowWarningBox(r.message);
      fuwuEdt->setFocus();
      return;
    }
    return issueRefused(r, jcNoEdt, jcTelEdt);
  }
  ShowInfoBox(kCardSaved);
  fuwu_id.clear();
  dm_.memberTbl.refreshIfOpen();
  for (QLineEdit* e : {jcNoEdt, fuwuEdt, jcNameEdt, jcTelEdt, jcRemarkEdt}) e->clear();
  jcNoEdt->setFocus();
}

void TmemberaddForm::batchBtnClick() {
  BatchResult r;
  {
    // The wait cursor is scoped so that it is gone before the result box shows.
    WaitCursor wait;
    r = IssueBatch(dm_.conn(), batch());
  }
  // Every refusal from IssueBatch is shown as an info box, with no focus change.
  if (!r.saved()) {
    ShowInfoBox(r.message);
    return;
  }
  ShowInfoBox(kBatchSaved);
  dm_.memberTbl.refreshIfOpen();
}

void TmemberaddForm::FetchWxCardQrCode() {
  // Offline, the message set in the constructor stays.
  if (!dm_.state().IsOnline) return;
  qrMissing_ = QStringLiteral("正在获取微信会员卡二维码，请稍候");
  // The fetch runs on the task pool; a failed fetch passes an empty text, which gives a null
  // picture.
  RunTask(
      this, [] { return FetchWxCardQrText(); },
      [this](TaskResult<QString> r) { setQrText(r.ok() ? *r.value : QString()); });
}

void TmemberaddForm::setQrText(const QString& text) {
  qrPicture_ = WxCardQrPicture(text);
  // A null picture brings back the retry message and empties the label.
  qrMissing_ =
      qrPicture_.isNull() ? QStringLiteral("未能获取微信会员卡二维码，请稍后重新打开本窗口") : QString();
  qrLbl->setPixmap(qrPicture_.isNull() ? QPixmap() : QPixmap::fromImage(qrPicture_));
  Q_EMIT qrArrived();
}

bool TmemberaddForm::qrShownOrSayWhy() {
  if (!qrPicture_.isNull()) return true;
  ShowInfoBox(qrMissing_);
  return false;
}

void TmemberaddForm::saveQrBtnClick() {
  if (!qrShownOrSayWhy()) return;
  // Starts in the program folder, with bmp as the default suffix.
  const std::optional<QString> file =
      ui::SaveFileName(QStringLiteral("另存图像"), dm_.state().AppPath,
                       QStringLiteral("图像文件 (*.jpg *.jpeg *.bmp *.png)"), QStringLiteral("bmp"));
  if (!file) return;
  if (!SaveQrPicture(qrPicture_, *file)) {
    ShowErrorBox(QStringLiteral("图像保存失败，请检查文件名和文件夹"));
    return;
  }
  ui::ShowExportedTo(
      *file, [](const QString& p) { (void)platform::OpenUrl(p); }, QStringLiteral("打开图片"));
}

void TmemberaddForm::printQrBtnClick() {
  if (!qrShownOrSayWhy()) return;
  // The CUPS printer is only used when no printer was given in the options.
  platform::CupsReceiptPrinter cups;
  platform::ReceiptPrinter& printer = options_.printer ? *options_.printer : cups;
  QString error;
  if (!PrintQrPicture(printer, qrPicture_, &error))
    ShowErrorBox(error.isEmpty() ? QStringLiteral("打印失败") : error);
}

// The factory in the dialog registry; the set buttons open their dialogs through ctx.main, which
// must outlive this dialog.
QDialog* CreateMemberaddForm(PageContext& ctx, QWidget* parent) {
  MemberAddOptions o;
  PageHost* main = &ctx.main;
  o.openDialog = [main](const QString& cls, const QString& caption) { main->openDialog(cls, caption); };
  return new TmemberaddForm(ctx.dm, std::move(o), parent);
}

}  // namespace shop::bo
