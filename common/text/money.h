#pragma once
// Money: a whole count of ten-thousandths of a yuan (four decimals, the
// precision of the stored-value and cost sums). Every sum, comparison and
// payment check is done in Money; REAL columns are converted at the boundary.
#include <cstdint>
#include <string>

namespace shop {

class Money {
 public:
  static constexpr int64_t kScale = 10000;

  constexpr Money() = default;
  static constexpr Money FromUnits(int64_t tenThousandths) { return Money(tenThousandths); }
  static constexpr Money FromYuan(int64_t yuan) { return Money(yuan * kScale); }
  // Nearest ten-thousandth, halves away from zero (0.1 + 0.2 as doubles gives 0.3).
  static Money FromDouble(double yuan);

  constexpr int64_t units() const { return units_; }
  double toDouble() const { return static_cast<double>(units_) / kScale; }

  // Rounded to whole fen (two decimals), halves away from zero.
  Money roundedToFen() const;
  // "12.30", "-0.50"; never "-0.00".
  std::string text2() const;

  constexpr bool isZero() const { return units_ == 0; }
  constexpr bool isNegative() const { return units_ < 0; }

  constexpr Money operator-() const { return Money(-units_); }
  constexpr Money operator+(Money o) const { return Money(units_ + o.units_); }
  constexpr Money operator-(Money o) const { return Money(units_ - o.units_); }
  constexpr Money& operator+=(Money o) { units_ += o.units_; return *this; }
  constexpr Money& operator-=(Money o) { units_ -= o.units_; return *this; }
  // Times a quantity or rate, rounded to the nearest ten-thousandth.
  Money times(double factor) const;
  constexpr auto operator<=>(const Money&) const = default;

 private:
  constexpr explicit Money(int64_t u) : units_(u) {}
  int64_t units_ = 0;
};

}  // namespace shop
