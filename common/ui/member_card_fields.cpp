/*
 * Reads the shared member-card boxes the one way. NewCardFrom fills a NewCard for the issue
 * dialogs, and ReadCardFields fills the shared part of MemberEditValues for the editor. Both take
 * the scheme's text only while its box is enabled. MakeDayBox builds the birthday day box.
 */
#include "common/ui/member_card_fields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include "common/ui/moneyedit.h"

namespace shop::bo {

namespace {

// A disabled scheme box gives an empty string, so a scheme that does not apply is not stored from
// a leftover selection.
QString SchemeText(const QComboBox* scheme) {
  return scheme->isEnabled() ? scheme->currentText() : QString();
}

}  // namespace

QComboBox* MakeDayBox(QWidget* parent, const char* name, int last, bool startEmpty) {
  auto* c = new QComboBox(parent);
  c->setObjectName(name);
  c->setEditable(true);
  // Typed text adds no item, and with no completer the digits are not filled out to a listed day.
  c->setInsertPolicy(QComboBox::NoInsert);
  c->setCompleter(nullptr);
  for (int i = 1; i <= last; ++i) c->addItem(QString::number(i));
  c->lineEdit()->setMaxLength(2);
  // The validator limits the text to two digits but not to the range, so "45" can be typed even
  // when last is 31.
  c->lineEdit()->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,2}"), c));
  // An index of -1 plus clearing the edit text leaves the box blank; otherwise day 1 shows.
  c->setCurrentIndex(startEmpty ? -1 : 0);
  if (startEmpty) c->clearEditText();
  return c;
}

NewCard NewCardFrom(const MemberCardFields& f) {
  NewCard c;
  // Every box is read here, cardNo, endDate and amount included, so the fields must have all of
  // them set; they start as null.
  c.card_id = f.cardNo->text();
  c.name = f.name->text();
  c.tel = f.tel->text();
  c.addr = f.addr->text();
  c.email = f.email->text();
  c.remark = f.remark->text();
  c.birthMonth = f.month->currentText();
  c.birthDay = f.day->currentText();
  c.lunar = f.lunar->isChecked();
  c.enddate = f.endDate->dateTime();
  c.mtype = f.cardClass->currentText();
  c.mbatch = SchemeText(f.scheme);
  c.discountText = f.discount->text();
  c.amount = f.amount->money();
  c.valid = f.valid->isChecked();
  return c;
}

void ReadCardFields(const MemberCardFields& f, MemberEditValues& v) {
  v.name = f.name->text();
  v.tel = f.tel->text();
  v.email = f.email->text();
  v.addr = f.addr->text();
  v.month = f.month->currentText();
  v.day = f.day->currentText();
  v.lunar = f.lunar->isChecked();
  v.mtype = f.cardClass->currentText();
  v.mbatch = SchemeText(f.scheme);
  v.discount = f.discount->text();
  v.remark = f.remark->text();
  v.status = f.valid->isChecked();
}

}  // namespace shop::bo
