#pragma once
// The card owner's boxes that the card-issue dialog's first tab and the card
// editor both show: name, phone, e-mail, address, birthday, class, gift
// scheme with its gifts, discount, remark and validity. The boxes, the
// birthday row and the class and scheme choices are made here once; each
// dialog gives the boxes its own component names and lays them out, orders
// their tabs and checks its discount box itself.
#include <vector>

#include "common/services/members/member_cards.h"
#include "common/ui/member_card_fields.h"

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace shop::db {
class Connection;
}

namespace shop::bo {

// The component names of the boxes whose names differ between the dialogs;
// the birthday, class, scheme and gift boxes are named alike in both.
struct MemberFieldNames {
  const char* name;
  const char* tel;
  const char* email;
  const char* addr;
  const char* discount;
  const char* remark;
  const char* valid;
};

struct MemberFieldLooks {
  // The birthday boxes take typed digits, and a number above the month's or
  // the day's last is replaced by 1 on leaving (the issue dialog); else the
  // boxes only offer their items.
  bool typedBirthday = false;
  int giftsHeight = 60;                 // the gift memo's greatest height
  const char* discountChars = nullptr;  // what the discount box accepts; anything when null
};

// A class box, its scheme box, the scheme's gifts and the discount box the
// class's rate goes into.
struct ClassSchemeBoxes {
  QComboBox* cardClass = nullptr;
  QComboBox* scheme = nullptr;
  QPlainTextEdit* gifts = nullptr;
  QLineEdit* discount = nullptr;
};

// The schemes of cls in the scheme box, none chosen, and no gifts shown;
// without a class the scheme box is empty.
void ListSchemes(db::Connection& conn, const ClassSchemeBoxes& boxes, const CardClass* cls);
// The class's default rate into the discount box (kept without a class),
// which then takes the focus.
void TakeClassRate(const ClassSchemeBoxes& boxes, const CardClass* cls);
// The chosen scheme's gifts, one a line; nothing without a scheme.
void ShowSchemeGifts(db::Connection& conn, const ClassSchemeBoxes& boxes);

// The read-only memo of a scheme's gifts; Tab leaves it.
QPlainTextEdit* MakeGiftsMemo(QWidget* parent, const char* name, int height);

struct MemberFieldsForm {
  QLineEdit* name = nullptr;
  QLineEdit* tel = nullptr;
  QLineEdit* email = nullptr;
  QLineEdit* addr = nullptr;
  QComboBox* month = nullptr;
  QComboBox* day = nullptr;
  QCheckBox* lunar = nullptr;
  QComboBox* cardClass = nullptr;
  QComboBox* scheme = nullptr;
  QPlainTextEdit* gifts = nullptr;
  QLineEdit* discount = nullptr;
  QLineEdit* remark = nullptr;
  QCheckBox* valid = nullptr;

  // Month "月" day "日" "农历", the rest of the row left empty.
  QHBoxLayout* birthdayRow() const;
  ClassSchemeBoxes classBoxes() const { return {cardClass, scheme, gifts, discount}; }
  // The boxes as the shared readers take them; the issue dialog adds its
  // number, end date and amount.
  MemberCardFields fields() const;
};

// The boxes, made in the order of the struct, "农历" and "有效" unchecked.
MemberFieldsForm MakeMemberFields(QWidget* parent, const MemberFieldNames& names,
                                  const MemberFieldLooks& looks);

}  // namespace shop::bo
