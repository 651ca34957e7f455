#pragma once
// The salesperson's commission rule of a goods or service (goods.ticheng):
// "" none, "5%" that percentage of the line amount, "￥2.5" that many yuan
// per unit. One reader for the till and the back office; header only, so any
// program that links the text units can use it.
#include <string>
#include <string_view>

#include "common/core/text/money.h"
#include "common/core/text/numbers.h"

namespace shop {

struct CommissionRule {
  enum class Kind { None, Percent, PerUnit };
  Kind kind = Kind::None;
  double value = 0;  // percent, or yuan per unit; 0 when the number did not read
};

namespace commission_detail {

inline constexpr std::string_view kYuanSign = "\xEF\xBF\xA5";  // ￥

inline std::string_view TrimAscii(std::string_view s) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}
inline bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
inline std::string_view DropFirstChar(std::string_view s) {
  if (s.empty()) return s;
  size_t i = 1;
  while (i < s.size() && IsContinuation(s[i])) ++i;
  return s.substr(i);
}
inline std::string_view DropLastChar(std::string_view s) {
  if (s.empty()) return s;
  size_t i = s.size() - 1;
  while (i > 0 && IsContinuation(s[i])) --i;
  return s.substr(0, i);
}

}  // namespace commission_detail

// A text with "￥" is a per-unit amount (the text without its first
// character), one with "%" a percentage (the text without its last
// character); with both signs the per-unit reading wins. Anything else is no
// commission, and a number that does not read counts 0.
inline CommissionRule ParseCommissionRule(std::string_view text) {
  using namespace commission_detail;
  const std::string_view t = TrimAscii(text);
  CommissionRule r;
  if (t.find(kYuanSign) != std::string_view::npos) {
    r.kind = CommissionRule::Kind::PerUnit;
    r.value = ParseDecimal(DropFirstChar(t)).value_or(0);
  } else if (t.find('%') != std::string_view::npos) {
    r.kind = CommissionRule::Kind::Percent;
    r.value = ParseDecimal(DropLastChar(t)).value_or(0);
  }
  return r;
}

// The commission of a line of `quantity` units with amount `lineAmount`.
inline Money LineCommission(const CommissionRule& r, Money lineAmount, double quantity) {
  switch (r.kind) {
    case CommissionRule::Kind::Percent:
      return lineAmount.times(r.value / 100);
    case CommissionRule::Kind::PerUnit:
      return Money::FromDouble(r.value * quantity);
    case CommissionRule::Kind::None:
      break;
  }
  return Money();
}

// The commission of one use of a service at `price` (count cards).
inline Money CommissionPerUse(const CommissionRule& r, Money price) { return LineCommission(r, price, 1); }

// The stored form of a rule: "10%" or "￥5.00"; empty for none.
inline std::string CommissionRuleText(const CommissionRule& r) {
  switch (r.kind) {
    case CommissionRule::Kind::Percent:
      return NumberText(r.value) + "%";
    case CommissionRule::Kind::PerUnit:
      return std::string(commission_detail::kYuanSign) + MoneyText(Money::FromDouble(r.value));
    case CommissionRule::Kind::None:
      break;
  }
  return {};
}

}  // namespace shop
