/*
 * Builds the card owner's boxes that both member dialogs share, and the helpers that fill the
 * scheme box and the gift memo from the database for a chosen class. MakeMemberFields creates
 * every box with the names each dialog passes in. birthdayRow and fields() then only arrange or
 * hand on those same widgets. The scheme helpers work on a ClassSchemeBoxes bundle: ListSchemes
 * resets the scheme box to no choice, and ShowSchemeGifts lists gifts only once a scheme is
 * chosen.
 */
#include "backoffice/members/member_fields_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "backoffice/members/member_boxes.h"
#include "common/core/text/numbers.h"
#include "common/ui/leavecheck.h"

namespace shop::bo {

namespace {

// The box offers the items "1" to last in order, so last 12 gives twelve items and index 0 holds
// "1".
QComboBox* ItemsBox(QWidget* parent, const char* name, int last) {
  auto* c = new QComboBox(parent);
  c->setObjectName(name);
  for (int i = 1; i <= last; ++i) c->addItem(QString::number(i));
  return c;
}

// A typed birthday box left holding a number above its last item gets 1.
QComboBox* TypedBox(QWidget* parent, const char* name, int last) {
  QComboBox* box = MakeDayBox(parent, name, last, false);
  // The check returns nullopt in every case, so leaving the box is never refused. Text that does
  // not parse as a whole number stays as typed; "13" in the month box becomes "1", while "12"
  // stays.
  ui::CheckWhenLeft(box, [box, last]() -> std::optional<ui::LeaveFailure> {
    const auto n = ParseWholeNumber(box->currentText().trimmed().toStdString());
    if (n && *n > last) box->setCurrentText(QStringLiteral("1"));
    return std::nullopt;
  });
  return box;
}

QCheckBox* Check(QWidget* parent, const char* name, const QString& caption) {
  auto* c = new QCheckBox(caption, parent);
  c->setObjectName(name);
  return c;
}

QComboBox* ListBox(QWidget* parent, const char* name) {
  auto* c = new QComboBox(parent);
  c->setObjectName(name);
  return c;
}

}  // namespace

void ListSchemes(db::Connection& conn, const ClassSchemeBoxes& boxes, const CardClass* cls) {
  boxes.scheme->clear();
  boxes.gifts->clear();
  // Both boxes are cleared before the null check, so choosing no class still removes a stale
  // scheme list and its gift text.
  if (!cls) return;
  boxes.scheme->addItems(ClassSchemes(conn, cls->type_id));
  // Adding items to an empty combo box makes the first one current; index -1 shows no choice, so
  // no scheme's gifts appear until the user picks one.
  boxes.scheme->setCurrentIndex(-1);
}

void TakeClassRate(const ClassSchemeBoxes& boxes, const CardClass* cls) {
  if (cls) boxes.discount->setText(cls->mrate);
  // The focus moves even without a class, so the user lands on the discount box either way.
  boxes.discount->setFocus();
}

void ShowSchemeGifts(db::Connection& conn, const ClassSchemeBoxes& boxes) {
  boxes.gifts->clear();
  // An empty scheme text, as right after ListSchemes, leaves the memo empty and skips the query.
  if (boxes.scheme->currentText().isEmpty()) return;
  boxes.gifts->setPlainText(SchemeGiftLines(conn, boxes.scheme->currentText()).join(u'\n'));
}

QPlainTextEdit* MakeGiftsMemo(QWidget* parent, const char* name, int height) {
  auto* m = new QPlainTextEdit(parent);
  m->setObjectName(name);
  m->setReadOnly(true);
  m->setTabChangesFocus(true);
  m->setMaximumHeight(height);
  return m;
}

MemberFieldsForm MakeMemberFields(QWidget* parent, const MemberFieldNames& names,
                                  const MemberFieldLooks& looks) {
  MemberFieldsForm f;
  f.name = MakeBox(parent, names.name, 30);
  f.tel = MakeBox(parent, names.tel, 30);
  f.email = MakeBox(parent, names.email, 30);
  f.addr = MakeBox(parent, names.addr, 50);
  // Both dialogs use the same fixed object names for the birthday boxes; only the typed variant
  // corrects a number that is out of range.
  f.month = looks.typedBirthday ? TypedBox(parent, "yueCbx", 12) : ItemsBox(parent, "yueCbx", 12);
  f.day = looks.typedBirthday ? TypedBox(parent, "riCbx", 31) : ItemsBox(parent, "riCbx", 31);
  f.lunar = Check(parent, "lunarChk", QStringLiteral("农历"));
  f.cardClass = ListBox(parent, "mtypeCbx");
  f.scheme = ListBox(parent, "batchCbx");
  f.gifts = MakeGiftsMemo(parent, "Memo1", looks.giftsHeight);
  f.discount = MakeBox(parent, names.discount, 3, looks.discountChars);
  f.remark = MakeBox(parent, names.remark, 100);
  f.valid = Check(parent, names.valid, QStringLiteral("有效"));
  return f;
}

QHBoxLayout* MemberFieldsForm::birthdayRow() const {
  // The labels take the month box's parent, so this needs a form made by MakeMemberFields; on a
  // default-built form month is null.
  QWidget* parent = month->parentWidget();
  auto* row = new QHBoxLayout;
  row->addWidget(month);
  row->addWidget(new QLabel(QStringLiteral("月"), parent));
  row->addWidget(day);
  row->addWidget(new QLabel(QStringLiteral("日"), parent));
  row->addWidget(lunar);
  row->addStretch();
  return row;
}

// Copies the widget pointers, so the shared readers act on these same boxes; the gift memo is the
// one box not handed on.
MemberCardFields MemberFieldsForm::fields() const {
  MemberCardFields f;
  f.name = name;
  f.tel = tel;
  f.email = email;
  f.addr = addr;
  f.month = month;
  f.day = day;
  f.lunar = lunar;
  f.cardClass = cardClass;
  f.scheme = scheme;
  f.discount = discount;
  f.remark = remark;
  f.valid = valid;
  return f;
}

}  // namespace shop::bo
