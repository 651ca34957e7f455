/*
 * Edits the promotion settings and runs the one-off conversion of member points into stored value.
 * showSettings fills every box from a PromotionSettings and keeps that value in read_.
 * settingsShown reads every box back, and a save hands both to SavePromotions, then shows the row
 * it returns. The conversion parses the points per yuan, previews the cards affected, asks,
 * converts, and, when cards changed and the shop is online, posts the member list from a detached
 * task.
 */
#include "backoffice/prices/promotions_page.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "backoffice/shared/page_host.h"
#include "backoffice/shared/page_widgets.h"
#include "backoffice/shared/tdm.h"
#include "common/core/background.h"
#include "common/core/logging.h"
#include "common/services/members/member_upload.h"
#include "common/ui/guard.h"
#include "common/ui/moneyedit.h"
#include "common/ui/prompter.h"

namespace shop::bo {

namespace {

QCheckBox* MakeCheck(const char* name, const QString& caption, QWidget* parent) {
  auto* c = new QCheckBox(caption, parent);
  c->setObjectName(QLatin1String(name));
  c->setLayoutDirection(Qt::LeftToRight);  // the box on the left of its caption
  return c;
}

// A box for a whole number that keeps a typed point: a validator that drops
// the "." would join "100.5" into 1005 without a word. The save refuses a
// fraction with a message instead.
QLineEdit* MakeNumberBox(const char* name, QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QLatin1String(name));
  // Up to nine whole digits and up to four after the point: "100.5" can be typed, while a tenth
  // whole digit or a fifth decimal is refused as it is typed.
  const QRegularExpression number(QStringLiteral("[0-9]{0,9}(\\.[0-9]{0,4})?"));
  e->setValidator(new QRegularExpressionValidator(number, e));
  e->setAlignment(Qt::AlignRight);
  e->setMaximumWidth(80);
  return e;
}

}  // namespace

