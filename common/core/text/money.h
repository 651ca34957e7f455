#pragma once
// Money: a whole count of ten-thousandths of a yuan (four decimals, the
// precision of the stored-value and cost sums). Every sum, comparison and
// payment check is done in Money; REAL columns are converted at the boundary.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "common/core/user_error.h"

namespace shop {

// A sum beyond what Money holds: reported to the user, never a wrapped value.
class MoneyOverflow : public UserErrorOf<std::overflow_error> {
 public:
  MoneyOverflow() : UserErrorOf<std::overflow_error>("金额超出范围") {}
};

class Money {
 public:
  static constexpr int64_t kScale = 10000;

  constexpr Money() = default;
  static constexpr Money FromUnits(int64_t tenThousandths) { return Money(tenThousandths); }
  // Whole yuan; beyond the range of Money throws MoneyOverflow (a database
  // column or a setting can hold any integer).
  static constexpr Money FromYuan(int64_t yuan) {
    int64_t u = 0;
    if (__builtin_mul_overflow(yuan, kScale, &u)) throw MoneyOverflow();
    return Money(u);
  }
  // Nearest ten-thousandth of the decimal value the double stands for (its 15
  // significant digits), halves away from zero: 2.67495 gives 2.6750 although
  // the double lies a hair below, and 0.1 + 0.2 gives 0.3. Not finite gives 0;
  // beyond the range of Money the result saturates.
  static Money FromDouble(double yuan);

  constexpr int64_t units() const { return units_; }
  double toDouble() const { return static_cast<double>(units_) / kScale; }

  // Rounded to whole fen (two decimals), halves away from zero.
  Money roundedToFen() const;
  // Whole fen, halves away from zero (1.005 yuan gives 101).
  int64_t fen() const;
  // "12.30", "-0.50"; never "-0.00".
  std::string text2() const;

  constexpr bool isZero() const { return units_ == 0; }
  constexpr bool isNegative() const { return units_ < 0; }

  // Checked: a result beyond int64 throws MoneyOverflow.
  constexpr Money operator-() const {
    int64_t r = 0;
    if (__builtin_sub_overflow(int64_t{0}, units_, &r)) throw MoneyOverflow();
    return Money(r);
  }
  constexpr Money operator+(Money o) const {
    int64_t r = 0;
    if (__builtin_add_overflow(units_, o.units_, &r)) throw MoneyOverflow();
    return Money(r);
  }
  constexpr Money operator-(Money o) const {
    int64_t r = 0;
    if (__builtin_sub_overflow(units_, o.units_, &r)) throw MoneyOverflow();
    return Money(r);
  }
  constexpr Money& operator+=(Money o) { return *this = *this + o; }
  constexpr Money& operator-=(Money o) { return *this = *this - o; }
  // Times a quantity or rate, rounded to the nearest ten-thousandth; a result
  // beyond int64 throws MoneyOverflow.
  Money times(double factor) const;
  constexpr auto operator<=>(const Money&) const = default;

 private:
  constexpr explicit Money(int64_t u) : units_(u) {}
  int64_t units_ = 0;
};

// The most a person can type or the till can reach as one amount: one
// trillion yuan. Every money parser refuses more (reads it as unreadable).
inline constexpr Money kMaxMoney = Money::FromYuan(1'000'000'000'000);
// True when |m| <= kMaxMoney.
constexpr bool WithinMoneyLimit(Money m) { return m <= kMaxMoney && -kMaxMoney <= m; }

// An amount read from a database column or a setting: within the money bound
// either way, else MoneyOverflow (a damaged or hostile value is refused,
// never wrapped or saturated into a price).
Money StoredMoney(double yuan);
Money StoredMoney(int64_t yuan);

// The decimal value of v (15 significant digits) rounded to `decimals` places
// (0..10), halves away from zero, as a whole number scaled by 10^decimals:
// RoundToScaled(2.675, 2) == 268. Empty when v is not finite or the result
// does not fit an int64.
std::optional<int64_t> RoundToScaled(double v, int decimals);

}  // namespace shop
