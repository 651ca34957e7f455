#include "cashier/till/member_panel.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

#include "cashier/till/key_map.h"
#include "cashier/till/main_form.h"
#include "cashier/till/till_parts.h"

namespace shop::till {

namespace {

QLabel* Caption(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setObjectName("captionLbl");
  return l;
}

QLineEdit* ReadOnlyBox(const char* name, QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setReadOnly(true);
  e->setFocusPolicy(Qt::NoFocus);
  return e;
}

}  // namespace

MemberPanel::MemberPanel(TillParts& parts) : parts_(parts) {}
MemberPanel::~MemberPanel() = default;

QWidget* MemberPanel::build(QWidget* parent, QWidget* listArea) {
  auto* member = new QGroupBox(QStringLiteral("会员信息"), parent);
  leftbuttomPanel = member;
  member->setObjectName("leftbuttomPanel");
  auto* mg = new QGridLayout(member);
  mg->setContentsMargins(10, 14, 10, 10);
  mg->setHorizontalSpacing(6);
  mg->setVerticalSpacing(6);
  cardLbl = new QLabel(QStringLiteral("会员卡:"), member);
  cardLbl->setObjectName("cardLbl");
  cardNoEdit = new QLineEdit(member);
  cardNoEdit->setObjectName("cardNoEdit");
  cardNoEdit->setPlaceholderText(QStringLiteral("卡号/姓名/电话"));
  mnameEdit = ReadOnlyBox("mnameEdit", member);
  cardtypeEdit = ReadOnlyBox("cardtypeEdit", member);
  mtypeEdit = ReadOnlyBox("mtypeEdit", member);
  addupEdit = ReadOnlyBox("addupEdit", member);
  disRateEdit = ReadOnlyBox("disRateEdit", member);
  yuEEdit = ReadOnlyBox("yuEEdit", member);
  mg->addWidget(cardLbl, 0, 0);
  mg->addWidget(cardNoEdit, 0, 1, 1, 3);
  mg->addWidget(Caption(QStringLiteral("姓名:"), member), 1, 0);
  mg->addWidget(mnameEdit, 1, 1);
  mg->addWidget(Caption(QStringLiteral("卡类:"), member), 1, 2);
  mg->addWidget(cardtypeEdit, 1, 3);
  mg->addWidget(Caption(QStringLiteral("等级:"), member), 2, 0);
  mg->addWidget(mtypeEdit, 2, 1);
  mg->addWidget(Caption(QStringLiteral("折扣%:"), member), 2, 2);
  mg->addWidget(disRateEdit, 2, 3);
  mg->addWidget(Caption(QStringLiteral("积分:"), member), 3, 0);
  mg->addWidget(addupEdit, 3, 1);
  mg->addWidget(Caption(QStringLiteral("余额:"), member), 3, 2);
  mg->addWidget(yuEEdit, 3, 3);
  member->setMinimumWidth(220);
  member->setMaximumWidth(340);

  // Shown over the sale list while a card box text matches several members.
  memberGrid = new QTableView(listArea);
  memberGrid->setObjectName("memberGrid");
  memberGrid->verticalHeader()->hide();
  memberGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  memberGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  memberGrid->setGeometry(8, 34, 231, 200);
  memberGrid->hide();
  return member;
}

void MemberPanel::connectParts() {}

void MemberPanel::setPointsKeyHint(const QString& key) { cardLbl->setToolTip(QStringLiteral("快捷方式 ") + key); }

void MemberPanel::setEnabled(bool enabled) { leftbuttomPanel->setEnabled(enabled); }

void MemberPanel::focusCard() { cardNoEdit->setFocus(); }

void MemberPanel::windowActivated() {
  if (CardBoxTakesFocusOnActivation(static_cast<int>(parts_.sale.lines.size()), parts_.shell.CardDialogActive))
    cardNoEdit->setFocus();
}

bool MemberPanel::isPickGrid(const QObject* target) const { return target == memberGrid; }

bool MemberPanel::ControlKeyPress(QObject*, QKeyEvent*) { return false; }

void MemberPanel::CardDialogKey() {}
void MemberPanel::cardNoEditExit() {}

}  // namespace shop::till
