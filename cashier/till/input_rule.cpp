#include "cashier/till/input_rule.h"

#include <algorithm>

namespace shop::till {

using P = InputPlace;

namespace {

// The cashier is typing there: a change from outside leaves the focus alone.
bool TypingUnderWay(const TillInputState& s) {
  return s.codeTyped || IsMoneyBox(s.focus) || s.focus == P::Sales || s.focus == P::GoodsGrid ||
         s.focus == P::MemberGrid || (s.focus == P::Card && !s.cardBoxEmpty);
}

}  // namespace

bool IsMoneyBox(InputPlace place) { return place == P::Cash || place == P::OtherMeans || place == P::Stored; }

InputPlace FocusAfter(TillEvent event, const TillInputState& s) {
  switch (event) {
    case TillEvent::Activated:
      if (s.cardDialogUp) return P::None;
      // A new customer starts at the card box. A card already on the sale
      // (its number in the box) or a code half typed is no new customer.
      if (s.lines == 0 && !s.member && s.cardBoxEmpty && !s.codeTyped) return P::Card;
      if (s.lines > 0 && (s.focus == P::None || s.focus == P::Elsewhere)) return P::Code;
      return P::None;
    case TillEvent::CardApplied:
    case TillEvent::CardNotApplied:
    case TillEvent::PickListLeft:
    case TillEvent::Recalled:
    case TillEvent::ReturnAdded:
      return P::Code;
    case TillEvent::StoredValuePaid:
      return s.storedCoversDue ? P::Settle : P::Cash;
    case TillEvent::CardPushed:
      return TypingUnderWay(s) ? P::None : P::Card;
    case TillEvent::Settled:
      return P::Card;
    case TillEvent::SettleRefused:
      // With goods the cash comes next; without, the next scan: never a pay
      // box on an empty sale, which would take the scan as an amount.
      if (s.lines > 0) return P::Cash;
      return s.focus == P::Code || s.focus == P::Card ? P::None : P::Code;
    case TillEvent::GoodsPushed:
      return TypingUnderWay(s) ? P::None : P::Code;
  }
  return P::None;
}

TypedKeyRoute RouteTypedKey(const TypedKeyState& s) {
  switch (s.place) {
    case P::Code:
    case P::Sales:
    case P::Cash:
    case P::OtherMeans:
    case P::Stored:
      return TypedKeyRoute::Here;
    case P::Card:
      return s.cardBoxHoldsCard ? TypedKeyRoute::ToCode : TypedKeyRoute::Here;
    case P::None:
    case P::Settle:
    case P::SaleList:
    case P::GoodsGrid:
    case P::MemberGrid:
    case P::Elsewhere:
      return TypedKeyRoute::ToCode;
  }
  return TypedKeyRoute::Here;
}

InputPlace PlaceOfHeldScan(const TypedKeyState& s) {
  return s.place == P::Card && RouteTypedKey(s) == TypedKeyRoute::Here ? P::Card : P::Code;
}

std::size_t ScanStartInMovedRun(const std::string& code,
                                const std::function<bool(const std::string&)>& isGoods) {
  if (isGoods(code)) return 0;
  const std::size_t min = static_cast<std::size_t>(kScannedCodeDigits);
  for (std::size_t k = 1; k + min <= code.size(); ++k) {
    if (isGoods(code.substr(k))) return k;
  }
  return 0;
}

bool LooksScanned(std::string_view run) {
  return static_cast<int>(run.size()) >= kScannedCodeDigits &&
         std::all_of(run.begin(), run.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace shop::till
