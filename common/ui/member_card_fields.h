#pragma once
// The member-card boxes the card-issue dialogs of both programs and the
// member editor share. Each window makes and lays out its own boxes (their
// object names and captions are its own); this reads them the one way.
#include "common/services/members/member_cards.h"
#include "common/services/members/member_edit.h"

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QWidget;

namespace shop::ui {
class MoneyEdit;
}

namespace shop::bo {

struct MemberCardFields {
  QLineEdit* name = nullptr;
  QLineEdit* tel = nullptr;
  QLineEdit* email = nullptr;
  QLineEdit* addr = nullptr;
  QComboBox* month = nullptr;  // birthday
  QComboBox* day = nullptr;
  QCheckBox* lunar = nullptr;
  QComboBox* cardClass = nullptr;
  QComboBox* scheme = nullptr;  // read only while it is enabled
  QLineEdit* discount = nullptr;
  QLineEdit* remark = nullptr;
  QCheckBox* valid = nullptr;
  // The issue dialogs only.
  QLineEdit* cardNo = nullptr;
  QDateTimeEdit* endDate = nullptr;
  ui::MoneyEdit* amount = nullptr;
};

// A birthday box of the issue dialogs: 1 … last, typed two digits at most.
// startEmpty: the till's dialog shows no day until one is chosen.
QComboBox* MakeDayBox(QWidget* parent, const char* name, int last, bool startEmpty);

// An ordinary card as the issue dialog's boxes hold it.
NewCard NewCardFrom(const MemberCardFields& f);
// The editor's shared boxes into v; its own (points, dates, count) stay.
void ReadCardFields(const MemberCardFields& f, MemberEditValues& v);

}  // namespace shop::bo
