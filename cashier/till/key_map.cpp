/*
 * Turns a Qt key event into a Windows key code plus modifiers, then runs it through an ordered
 * rule list. The result is an action and whether the focused control is kept from seeing the key.
 * MapTillKey depends only on the press and TillKeyState, so the window fills that state and runs
 * the returned action itself.
 */
#include "cashier/till/key_map.h"

#include <QKeyEvent>

#include "platform/keycodes.h"

namespace shop::till {

namespace vk = platform::vk;
using A = TillKeyAction;

TillKeyPress KeyPressOf(const QKeyEvent& e) {
  TillKeyPress k;
  k.vk = platform::WinKeyFromEvent(e);
  k.shift = e.modifiers().testFlag(Qt::ShiftModifier);
  k.ctrl = e.modifiers().testFlag(Qt::ControlModifier);
  k.alt = e.modifiers().testFlag(Qt::AltModifier);
  return k;
}

TillKeyDecision MapTillKey(const TillKeyPress& key, const TillKeyState& s) {
  auto take = [](A a) { return TillKeyDecision{a, true}; };
  const TillKeyDecision pass{A::None, false};
  // A selection counts only inside the sale. With 3 lines, selected = 3 or -1 both mean no
  // selection, which makes Up and Down choose an end line and makes Delete pass.
  const bool selected = s.selected >= 0 && s.selected < s.lineCount;
  const bool altAlone = key.alt && !key.ctrl && !key.shift;
  const int k = key.vk;
  // A key with no Windows code is never the till's and goes on untouched.
  if (k == 0) return pass;

  if (k == 'L' && altAlone) return take(A::LockScreen);

  // Only the grid's navigation keys and Enter are left to it. Other keys, such as F-keys or Alt+L
  // above, still fall through to the till's rules.
  if (s.place == KeyPlace::PickGrid) {
    switch (k) {
      case vk::Up:
      case vk::Down:
      case vk::Prior:
      case vk::Next:
      case vk::Home:
      case vk::End:
      case vk::Return:
        return pass;
      default:
        break;
    }
  }

  // The sale list moves with Up and Down wherever the focus is. Without a
  // selection (after a delete) they pick the line at that end.
  if (k == vk::Up) {
    if (s.lineCount == 0) return pass;
    // At the first line, Up is swallowed with no action so the focused control cannot act on it
    // either. Down does the same at the last line.
    if (!selected || s.selected > 0) return take(A::SelectPrevious);
    return take(A::None);
  }
  if (k == vk::Down) {
    if (s.lineCount == 0) return pass;
    if (!selected || s.selected < s.lineCount - 1) return take(A::SelectNext);
    return take(A::None);
  }
  // The configured key is tested before Enter and the fixed keys, so a configured code that equals
  // one of those wins.
  if (k == s.quantityKey || k == vk::F1 + 6) return take(selected ? A::QuantityDialog : A::None);
  if (k == vk::Return)
    return s.stage == 2 && s.place != KeyPlace::CardBox ? TillKeyDecision{A::FocusCash, false} : pass;
  if (k == s.pointsKey || k == vk::F1 + 7) return take(A::CardDialog);
  if (k == s.discountKey || k == vk::F1 + 5) return take(A::WholeOrderDiscount);
  if (k == vk::Divide) return take(selected ? A::LineDiscount : A::None);
  switch (k) {
    case vk::F1:
      return take(A::Help);
    case vk::F1 + 1:
      return take(A::BirthdayReminder);
    case vk::F1 + 2:
      return take(A::GoodsQuery);
    case vk::F1 + 3:
      // Alt+F4 is the window's own close.
      return altAlone ? pass : take(A::DayStatistics);
    case vk::F5:
      return take(A::SalesDialog);
    case vk::F12:
      return take(A::HeldOrders);
    case vk::F1 + 10:
      // F11 on an empty sale is swallowed without holding anything.
      return take(s.lineCount > 0 ? A::HoldOrder : A::None);
    case vk::Insert:
      return take(A::OpenDrawer);
    case vk::Next:
      return take(A::Settle);
    case vk::Delete:
      // Delete with no selected line passes, so a text box with the focus still deletes a
      // character.
      return selected ? take(A::DeleteLine) : pass;
    case vk::Home:
      return take(A::FocusCard);
    default:
      return pass;
  }
}

}  // namespace shop::till
