// The fast cell texts give exactly what the common text units give.
#include "cashier/sale/cell_text.h"

#include <gtest/gtest.h>

#include "cashier/sale/sale_line.h"
#include "common/text/numbers.h"

namespace shop::till::test {
namespace {

TEST(CellText, MoneyReadAsParseMoneyValue) {
  // The inputs cover signs, spaces, a leading or trailing point, values that differ only in the
  // fifth decimal, very long integers, empty and broken text, a multi-byte prefix and thousands
  // commas. For each, CellMoney must agree with ParseMoneyValue, including on failure.
  for (const char* t : {"0",
                        "0.00",
                        "12.30",
                        "-12.3",
                        " 7 ",
                        "+5",
                        ".5",
                        "5.",
                        "1.23456",
                        "1.23455",
                        "-0.00005",
                        "99999999999999",
                        "999999999999999",
                        "",
                        "abc",
                        "1.2.3",
                        "-",
                        ".",
                        "\xEF\xBF\xA5"
                        "12.00",
                        "-\xEF\xBF\xA5"
                        "1,234.50",
                        "1,5",
                        "12.3x",
                        "\t-3.33\n"}) {
    EXPECT_EQ(CellMoney(t), ParseMoneyValue(t)) << "[" << t << "]";
  }
}

TEST(CellText, MoneyWrittenAsText2) {
  // The units include values on either side of ±50 and large magnitudes, and MoneyCell must format
  // each one exactly as text2.
  for (int64_t u :
       {0LL, 1LL, 49LL, 50LL, -50LL, -49LL, 123450LL, -123450LL, 99999999LL, -1LL, 1234567890123LL}) {
    const Money m = Money::FromUnits(u);
    EXPECT_EQ(MoneyCell(m), m.text2()) << u;
  }
}

TEST(CellText, QuantityWrittenAsNumberText) {
  // The quantities include -0.0, the inexact 0.1 + 0.2 and 1e16, where plain double formatting
  // would differ.
  for (double q : {0.0, -0.0, 1.0, -3.0, 2.5, 0.1 + 0.2, 1e14, -1.5, 1e16, 123456789.125}) {
    EXPECT_EQ(QuantityCell(q), NumberText(q)) << q;
  }
}

TEST(CellText, TimesAsMoneyTimes) {
  // Every pair of units and factor is tried, including negatives, fractions and 1e7, and Times
  // must equal Money::times.
  for (int64_t u : {0LL, 12345LL, -99999LL, 33300LL, 999999999LL, 5000000000LL}) {
    for (double f : {0.0, 1.0, 3.0, -2.0, 2.5, 0.9, 100.0, 1e7}) {
      const Money m = Money::FromUnits(u);
      EXPECT_EQ(Times(m, f), m.times(f)) << u << " x " << f;
    }
  }
}

}  // namespace
}  // namespace shop::till::test
