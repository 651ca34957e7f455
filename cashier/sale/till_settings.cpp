#include "cashier/sale/till_settings.h"

#include "common/core/db/connection.h"
#include "common/core/db/conventions.h"
#include "common/core/text/numbers.h"
#include "common/services/card_classes/card_classes.h"

namespace shop::till {

void ReadShopSettings(db::Connection& conn, TillSettings& s) {
  auto st = conn.prepare(
      R"(SELECT mindis, discount_policy, zeromsg, manjian, man, jian, manjianex, alldiscount, alldiscountex,
           disdis, allzhekou
         FROM setting
         LIMIT 1)");
  if (!st.step()) return;
  auto text = [&](int col) { return st.text(col); };
  auto flag = [&](int col) { return db::FlagIsYes(text(col)); };
  s.minDiscount = static_cast<int>(ParseWholeNumber(text(0)).value_or(0));
  s.discountPolicyOn = flag(1);
  s.zeroStockWarning = flag(2);
  s.thresholdOn = flag(3);
  // The back office edits both as money; they are read as money here too.
  s.thresholdAmount = ParseMoneyValue(text(4));
  s.thresholdReduction = ParseMoneyValue(text(5));
  s.thresholdSkipsSpecial = flag(6);
  s.allDiscountOn = flag(7);
  s.allDiscountSkipsSpecial = flag(8);
  s.discountOnDiscount = flag(9);
  s.allDiscountRate = ParseDecimal(text(10)).value_or(0);
  // A store-wide rate that is missing or out of range would give goods away
  // (or overcharge): such a setting counts as no store-wide discount.
  if (s.allDiscountRate <= 0 || s.allDiscountRate > 100) {
    s.allDiscountOn = false;
    s.allDiscountRate = 100;
  }
  // The double-points days as the points dialog and the promotions page show them.
  const bo::DoublePointsDays days = bo::ReadDoublePointsDays(conn);
  s.holidayDoubleOn = days.holidayDouble;
  s.holidayFrom = days.holiday.from;
  s.holidayTo = days.holiday.to;
  s.birthdayDoubleOn = days.birthDouble;
}

}  // namespace shop::till
