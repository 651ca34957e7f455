#pragma once
// The till's input rule: where the focus goes after each thing that happens
// on the till window, and where a key that types text goes when it reaches
// a place that holds a complete value of its own. Decided from the event and
// the window's state alone, so the whole rule is checked without a window;
// every flow of the till asks it (till_input.h) instead of moving the focus
// its own way.
//
// What a cashier with a scanner (digits typed, then Enter) gets from it:
// - every scan ends as a line on the sale or a message on the screen; it is
//   never joined to the text of another box;
// - the card number of the member on the sale is never changed by a scan;
// - once a card is applied, the next scan goes into the code box;
// - a settle that is refused leaves the focus where the next scan belongs,
//   and nothing opens on an empty sale.
#include <functional>
#include <string>
#include <string_view>

namespace shop::till {

// The places of the till window the rule tells apart.
enum class InputPlace {
  None,        // no place: the focus stays where it is (as an answer), or nothing has it
  Code,        // the code box barcodeinputEdit
  Card,        // the card box cardNoEdit
  Sales,       // the salesperson box
  Cash,        // receivemoneyEdit
  OtherMeans,  // yinlianEdit
  Stored,      // kafuEdit
  Settle,      // the settle buttons
  SaleList,    // the sale list
  GoodsGrid,   // the goods pick list
  MemberGrid,  // the member pick list
  Elsewhere,   // any other part of the window (the window itself, a button)
};

// What just happened on the till.
enum class TillEvent {
  Activated,        // the window became the active one (shown, or back from a dialog over it)
  CardApplied,      // a card went onto the sale (the card dialog's 确认, a held or returned sale's card)
  CardNotApplied,   // the card dialog closed without putting its card on
  StoredValuePaid,  // 卡支付F8: the card's stored value went into its box
  CardPushed,       // a card number pushed (WeChat) into the card box
  Settled,          // the sale was saved
  SettleRefused,    // the settle key found nothing to settle, or not enough paid
  PickListLeft,     // a pick list (goods or members) left without a choice
  Recalled,         // a held sale taken back
  ReturnAdded,      // return lines put on the sale
  GoodsPushed,      // goods from the phone put on the sale
};

struct TillInputState {
  int lines = 0;                        // lines of the sale
  bool member = false;                  // a card is on the sale
  InputPlace focus = InputPlace::None;  // where the focus is now
  bool codeTyped = false;               // the code box holds text not entered yet
  bool cardBoxEmpty = true;
  bool cardDialogUp = false;     // the card dialog (or a wait of the card look-up) is up
  bool storedCoversDue = false;  // StoredValuePaid: the stored value pays the whole sale
};

// Where the focus goes; None: it stays where it is.
InputPlace FocusAfter(TillEvent event, const TillInputState& state);

// A key that types text (a digit, a letter) reaching a place of the window.
struct TypedKeyState {
  InputPlace place = InputPlace::None;
  // The card box shows the card on the sale, or a card number pushed into
  // it that has not been looked up yet: a complete value of its own.
  bool cardBoxHoldsCard = false;
};

enum class TypedKeyRoute {
  Here,    // the place takes it as typed
  ToCode,  // the code box takes it instead, and the focus with it
};

// A scan reaching a place that takes no text (the sale list, a button, a pick
// list) or the card box holding a card of its own goes to the code box, so
// its digits and its Enter end there as a line or a message. Boxes that take
// text (code, an empty or half-typed card box, salesperson, the pay boxes)
// keep what is typed into them.
TypedKeyRoute RouteTypedKey(const TypedKeyState& state);

// A scan that came while a window was over the till, once the window has
// closed: the card box takes it where a key typed there would stay (the
// cashier was at an empty or half-typed card box: a card, or on an empty
// sale the first goods, as if scanned there); anywhere else it is entered in
// the code box, so it ends as a line on the sale or a message.
InputPlace PlaceOfHeldScan(const TypedKeyState& state);

// A run of this many digits or more, typed one after another into a money
// box or the salesperson box, is a scanned code, not an amount or a code of
// the shop's staff: no till takes ten million in cash.
inline constexpr int kScannedCodeDigits = 8;
bool LooksScanned(std::string_view run);

// A run moved out of a money box may begin with digits of an amount the
// cashier had typed there before the scan came. When the whole code is no
// goods, the scan is the shortest tail of at least kScannedCodeDigits
// digits that is: the answer is where it starts (0: the whole code).
std::size_t ScanStartInMovedRun(const std::string& code,
                                const std::function<bool(const std::string&)>& isGoods);

// The money boxes of the till (cash, other means, stored value).
bool IsMoneyBox(InputPlace place);

}  // namespace shop::till