TcuxiaoPage::TcuxiaoPage(TDM& dm, QWidget* parent) : PageBase(parent), dm_(dm) {
  setObjectName("cuxiaosheet");
  auto* pointsGroup = new QGroupBox(QStringLiteral("积分促销"), this);
  pointsGroup->setObjectName("pointsGroup");
  holidayCheck = MakeCheck("holidayCheck", QStringLiteral("节假日积分加倍"), pointsGroup);
  holidayFromEdit = MakeDateBox("holidayFromEdit", pointsGroup);
  holidayToEdit = MakeDateBox("holidayToEdit", pointsGroup);
  birthCheck = MakeCheck("birthCheck", QStringLiteral("会员生日积分加倍"), pointsGroup);
  jf2rechargeCheck = MakeCheck("jf2rechargeCheck", QStringLiteral("积分抵现金"), pointsGroup);
  // jfLine and manjianLine each hold the detail boxes of one option and are shown only while that
  // option's check box is ticked.
  jfLine = new QWidget(pointsGroup);
  jfLine->setObjectName("jfLine");
  // 转换 takes the whole part of what is typed and names it in its question.
  jfEdit = MakeNumberBox("jfEdit", jfLine);
  convertBtn = MakeButton("convertBtn", QStringLiteral("转换"), jfLine);
  {
    auto* h = new QHBoxLayout(jfLine);
    // The 20-pixel left margin indents the detail line under its check box.
    h->setContentsMargins(20, 0, 0, 0);
    h->addWidget(new QLabel(QStringLiteral("每"), jfLine));
    h->addWidget(jfEdit);
    h->addWidget(new QLabel(QStringLiteral("个积分兑换1元并充值到会员卡"), jfLine));
    h->addWidget(convertBtn);
    h->addStretch();
  }
  {
    auto* v = new QVBoxLayout(pointsGroup);
    auto* holiday = new QHBoxLayout;
    holiday->addWidget(holidayCheck);
    holiday->addSpacing(16);
    holiday->addWidget(new QLabel(QStringLiteral("节假日："), pointsGroup));
    holiday->addWidget(holidayFromEdit);
    holiday->addWidget(new QLabel(QStringLiteral("-"), pointsGroup));
    holiday->addWidget(holidayToEdit);
    holiday->addStretch();
    v->addLayout(holiday);
    v->addWidget(birthCheck);
    v->addWidget(jf2rechargeCheck);
    v->addWidget(jfLine);
  }

  auto* priceGroup = new QGroupBox(QStringLiteral("价格促销"), this);
  priceGroup->setObjectName("priceGroup");
  manjianCheck = MakeCheck("manjianCheck", QStringLiteral("启用“满减”优惠"), priceGroup);
  manjianLine = new QWidget(priceGroup);
  manjianLine->setObjectName("manjianLine");
  manEdit = new ui::MoneyEdit(manjianLine);
  manEdit->setObjectName("manEdit");
  manEdit->setMaximumWidth(90);
  jianEdit = new ui::MoneyEdit(manjianLine);
  jianEdit->setObjectName("jianEdit");
  jianEdit->setMaximumWidth(90);
  // The caption's closing bracket completes the "元(" label placed before it, so the line reads as
  // one sentence; "会员允许折上折)" closes "折(" the same way.
  manjianexCheck = MakeCheck("manjianexCheck", QStringLiteral("特价商品除外)"), manjianLine);
  {
    auto* h = new QHBoxLayout(manjianLine);
    h->setContentsMargins(20, 0, 0, 0);
    h->addWidget(new QLabel(QStringLiteral("消费满"), manjianLine));
    h->addWidget(manEdit);
    h->addWidget(new QLabel(QStringLiteral("元减"), manjianLine));
    h->addWidget(jianEdit);
    h->addWidget(new QLabel(QStringLiteral("元("), manjianLine));
    h->addWidget(manjianexCheck);
    h->addStretch();
  }
  alldiscountCheck = MakeCheck("alldiscountCheck", QStringLiteral("全场折扣"), priceGroup);
  zhekouEdit = MakeNumberBox("zhekouEdit", priceGroup);
  zhekouEdit->setToolTip(QStringLiteral("百分比：90 即按九折收取"));
  alldiscountexCheck = MakeCheck("alldiscountexCheck", QStringLiteral("特价商品除外"), priceGroup);
  disdisCheck = MakeCheck("disdisCheck", QStringLiteral("会员允许折上折)"), priceGroup);
  {
    auto* v = new QVBoxLayout(priceGroup);
    v->addWidget(manjianCheck);
    v->addWidget(manjianLine);
    auto* all = new QHBoxLayout;
    all->addWidget(alldiscountCheck);
    all->addWidget(zhekouEdit);
    all->addWidget(new QLabel(QStringLiteral("折("), priceGroup));
    all->addWidget(alldiscountexCheck);
    all->addWidget(disdisCheck);
    all->addStretch();
    v->addLayout(all);
  }

  saveBtn = MakeButton("saveBtn", QStringLiteral("保存"), this);
  saveBtn->setMinimumWidth(100);
  auto* v = new QVBoxLayout(this);
  v->addWidget(pointsGroup);
  v->addWidget(priceGroup);
  v->addWidget(saveBtn, 0, Qt::AlignLeft);
  v->addStretch();

  // Both detail lines start hidden, and the toggled connections then keep them in step with their
  // check boxes.
  jfLine->hide();
  manjianLine->hide();
  connect(jf2rechargeCheck, &QCheckBox::toggled, jfLine, &QWidget::setVisible);
  connect(manjianCheck, &QCheckBox::toggled, manjianLine, &QWidget::setVisible);
  ui::ConnectGuarded(saveBtn, &QPushButton::clicked, this, [this] { saveBtnClick(); });
  ui::ConnectGuarded(convertBtn, &QPushButton::clicked, this, [this] { convertBtnClick(); });
}

void TcuxiaoPage::pageActivated() {
  ui::Guarded([&] { showSettings(ReadPromotions(dm_.conn())); });
}

