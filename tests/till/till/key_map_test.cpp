/*
 * Tests MapTillKey as a pure function of a key press and a till state, with no window. Each case
 * pairs a TillKeyPress and a TillKeyState with the TillKeyDecision it expects: an action, plus
 * whether the key is swallowed or left to the focused control. Small helpers build the states by
 * value and nest, so each row carries its whole setup. A second test checks KeyPressOf, which
 * turns a QKeyEvent into the TillKeyPress the map reads.
 */
#include "cashier/till/key_map.h"

#include <gtest/gtest.h>

#include <QKeyEvent>

#include "platform/keycodes.h"

using namespace shop::till;
namespace vk = shop::platform::vk;
using A = TillKeyAction;

namespace {

// Assumes the function keys are consecutive from vk::F1: F(7) is vk::F1 + 6.
constexpr int F(int n) { return vk::F1 + n - 1; }

// The flags are set by position, so the field order of TillKeyPress decides which modifier each
// helper sets. Alt sets the last flag, CtrlAlt the last two, and a reordered struct would quietly
// change these cases.
TillKeyPress Key(int code) { return TillKeyPress{code, false, false, false}; }
TillKeyPress Alt(int code) { return TillKeyPress{code, false, false, true}; }
TillKeyPress CtrlAlt(int code) { return TillKeyPress{code, false, true, true}; }

// A sale of three lines, the middle one selected, in goods entry.
TillKeyState Lines(int selected = 1, int stage = 1) {
  // selected is an index into the three lines, and -1 means none. Lines(0) and Lines(2) are the
  // first and last lines that the swallowed Up and Down cases need. The Enter cases use stage 2
  // against stages 1 and 3.
  TillKeyState s;
  s.stage = stage;
  s.lineCount = 3;
  s.selected = selected;
  return s;
}
// Leaves lineCount and selected at TillKeyState's defaults, which the cases without lines rely on.
TillKeyState Empty(int stage = 1) {
  TillKeyState s;
  s.stage = stage;
  return s;
}
// Each wrapper takes a state by value and returns a changed copy, so they nest, as in
// InPickGrid(Lines(1, 2)).
TillKeyState InPickGrid(TillKeyState s) {
  s.place = KeyPlace::PickGrid;
  return s;
}
TillKeyState InCardBox(TillKeyState s) {
  s.place = KeyPlace::CardBox;
  return s;
}
// With 'Q' as the quantity key, keypad * passes instead of opening the quantity dialog. With the
// points key at NoKey, keypad + is typed while F8 still opens the card dialog.
TillKeyState CustomKeys(TillKeyState s) {
  s.quantityKey = 'Q';
  s.pointsKey = vk::NoKey;  // a key text that was not a number
  s.discountKey = vk::NoKey;
  return s;
}

// kPass leaves the key to the focused control, kSwallowed eats it without an action, and Take runs
// an action and eats the key.
const TillKeyDecision kPass{A::None, false};
const TillKeyDecision kSwallowed{A::None, true};
TillKeyDecision Take(A a) { return {a, true}; }

struct Case {
  const char* name;
  TillKeyPress key;
  TillKeyState state;
  TillKeyDecision expected;
};

}  // namespace

