/*
 * Answers each PricingData question by scanning PricingTables in vector order and taking the first
 * matching row, so row order decides which of several matches wins. Look-ups by barcode, goods
 * number or part of a field skip hidden goods, and GoodsById returns them only when asked to.
 * TimeSlotPrice, SpecialPrice, GiftAmount and GiftUnitsUsed each add one to questions, so a test
 * can check how often the engine asked.
 */
#pragma once
// PricingData over plain tables, for the engine's own tests. Each table is a
// list in table order, as the database would hold it.
#include <algorithm>
#include <string>
#include <vector>

#include "cashier/sale/pricing_data.h"
#include "common/core/text/numbers.h"

namespace shop::till::test {

struct SlotRow {
  int64_t goods_id = 0;
  std::string price;  // "" = empty price
  std::string price2;
  // from_time and to_time are compared with tod as plain strings, so the range check holds only
  // when all three use the same fixed-width form.
  std::string from_time;
  std::string to_time;
};
struct ClassRow {
  int64_t type_id = 0;
  std::string mtype;
  int mrate = 100;
};
struct SpecialRow {
  int64_t goods_id = 0;
  int64_t mtype_id = 0;
  std::string tprice;  // text, so an unreadable price can be tried
};
struct SchemeRow {
  std::string mbatch;
  std::string enddate;
};
struct GiftRow {
  std::string mbatch;
  int64_t goods_id = 0;
  double amount = 1;
};
struct UsedRow {
  std::string card_id;
  int64_t goods_id = 0;
  // GiftUnitsUsed sums the sold of every row for the same card and goods.
  double sold = 1;
};

struct PricingTables {
  std::vector<GoodsRow> goods;
  std::vector<SlotRow> timeSlots;
  std::vector<ClassRow> classes;
  std::vector<SpecialRow> specials;
  std::vector<SchemeRow> schemes;
  std::vector<GiftRow> gifts;
  std::vector<UsedRow> used;
};

class FakePricingData : public PricingData {
 public:
  PricingTables t;
  int questions = 0;  // how many single questions were asked

  std::vector<GoodsRow> GoodsByBarcode(const std::string& code) override {
    return Where([&](const GoodsRow& g) { return !g.hidden && g.barcode == code; });
  }
  std::vector<GoodsRow> GoodsByGoodsNo(const std::string& code) override {
    return Where([&](const GoodsRow& g) { return !g.hidden && g.goods_no == code; });
  }
  std::vector<GoodsRow> GoodsContaining(GoodsField f, const std::string& part) override {
    return Where([&](const GoodsRow& g) {
      // Any field other than GoodsNo and Barcode searches the name.
      const std::string& v = f == GoodsField::GoodsNo   ? g.goods_no
                             : f == GoodsField::Barcode ? g.barcode
                                                        : g.name;
      // An empty part matches every visible row, because find of an empty string returns 0.
      return !g.hidden && v.find(part) != std::string::npos;
    });
  }
  std::optional<GoodsRow> GoodsById(int64_t id, bool includeHidden) override {
    for (const auto& g : t.goods)
      if (g.goods_id == id && (includeHidden || !g.hidden)) return g;
    return std::nullopt;
  }
  std::optional<SlotPrice> TimeSlotPrice(int64_t id, const std::string& tod) override {
    ++questions;
    for (const auto& s : t.timeSlots) {
      // Both ends are inclusive: a tod equal to from_time or to_time matches.
      if (s.goods_id != id || !(s.from_time <= tod && tod <= s.to_time)) continue;
      // The first slot that covers the time decides, even when its price is empty. Later slots
      // covering the same time are never tried.
      if (s.price.empty()) return std::nullopt;
      return SlotPrice{ParseMoneyValue(s.price), ParseMoneyValue(s.price2)};
    }
    return std::nullopt;
  }
  std::optional<int64_t> ClassIdByName(const std::string& mtype) override {
    for (const auto& c : t.classes)
      if (c.mtype == mtype) return c.type_id;
    return std::nullopt;
  }
  std::optional<int> ClassRate(const std::string& mtype) override {
    for (const auto& c : t.classes)
      if (c.mtype == mtype) return c.mrate;
    return std::nullopt;
  }
  std::optional<Money> SpecialPrice(int64_t id, int64_t classId) override {
    ++questions;
    for (const auto& s : t.specials) {
      if (s.goods_id != id || s.mtype_id != classId) continue;
      // An unreadable tprice ends the search with nullopt instead of moving on to a later row for
      // the same goods and class.
      auto p = ParseDecimal(s.tprice);
      if (!p) return std::nullopt;
      return Money::FromDouble(*p);
    }
    return std::nullopt;
  }
  std::optional<std::string> GiftSchemeEndDate(const std::string& mbatch) override {
    for (const auto& s : t.schemes)
      if (s.mbatch == mbatch) return s.enddate;
    return std::nullopt;
  }
  std::optional<double> GiftAmount(const std::string& mbatch, int64_t id) override {
    ++questions;
    for (const auto& g : t.gifts)
      if (g.mbatch == mbatch && g.goods_id == id) return g.amount;
    return std::nullopt;
  }
  // With no matching rows the sum is 0, not an empty result.
  double GiftUnitsUsed(const std::string& card, int64_t id) override {
    ++questions;
    double s = 0;
    for (const auto& u : t.used)
      if (u.card_id == card && u.goods_id == id) s += u.sold;
    return s;
  }
  std::string CommissionRuleText(int64_t id) override {
    // Hidden goods are included, so their rule text is still returned. An unknown id gives an
    // empty string.
    auto g = GoodsById(id, true);
    return g ? g->ticheng : std::string();
  }

 private:
  template <typename P>
  std::vector<GoodsRow> Where(P p) const {
    std::vector<GoodsRow> out;
    std::copy_if(t.goods.begin(), t.goods.end(), std::back_inserter(out), p);
    return out;
  }
};

}  // namespace shop::till::test
