#include "cashier/sale/till_settings.h"

#include "common/core/db/connection.h"
#include "common/core/db/conventions.h"
#include "common/core/text/numbers.h"

namespace shop::till {
namespace {

QDate StoredDateOf(const std::string& text) {
  // Stored as "yyyy-MM-dd", sometimes with a time after it.
  return QDate::fromString(QString::fromStdString(text.substr(0, 10)), "yyyy-MM-dd");
}

}  // namespace

void ReadShopSettings(db::Connection& conn, TillSettings& s) {
  auto st = conn.prepare(
      R"(SELECT mindis, discount_policy, zeromsg, holidaydouble, holidayfrom, holidayto, birthdouble,
           manjian, man, jian, manjianex, alldiscount, alldiscountex, disdis, allzhekou
         FROM setting
         LIMIT 1)");
  if (!st.step()) return;
  auto text = [&](int col) { return st.text(col); };
  auto flag = [&](int col) { return db::FlagIsYes(text(col)); };
  s.minDiscount = static_cast<int>(ParseWholeNumber(text(0)).value_or(0));
  s.discountPolicyOn = flag(1);
  s.zeroStockWarning = flag(2);
  s.holidayDoubleOn = flag(3);
  s.holidayFrom = StoredDateOf(text(4));
  s.holidayTo = StoredDateOf(text(5));
  s.birthdayDoubleOn = flag(6);
  s.thresholdOn = flag(7);
  // The back office edits both as money; they are read as money here too.
  s.thresholdAmount = ParseMoneyValue(text(8));
  s.thresholdReduction = ParseMoneyValue(text(9));
  s.thresholdSkipsSpecial = flag(10);
  s.allDiscountOn = flag(11);
  s.allDiscountSkipsSpecial = flag(12);
  s.discountOnDiscount = flag(13);
  s.allDiscountRate = ParseDecimal(text(14)).value_or(0);
  // A store-wide rate that is missing or out of range would give goods away
  // (or overcharge): such a setting counts as no store-wide discount.
  if (s.allDiscountRate <= 0 || s.allDiscountRate > 100) {
    s.allDiscountOn = false;
    s.allDiscountRate = 100;
  }
}

}  // namespace shop::till