TEST(TillKeyMap, Table) {
  // Grouped by key: line selection, quantity, Enter by stage and place, card and discount keys,
  // then the function and editing keys. Each name states the rule its row checks.
  const Case cases[] = {
      {"Up moves to the line above", Key(vk::Up), Lines(1), Take(A::SelectPrevious)},
      {"Up on the first line stays", Key(vk::Up), Lines(0), kSwallowed},
      {"Up without selection takes the last line", Key(vk::Up), Lines(-1), Take(A::SelectPrevious)},
      {"Up without lines passes on", Key(vk::Up), Empty(), kPass},
      {"Down moves to the line below", Key(vk::Down), Lines(1), Take(A::SelectNext)},
      {"Down on the last line stays", Key(vk::Down), Lines(2), kSwallowed},
      {"Down without selection takes the first line", Key(vk::Down), Lines(-1), Take(A::SelectNext)},
      {"Up in the pick grid stays with the grid", Key(vk::Up), InPickGrid(Lines(1)), kPass},
      {"Down in the pick grid stays with the grid", Key(vk::Down), InPickGrid(Lines(1)), kPass},

      {"keypad * on a line: quantity", Key(vk::Multiply), Lines(), Take(A::QuantityDialog)},
      {"keypad * without lines does nothing and is swallowed", Key(vk::Multiply), Empty(), kSwallowed},
      {"keypad * without a selection is swallowed", Key(vk::Multiply), Lines(-1), kSwallowed},
      {"F7 on a line: quantity", Key(F(7)), Lines(), Take(A::QuantityDialog)},
      {"main keyboard * (Shift+8) is just a character", Key('8'), Lines(), kPass},
      {"configured quantity key", Key('Q'), CustomKeys(Lines()), Take(A::QuantityDialog)},
      {"keypad * is free once another key is configured", Key(vk::Multiply), CustomKeys(Lines()), kPass},

      {"Enter in stage 2 moves to the cash box and goes on", Key(vk::Return), Lines(1, 2),
       TillKeyDecision{A::FocusCash, false}},
      {"Enter in stage 1 is the control's", Key(vk::Return), Lines(1, 1), kPass},
      {"Enter in stage 3 is the control's", Key(vk::Return), Lines(1, 3), kPass},
      {"Enter in the pick grid is the grid's even in stage 2", Key(vk::Return), InPickGrid(Lines(1, 2)),
       kPass},
      {"Enter in the card box is the box's even in stage 2: its look-up first", Key(vk::Return),
       InCardBox(Lines(1, 2)), kPass},

      {"keypad + opens the card dialog", Key(vk::Add), Empty(), Take(A::CardDialog)},
      {"F8 opens the card dialog", Key(F(8)), Lines(), Take(A::CardDialog)},
      {"an unreadable points key matches nothing, F8 still works", Key(F(8)), CustomKeys(Empty()),
       Take(A::CardDialog)},
      {"keypad + with an unreadable points key is typed", Key(vk::Add), CustomKeys(Empty()), kPass},
      {"keypad - opens the whole-order discount", Key(vk::Subtract), Lines(), Take(A::WholeOrderDiscount)},
      {"F6 opens the whole-order discount", Key(F(6)), Empty(), Take(A::WholeOrderDiscount)},
      {"keypad / on a line: line discount", Key(vk::Divide), Lines(), Take(A::LineDiscount)},
      {"keypad / without a line is swallowed", Key(vk::Divide), Empty(), kSwallowed},
      {"main keyboard / is typed", Key(vk::OemSlash), Lines(), kPass},

      {"F1 help", Key(F(1)), Empty(), Take(A::Help)},
      {"F2 birthday reminder", Key(F(2)), Empty(), Take(A::BirthdayReminder)},
      {"F3 goods query", Key(F(3)), Empty(), Take(A::GoodsQuery)},
      {"F4 day statistics", Key(F(4)), Empty(), Take(A::DayStatistics)},
      {"Alt+F4 is left to the window", Alt(F(4)), Lines(), kPass},
      {"Ctrl+Alt+F4 still opens the statistics", CtrlAlt(F(4)), Empty(), Take(A::DayStatistics)},
      {"F5 salesperson", Key(F(5)), Empty(), Take(A::SalesDialog)},
      {"F12 held orders", Key(F(12)), Empty(), Take(A::HeldOrders)},
      {"F11 with lines: hold", Key(F(11)), Lines(), Take(A::HoldOrder)},
      {"F11 without lines does nothing", Key(F(11)), Empty(), kSwallowed},
      {"Insert opens the drawer", Key(vk::Insert), Empty(), Take(A::OpenDrawer)},
      {"Page Down settles", Key(vk::Next), Lines(), Take(A::Settle)},
      {"Page Down in the pick grid pages the grid", Key(vk::Next), InPickGrid(Lines()), kPass},
      {"Delete on a line deletes it", Key(vk::Delete), Lines(2), Take(A::DeleteLine)},
      {"Delete without a selection is the control's", Key(vk::Delete), Lines(-1), kPass},
      {"Delete without lines is the control's", Key(vk::Delete), Empty(), kPass},
      {"Home focuses the card box", Key(vk::Home), Lines(), Take(A::FocusCard)},
      {"Alt+L locks", Alt('L'), Lines(), Take(A::LockScreen)},
      {"L is typed", Key('L'), Lines(), kPass},
      {"digits are typed", Key('6'), Lines(), kPass},
      {"keypad digits are typed", Key(vk::Numpad0 + 6), Lines(), kPass},
      {"a key without code", Key(0), Lines(), kPass},
  };
  for (const Case& c : cases) {
    const TillKeyDecision d = MapTillKey(c.key, c.state);
    // The actions are compared as ints, so a mismatch prints as a number. The swallow flag is
    // checked on its own, so a failure shows which half of the decision differs.
    EXPECT_EQ(static_cast<int>(d.action), static_cast<int>(c.expected.action)) << c.name;
    EXPECT_EQ(d.swallow, c.expected.swallow) << c.name;
  }
}

// The same Qt::Key_Asterisk becomes vk::Multiply under the keypad modifier, but '8' with shift
// under the Shift modifier. This is how the table's keypad * and main-keyboard * cases are told
// apart. Alt+F4 keeps its alt flag and no ctrl.
TEST(TillKeyMap, KeypadKeysAreToldFromTheMainKeyboard) {
  const QKeyEvent keypadStar(QEvent::KeyPress, Qt::Key_Asterisk, Qt::KeypadModifier, QStringLiteral("*"));
  const QKeyEvent mainStar(QEvent::KeyPress, Qt::Key_Asterisk, Qt::ShiftModifier, QStringLiteral("*"));
  const QKeyEvent altF4(QEvent::KeyPress, Qt::Key_F4, Qt::AltModifier);
  EXPECT_EQ(KeyPressOf(keypadStar).vk, vk::Multiply);
  EXPECT_EQ(KeyPressOf(mainStar).vk, '8');
  EXPECT_TRUE(KeyPressOf(mainStar).shift);
  const TillKeyPress k = KeyPressOf(altF4);
  EXPECT_EQ(k.vk, F(4));
  EXPECT_TRUE(k.alt);
  EXPECT_FALSE(k.ctrl);
}
