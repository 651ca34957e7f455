/*
 * Runs the 类别积分设置 dialog. The left side edits the card classes in place through the data module's
 * shared mtypeTbl. The right side shows the points settings and discount levels read from the
 * database. 保存设置 saves the levels on their own. 确定 first posts any class row still being edited,
 * then saves the settings against the copy kept from the last read, and closes. The constructor
 * and each showEvent reread the settings and levels, so the boxes follow the database whenever the
 * dialog appears.
 */
#include "backoffice/card_classes/class_points_dialog.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "backoffice/card_classes/card_class_columns.h"
#include "backoffice/shared/page_host.h"
#include "backoffice/shared/page_widgets.h"
#include "backoffice/shared/tdm.h"
#include "common/ui/datagrid.h"
#include "common/ui/guard.h"
#include "common/ui/navigator.h"
#include "common/ui/prompter.h"

namespace shop::bo {

namespace {
// These are the rates shown in the four level boxes before the data is read; readLevels at the end
// of the constructor overwrites every box with the stored value.
constexpr const char* kLevelPresets[kDiscountLevels] = {"90", "80", "70", "60"};
}

TjifenSetForm::TjifenSetForm(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
  setObjectName("TjifenSetForm");
  setWindowTitle(QStringLiteral("类别积分设置"));

  // The classes: the shared table, with this dialog's writers while it is open.
  dm_.mtypeTbl.showColumns(CardClassColumns());
  // The writers make the shared table writable only while this dialog lives; the destructor clears
  // them again.
  dm_.mtypeTbl.setWriters(&PostCardClass, &DeleteCardClass);
  dm_.mtypeTbl.open();
  auto* classGroup = new QGroupBox(QStringLiteral("卡类别设置"), this);
  classGroup->setObjectName("classGroup");
  mtypeGrid = MakeGrid("mtypeGrid", &dm_.mtypeTbl, classGroup);
  mtypeGrid->setReadOnly(false);
  mtypeGrid->setAutoPost(true);
  mtypeGrid->setFooterVisible(false);
  ui::ShowColumns(*mtypeGrid, CardClassColumns());
  mtypeNav = new ui::DataNavigator(classGroup);
  mtypeNav->setObjectName("mtypeNav");
  mtypeNav->setVisibleButtons(ui::DataNavigator::Insert | ui::DataNavigator::Delete |
                              ui::DataNavigator::Post | ui::DataNavigator::Cancel);
  mtypeNav->setDefaultActions(true);
  mtypeNav->setGrid(mtypeGrid);
  auto* cv = new QVBoxLayout(classGroup);
  cv->addWidget(mtypeGrid, 1);
  cv->addWidget(mtypeNav);

  policyCheck = new QCheckBox(QStringLiteral("启用积分折扣政策"), this);
  policyCheck->setObjectName("policyCheck");
  policyCheck->setToolTip(QStringLiteral("启用后以积分折扣政策为优先"));

  levelGroup = new QGroupBox(QStringLiteral("积分与折扣设置"), this);
  levelGroup->setObjectName("levelGroup");
  auto* lg = new QGridLayout(levelGroup);
  lg->addWidget(new QLabel(QStringLiteral("积分多少以上"), levelGroup), 0, 1);
  lg->addWidget(new QLabel(QStringLiteral("折扣率%"), levelGroup), 0, 2);
  for (int i = 0; i < kDiscountLevels; ++i) {
    lg->addWidget(new QLabel(QStringLiteral("%1：").arg(i + 1), levelGroup), i + 1, 0);
    pointsEdit[i] = new QLineEdit(levelGroup);
    pointsEdit[i]->setObjectName(QStringLiteral("pointsEdit%1").arg(i + 1));
    rateEdit[i] = new QLineEdit(levelGroup);
    rateEdit[i]->setObjectName(QStringLiteral("rateEdit%1").arg(i + 1));
    // The first rate box takes up to three characters and the others two, so "100" fits only the
    // first.
    rateEdit[i]->setMaxLength(i == 0 ? 3 : 2);
    rateEdit[i]->setMaximumWidth(70);
    rateEdit[i]->setText(QString::fromLatin1(kLevelPresets[i]));
    lg->addWidget(pointsEdit[i], i + 1, 1);
    lg->addWidget(rateEdit[i], i + 1, 2);
  }
  saveLevelsBtn = MakeButton("saveLevelsBtn", QStringLiteral("保存设置"), levelGroup);
  lg->addWidget(saveLevelsBtn, kDiscountLevels + 1, 2);

  holidayCheck = new QCheckBox(QStringLiteral("节假日双倍积分"), this);
  holidayCheck->setObjectName("holidayCheck");
  holidayCheck->setToolTip(QStringLiteral("与会员生日双倍积分不重复加倍"));
  holidayFromEdit = MakeDateBox("holidayFromEdit", this);
  holidayToEdit = MakeDateBox("holidayToEdit", this);
  birthCheck = new QCheckBox(QStringLiteral("会员生日双倍积分"), this);
  birthCheck->setObjectName("birthCheck");
  auto* holidayGroup = new QGroupBox(QStringLiteral("节假日设置"), this);
  holidayGroup->setObjectName("holidayGroup");
  auto* hg = new QHBoxLayout(holidayGroup);
  hg->addWidget(new QLabel(QStringLiteral("从："), holidayGroup));
  hg->addWidget(holidayFromEdit);
  hg->addWidget(new QLabel(QStringLiteral("至："), holidayGroup));
  hg->addWidget(holidayToEdit);
  hg->addStretch();

  okBtn = MakeButton("okBtn", QStringLiteral("确定"), this);
  // Neither button is auto-default, so Enter typed in a box does not press 确定 or 保存设置.
  okBtn->setAutoDefault(false);
  saveLevelsBtn->setAutoDefault(false);

  auto* right = new QVBoxLayout;
  right->addWidget(policyCheck);
  right->addWidget(levelGroup);
  right->addWidget(holidayCheck);
  right->addWidget(holidayGroup);
  right->addWidget(birthCheck);
  right->addStretch();
  auto* top = new QHBoxLayout;
  top->addWidget(classGroup, 1);
  top->addLayout(right);
  auto* v = new QVBoxLayout(this);
  v->addLayout(top, 1);
  v->addWidget(okBtn, 0, Qt::AlignRight);
  resize(640, 420);

  // Toggling the policy box shows or hides the levels at once; saving them stays a separate step.
  connect(policyCheck, &QCheckBox::toggled, this, [this](bool on) { showLevelGroup(on); });
  ui::ConnectGuarded(saveLevelsBtn, &QPushButton::clicked, this, [this] { saveLevelsBtnClick(); });
  ui::ConnectGuarded(okBtn, &QPushButton::clicked, this, [this] { okBtnClick(); });
  readSettings();
  readLevels();
}

TjifenSetForm::~TjifenSetForm() {
  // An edit left unposted goes with the dialog; the shared table is
  // read-only again for everyone else.
  if (dm_.mtypeTbl.state() != ui::SqlRowModel::State::Browse) dm_.mtypeTbl.cancel();
  dm_.mtypeTbl.setWriters({}, {});
}

void TjifenSetForm::showEvent(QShowEvent* event) {
  ui::Guarded([&] {
    // Each showing reopens the class table and rereads the settings and levels, so a dialog shown
    // again does not keep stale values.
    dm_.mtypeTbl.open();
    readSettings();
    readLevels();
  });
  QDialog::showEvent(event);
}

void TjifenSetForm::readSettings() {
  const PointsSettings s = ReadPointsSettings(dm_.conn());
  const QDate today = dm_.clock().nowLocal().date();
  policyCheck->setChecked(s.discountPolicy);
  // This is called directly as well, because setChecked emits toggled only when the state changes.
  // If the box is already unchecked and the policy is off, no signal fires and the group would
  // keep its built-in visibility.
  showLevelGroup(s.discountPolicy);
  holidayCheck->setChecked(s.holidayDouble);
  // An invalid stored date is shown as today while read_ keeps the invalid one. Pressing 确定
  // therefore counts that date as changed and writes today's date.
  holidayFromEdit->setDate(s.holiday.from.isValid() ? s.holiday.from : today);
  holidayToEdit->setDate(s.holiday.to.isValid() ? s.holiday.to : today);
  birthCheck->setChecked(s.birthDouble);
  read_ = s;
}

void TjifenSetForm::readLevels() {
  const DiscountLevelBoxes levels = ReadDiscountLevels(dm_.conn());
  for (int i = 0; i < kDiscountLevels; ++i) {
    pointsEdit[i]->setText(levels[static_cast<size_t>(i)].points);
    rateEdit[i]->setText(levels[static_cast<size_t>(i)].rate);
  }
}

void TjifenSetForm::showLevelGroup(bool on) {
  levelGroup->setVisible(on);
  levelGroup->setEnabled(on);
}

PointsSettings TjifenSetForm::settingsShown() const {
  PointsSettings s;
  s.discountPolicy = policyCheck->isChecked();
  s.holidayDouble = holidayCheck->isChecked();
  s.holiday = {holidayFromEdit->date(), holidayToEdit->date()};
  s.birthDouble = birthCheck->isChecked();
  return s;
}

// The text is passed as typed; whatever SaveDiscountLevels refuses comes back in r.message.
DiscountLevelBoxes TjifenSetForm::levelsShown() const {
  DiscountLevelBoxes out;
  for (int i = 0; i < kDiscountLevels; ++i)
    out[static_cast<size_t>(i)] = {pointsEdit[i]->text(), rateEdit[i]->text()};
  return out;
}

void TjifenSetForm::saveLevelsBtnClick() {
  // Only the levels are saved here, apart from 确定. Failure and success are both shown as an info
  // box, and the dialog stays open.
  const SaveResult r = SaveDiscountLevels(dm_.conn(), levelsShown());
  if (!r.ok) {
    ui::ShowInfoBox(r.message);
    return;
  }
  ui::ShowInfoBox(QStringLiteral("设置保存成功"));
}

void TjifenSetForm::okBtnClick() {
  // A class row still being typed is posted first, as leaving the grid would.
  if (dm_.mtypeTbl.state() != ui::SqlRowModel::State::Browse && !ui::PostShowingRefusal(dm_.mtypeTbl)) return;
  const SaveResult r = SavePointsSettings(dm_.conn(), read_, settingsShown());
  if (!r.ok) {
    ui::ShowWarningBox(r.message);
    return;
  }
  // The dialog closes only after a successful save; a failed save leaves it open with the warning.
  ui::ShowInfoBox(QStringLiteral("设置后需重启收银台才生效。"));
  accept();
}

// Builds the dialog on the context's data module, parented to parent.
QDialog* CreateJifenSetForm(PageContext& ctx, QWidget* parent) { return new TjifenSetForm(ctx.dm, parent); }

}  // namespace shop::bo
