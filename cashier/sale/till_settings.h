#pragma once
// What the sale engine needs to know about the shop and this till, read once
// when the till window is created: the shop-wide values of `setting` and the
// terminal's own options from its INI file. Read-only for the engine.
#include <QDate>
#include <string>

#include "common/core/text/money.h"

namespace shop::db {
class Connection;
}

namespace shop::till {

struct TillSettings {
  // ---- shop-wide (`setting`) ----
  int minDiscount = 0;                   // mindis: lowest discount rate accepted, percent
  bool discountPolicyOn = false;         // discount_policy: member rate from the points levels
  bool zeroStockWarning = false;         // zeromsg
  bool holidayDoubleOn = false;          // holidaydouble
  QDate holidayFrom;                     // holidayfrom (inclusive)
  QDate holidayTo;                       // holidayto (inclusive)
  bool birthdayDoubleOn = false;         // birthdouble
  bool thresholdOn = false;              // manjian
  Money thresholdAmount;                 // man: for every full amount of this ...
  Money thresholdReduction;              // jian: ... this much off
  bool thresholdSkipsSpecial = false;    // manjianex: special-price lines do not count
  bool allDiscountOn = false;            // alldiscount
  double allDiscountRate = 100;          // allzhekou, a percent rate: 90 means 90 %
  bool allDiscountSkipsSpecial = false;  // alldiscountex (a special price wins over any discount anyway)
  bool discountOnDiscount = false;       // disdis: members' own rate on top of the store-wide one
  std::string currencySymbol = "\xEF\xBF\xA5";  // always "￥"

  // ---- this till (INI section "cash") ----
  bool s4r5 = false;          // opt1: amounts rounded to 0.1 (0.0x up from 0.05)
  bool round1 = false;        // opt2: the fraction dropped
  bool quzheng = false;       // opt3: amounts rounded to whole yuan (0.x up from 0.5)
  bool bankCardBoxOn = true;  // yinlian: the other-means box may be used
  bool fuzzySearch = false;   // mohu: a code that finds nothing is searched as a part
};

// Fills the shop-wide part from the single `setting` row. Flags are yes only
// at -1; whole numbers and amounts that do not read give 0; dates that do not
// read leave the holiday unset.
void ReadShopSettings(db::Connection& conn, TillSettings& settings);

}  // namespace shop::till
