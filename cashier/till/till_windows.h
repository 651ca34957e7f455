#pragma once
// The windows the till opens over the sale to look things up and count: the
// goods query (F3), the day brief with the birthday list (F2), the day
// statistics behind the view password (F4), and the cash box. A part of the
// till window beside its panels; each window holds the busy guard while up.
#include <QString>

namespace shop::till {

struct TillParts;
class TillBusy;

class TillWindows {
 public:
  TillWindows(TillParts& parts, TillBusy& busy) : parts_(parts), busy_(busy) {}

  void GoodsQueryKey();        // TgoodsqueryForm
  void BirthdayReminderKey();  // TbirthRemindForm
  // The day statistics behind the view password (the caption differs
  // between the key and the menu entry).
  void DayStatistics(const QString& passwordCaption);
  // True when no view password is needed or the right one was typed.
  bool ViewPasswordPassed(const QString& caption);
  void OpenDayStatistics();  // TtongjiForm, after the view password
  void cashboxBtnClick();    // TcashmgrForm

 private:
  TillParts& parts_;
  TillBusy& busy_;
};

}  // namespace shop::till
