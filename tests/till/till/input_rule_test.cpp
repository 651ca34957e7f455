// The till's input rule without a window: where the focus goes after each
// event, where a typed key goes, and which digit runs are scans.
#include "cashier/till/input_rule.h"

#include <gtest/gtest.h>

namespace shop::till {
namespace {

using P = InputPlace;
using E = TillEvent;

struct FocusRow {
  const char* name;
  E event;
  TillInputState state;
  P expected;
};

TillInputState NoLines(P focus = P::Code) {
  TillInputState s;
  s.focus = focus;
  return s;
}
TillInputState Lined(P focus, int lines = 2) {
  TillInputState s;
  s.lines = lines;
  s.focus = focus;
  return s;
}
TillInputState WithCard(TillInputState s) {
  s.member = true;
  s.cardBoxEmpty = false;
  return s;
}
TillInputState WithCodeTyped(TillInputState s) {
  s.codeTyped = true;
  return s;
}
TillInputState WithCardDialog(TillInputState s) {
  s.cardDialogUp = true;
  return s;
}
TillInputState WithCardTyped(TillInputState s) {
  s.cardBoxEmpty = false;
  return s;
}
TillInputState StoredCovers(TillInputState s) {
  s.storedCoversDue = true;
  return s;
}

TEST(TillInputRule, FocusAfterEachEvent) {
  const FocusRow rows[] = {
      // A new customer starts at the card box.
      {"activated, empty sale", E::Activated, NoLines(), P::Card},
      {"activated, card dialog up", E::Activated, WithCardDialog(NoLines()), P::None},
      {"activated, card on an empty sale", E::Activated, WithCard(NoLines()), P::None},
      {"activated, code half typed", E::Activated, WithCodeTyped(NoLines()), P::None},
      {"activated, card number typed", E::Activated, WithCardTyped(NoLines(P::Card)), P::None},
      {"activated, sale with lines", E::Activated, Lined(P::Cash), P::None},
      {"activated, lines and card dialog up", E::Activated, WithCardDialog(Lined(P::Code, 1)), P::None},
      {"activated, lines and no focus", E::Activated, Lined(P::None), P::Code},
      {"activated, lines and focus on nothing of ours", E::Activated, Lined(P::Elsewhere), P::Code},
      // After the card dialog, the next scan goes into the code box.
      {"card applied", E::CardApplied, WithCard(NoLines(P::Card)), P::Code},
      {"card applied, lines", E::CardApplied, WithCard(Lined(P::Card)), P::Code},
      {"card not applied", E::CardNotApplied, NoLines(P::Card), P::Code},
      {"stored value pays all", E::StoredValuePaid, StoredCovers(WithCard(Lined(P::Code))), P::Settle},
      {"stored value pays part", E::StoredValuePaid, WithCard(Lined(P::Code)), P::Cash},
      // A pushed card number asks for the card box, unless the cashier is typing.
      {"card pushed, idle", E::CardPushed, NoLines(), P::Card},
      {"card pushed, settle button", E::CardPushed, Lined(P::Settle), P::Card},
      {"card pushed, code half typed", E::CardPushed, WithCodeTyped(Lined(P::Code)), P::None},
      {"card pushed, cash being typed", E::CardPushed, Lined(P::Cash), P::None},
      {"card pushed, salesperson box", E::CardPushed, Lined(P::Sales), P::None},
      {"card pushed, goods pick list", E::CardPushed, Lined(P::GoodsGrid), P::None},
      {"settled", E::Settled, NoLines(P::Settle), P::Card},
      // A refused settle: the cash with goods, else where the next scan belongs.
      {"settle refused, goods", E::SettleRefused, Lined(P::Settle), P::Cash},
      {"settle refused, empty sale, card box", E::SettleRefused, NoLines(P::Card), P::None},
      {"settle refused, empty sale, code box", E::SettleRefused, NoLines(P::Code), P::None},
      {"settle refused, empty sale, cash box", E::SettleRefused, NoLines(P::Cash), P::Code},
      {"settle refused, empty sale, settle button", E::SettleRefused, NoLines(P::Settle), P::Code},
      {"pick list left", E::PickListLeft, Lined(P::GoodsGrid), P::Code},
      {"member pick list left", E::PickListLeft, NoLines(P::MemberGrid), P::Code},
      {"recalled", E::Recalled, Lined(P::None), P::Code},
      {"return added", E::ReturnAdded, Lined(P::None), P::Code},
      // Goods pushed into the sale: the focus comes to the code box, unless the cashier is typing.
      {"goods pushed, idle", E::GoodsPushed, NoLines(P::Card), P::Code},
      {"goods pushed, code half typed", E::GoodsPushed, WithCodeTyped(Lined(P::Code)), P::None},
      {"goods pushed, cash being typed", E::GoodsPushed, Lined(P::Stored), P::None},
      {"goods pushed, card number typed", E::GoodsPushed, WithCardTyped(NoLines(P::Card)), P::None},
  };
  for (const FocusRow& r : rows) {
    EXPECT_EQ(FocusAfter(r.event, r.state), r.expected) << r.name;
  }
}

TEST(TillInputRule, WhereATypedKeyGoes) {
  struct Row {
    const char* name;
    TypedKeyState state;
    TypedKeyRoute expected;
  };
  using R = TypedKeyRoute;
  const Row rows[] = {
      {"code box", {P::Code, false}, R::Here},
      {"salesperson box", {P::Sales, false}, R::Here},
      {"cash box", {P::Cash, false}, R::Here},
      {"other means", {P::OtherMeans, false}, R::Here},
      {"stored value", {P::Stored, false}, R::Here},
      {"empty or half-typed card box", {P::Card, false}, R::Here},
      // Never joined to a card of its own.
      {"card box holding a card", {P::Card, true}, R::ToCode},
      // Places that take no text: the keys would be lost there.
      {"settle button", {P::Settle, false}, R::ToCode},
      {"sale list", {P::SaleList, false}, R::ToCode},
      {"goods pick list", {P::GoodsGrid, false}, R::ToCode},
      {"member pick list", {P::MemberGrid, false}, R::ToCode},
      {"the window itself", {P::None, false}, R::ToCode},
      {"another part", {P::Elsewhere, false}, R::ToCode},
  };
  for (const Row& r : rows) EXPECT_EQ(RouteTypedKey(r.state), r.expected) << r.name;
}

TEST(TillInputRule, ARunOfEightDigitsOrMoreIsAScan) {
  struct Row {
    const char* run;
    bool scan;
  };
  const Row rows[] = {
      {"", false},
      {"20", false},
      {"9999999", false},  // seven digits: an amount
      {"12345670", true},  // EAN-8
      {"6902345678901", true},
      {"1234567.", false},
      {"12345678.5", false},
      {"ABC12345678", false},
  };
  for (const Row& r : rows) EXPECT_EQ(LooksScanned(r.run), r.scan) << r.run;
}

TEST(TillInputRule, MoneyBoxes) {
  for (P p : {P::Cash, P::OtherMeans, P::Stored}) EXPECT_TRUE(IsMoneyBox(p));
  for (P p : {P::Code, P::Card, P::Sales, P::Settle, P::None}) EXPECT_FALSE(IsMoneyBox(p));
}

}  // namespace
}  // namespace shop::till
