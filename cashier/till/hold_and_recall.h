#pragma once
// Sales put back onto the till: the sale held (F11) and a held one taken
// back (F12, the held list), the return window's lines, and a card put on
// the sale again by its number. A part of the till window beside its panels.
#include <QString>
#include <cstdint>

namespace shop::till {

struct TillParts;
class TillBusy;

class TillRecall {
 public:
  TillRecall(TillParts& parts, TillBusy& busy) : parts_(parts), busy_(busy) {}

  void HoldOrder();               // holds the sale, after the question
  bool qudan(const QString& no);  // takes a held sale back; false: nothing changed
  void HeldOrdersKey();           // TguadanForm
  // Puts a card on the sale again by its number (a held or returned sale);
  // one that no longer passes is told and the sale goes on without member.
  void ApplyCardAgain(const QString& cardId);
  // A held count-card use back on its card; refused, the use goes.
  void ApplyCountCardAgain(const QString& cardId, int64_t uses);
  void refundBtnClick();  // TrefundForm

 private:
  TillParts& parts_;
  TillBusy& busy_;
};

}  // namespace shop::till