void TcuxiaoPage::showSettings(const PromotionSettings& s) {
  const QDate today = dm_.clock().nowLocal().date();
  holidayCheck->setChecked(s.holidayDouble);
  // A date that is not valid falls back to today's date from the TDM clock.
  holidayFromEdit->setDate(s.holiday.from.isValid() ? s.holiday.from : today);
  holidayToEdit->setDate(s.holiday.to.isValid() ? s.holiday.to : today);
  birthCheck->setChecked(s.birthDouble);
  jf2rechargeCheck->setChecked(s.pointsToCash);
  // Set directly as well, because setChecked emits toggled only when the state changes, so a box
  // already in that state would leave the line's visibility as it was.
  jfLine->setVisible(s.pointsToCash);
  jfEdit->setText(s.pointsPerYuan);
  manjianCheck->setChecked(s.threshold);
  manjianLine->setVisible(s.threshold);
  manEdit->setMoney(s.thresholdAmount);
  jianEdit->setMoney(s.reduction);
  manjianexCheck->setChecked(s.thresholdSkipsSpecial);
  alldiscountCheck->setChecked(s.allDiscount);
  zhekouEdit->setText(s.allDiscountRate);
  alldiscountexCheck->setChecked(s.allDiscountSkipsSpecial);
  disdisCheck->setChecked(s.discountOnDiscount);
  // Stored last, after every box shows s, as the base the next save compares against.
  read_ = s;
}

PromotionSettings TcuxiaoPage::settingsShown() const {
  PromotionSettings s;
  s.holidayDouble = holidayCheck->isChecked();
  s.holiday = {holidayFromEdit->date(), holidayToEdit->date()};
  s.birthDouble = birthCheck->isChecked();
  s.pointsToCash = jf2rechargeCheck->isChecked();
  s.pointsPerYuan = jfEdit->text();
  s.threshold = manjianCheck->isChecked();
  s.thresholdAmount = manEdit->money();
  s.reduction = jianEdit->money();
  s.thresholdSkipsSpecial = manjianexCheck->isChecked();
  s.allDiscount = alldiscountCheck->isChecked();
  s.allDiscountRate = zhekouEdit->text();
  s.allDiscountSkipsSpecial = alldiscountexCheck->isChecked();
  s.discountOnDiscount = disdisCheck->isChecked();
  return s;
}

void TcuxiaoPage::saveBtnClick() {
  PromotionSettings stored;
  // SavePromotions gets the row as read and the boxes as shown, and on success fills stored.
  const SaveResult r = SavePromotions(dm_.conn(), read_, settingsShown(), &stored);
  if (!r.ok) {
    // On failure the boxes and read_ stay as they were, so the user can correct them and save
    // again.
    ui::ShowWarningBox(r.message);
    return;
  }
  // The row as saved, with what other windows saved meanwhile.
  showSettings(stored);
  ui::ShowInfoBox(QStringLiteral("保存成功，收银台需要下一次启动才能应用本次改动。"));
}

void TcuxiaoPage::convertBtnClick() {
  const PointsPerYuan points = ConversionPoints(jfEdit->text());
  const std::optional<int64_t>& n = points.n;
  // A refused text shows the service's reason and selects the box for retyping; nothing is read or
  // changed.
  if (!n) {
    ui::ShowWarningBox(points.refusal);
    jfEdit->setFocus();
    jfEdit->selectAll();
    return;
  }
  // Every card's balance changes at once: the user sees how many and how much first.
  const ConversionPreview preview = PreviewConversion(dm_.conn(), *n);
  // With no card to convert, the done message is shown with a count of 0, without asking.
  if (preview.cards < 1) {
    ui::ShowInfoBox(ConversionDoneText(0, *n));
    return;
  }
  if (!ui::AskYesNo(ConversionQuestion(preview, *n))) return;
  // The count reported below is the one returned by the conversion, not the preview's.
  const int cards = ConvertPointsToStoredValue(dm_.conn(), *n);
  const BackOfficeState& s = dm_.state();
  // The upload follows only a conversion that changed at least one card, and only when the state
  // says the back office is online with the shop.
  if (cards > 0 && s.onlineWithShop()) {
    // Read after the commit; the task only posts the finished body, once.
    const std::string body = MembersUploadBody(dm_.conn(), s.ShopID.toStdString(), kConversionMemberOrder);
    // Captured by value, the string lives on in the task after this method returns; an empty reply
    // is only logged, not shown.
    RunDetachedTask([body] {
      if (UploadMembersJson(body).empty())
        qCInfo(lcBackoffice) << "member upload after the conversion got no reply";
    });
  }
  ui::ShowInfoBox(ConversionDoneText(cards, *n));
}

QWidget* CreateCuxiaoPage(PageContext& ctx, QWidget* parent) { return new TcuxiaoPage(ctx.dm, parent); }

}  // namespace shop::bo
