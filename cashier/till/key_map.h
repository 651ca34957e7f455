#pragma once
// The till's key map: what a key pressed anywhere in the till window does,
// decided from the key, the entry stage and the sale's selection alone, so
// the whole table can be checked without a window. The window sees every key
// before its controls and runs the action; a swallowed key never reaches the
// control that has the focus.
//
// Keys that pass on only ever get actions that may run more than once: Qt
// offers a key that a control ignores to each of its parents in turn, and
// the window's filter sees it again there.
#include <Qt>

class QKeyEvent;

namespace shop::till {

enum class TillKeyAction {
  None,
  LockScreen,          // Alt+L
  SelectPrevious,      // Up (no selection: the last line)
  SelectNext,          // Down (no selection: the first line)
  QuantityDialog,      // the quantity key or F7, on the selected line
  FocusCash,           // Enter in stage 2; the key goes on to the control
  CardDialog,          // the points key or F8
  WholeOrderDiscount,  // the discount key or F6
  LineDiscount,        // keypad "/", on the selected line
  Help,                // F1
  BirthdayReminder,    // F2
  GoodsQuery,          // F3
  DayStatistics,       // F4 (behind the view password)
  SalesDialog,         // F5
  HeldOrders,          // F12
  HoldOrder,           // F11 with lines (after the question)
  OpenDrawer,          // Insert
  Settle,              // Page Down
  DeleteLine,          // Delete, on the selected line
  FocusCard,           // Home
};

// Where the key was pressed, as far as the map cares.
enum class KeyPlace {
  Other,
  // A pick grid (goods or members): its own navigation keys and Enter stay
  // with it, so a choice is never lost to the sale list or the cash box.
  PickGrid,
  // The card box: its Enter looks the text up first and then says where the
  // focus goes (a pick list or a dialog may take it); a move to the cash box
  // before that would run the look-up in the middle of the move.
  CardBox,
};

struct TillKeyState {
  int stage = 1;      // EntryStage
  int lineCount = 0;  // lines of the sale
  int selected = -1;  // the selected line, -1 none
  KeyPlace place = KeyPlace::Other;
  // The configurable keys (Windows key codes; 255 matches no key).
  int quantityKey = 106;  // shuliangK, keypad "*"
  int pointsKey = 107;    // jifenK, keypad "+"
  int discountKey = 109;  // dazheK, keypad "-"
};

// A key as the map reads it: its Windows key code and the modifiers held.
struct TillKeyPress {
  int vk = 0;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};
TillKeyPress KeyPressOf(const QKeyEvent& e);

struct TillKeyDecision {
  TillKeyAction action = TillKeyAction::None;
  bool swallow = false;  // the control with the focus does not see the key

  bool operator==(const TillKeyDecision&) const = default;
};

// The rows are tried in order and the first that matches decides. The till's
// own keys are swallowed also when their condition fails (a quantity key
// without a line types nothing into the code box); Enter in stage 2, and
// Up, Down and Delete where they have nothing to do, pass on.
TillKeyDecision MapTillKey(const TillKeyPress& key, const TillKeyState& state);

}  // namespace shop::till
