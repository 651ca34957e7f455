#pragma once
// What the sale engine asks the shop database. The engine is written against
// this interface; DbPricingData answers it from dat.db, tests from tables.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/core/text/money.h"

namespace shop::till {

// One row of `goods` as the till reads it.
struct GoodsRow {
  int64_t goods_id = 0;
  std::string barcode;
  std::string goods_no;
  std::string name;
  std::string guige;
  std::string unit;
  Money price;
  Money price2;             // member price; 0 when none
  std::string costprice;    // as read ("" when NULL)
  std::string addup_rate;   // as read
  double amount = 0;        // stock
  bool noDiscount = false;  // ifdis = -1
  bool hidden = false;      // hide = -1
  int g_type = 1;           // 1 goods, 2 service
  std::string ticheng;      // commission rule
};

// A time-slot price row that applies.
struct SlotPrice {
  Money price;
  Money price2;
};

enum class GoodsField { GoodsNo, Barcode, Name };

class PricingData {
 public:
  virtual ~PricingData() = default;

  // ---- goods (visible rows only unless said otherwise; table order) ----
  virtual std::vector<GoodsRow> GoodsByBarcode(const std::string& code) = 0;
  virtual std::vector<GoodsRow> GoodsByGoodsNo(const std::string& code) = 0;
  // Rows whose field contains `part`; the cashier's "%" and "_" are plain characters.
  virtual std::vector<GoodsRow> GoodsContaining(GoodsField field, const std::string& part) = 0;
  virtual std::optional<GoodsRow> GoodsById(int64_t goodsId, bool includeHidden) = 0;

  // ---- prices ----
  // The first time-slot row (table order) of the goods whose from_time and
  // to_time enclose `timeOfDay` ("hh:mm:ss", UTC+8); none when there is no
  // such row or its price is empty.
  virtual std::optional<SlotPrice> TimeSlotPrice(int64_t goodsId, const std::string& timeOfDay) = 0;
  // mtype.type_id of a card class name; none when there is no such class.
  virtual std::optional<int64_t> ClassIdByName(const std::string& mtype) = 0;
  // mtype.mrate of a card class name.
  virtual std::optional<int> ClassRate(const std::string& mtype) = 0;
  // tejia.tprice for (goods, class id); none when there is none or it does not read.
  virtual std::optional<Money> SpecialPrice(int64_t goodsId, int64_t classId) = 0;

  // ---- gift schemes ----
  // card_batch.enddate of a scheme ("" when not set); none when the scheme has no row.
  virtual std::optional<std::string> GiftSchemeEndDate(const std::string& mbatch) = 0;
  // card_gift.amount of (scheme, goods); none when the goods is not in the scheme.
  virtual std::optional<double> GiftAmount(const std::string& mbatch, int64_t goodsId) = 0;
  // total(member_detail.sold) of (card, goods).
  virtual double GiftUnitsUsed(const std::string& cardId, int64_t goodsId) = 0;

  // ---- commission ----
  // goods.ticheng of any goods row, hidden ones included ("" when none).
  virtual std::string CommissionRuleText(int64_t goodsId) = 0;

  // ---- one read for many questions ----
  // The questions between beginRead and endRead may be answered from one
  // read of the database (nested calls count). No-ops by default.
  virtual void beginRead() {}
  virtual void endRead() {}

  // ---- the same for many goods at once (one recomputation asks once) ----
  // The defaults ask one goods at a time; the database answers in one query.
  virtual std::map<int64_t, SlotPrice> TimeSlotPrices(const std::vector<int64_t>& goodsIds,
                                                      const std::string& timeOfDay);
  virtual std::map<int64_t, Money> SpecialPrices(const std::vector<int64_t>& goodsIds, int64_t classId);
  virtual std::map<int64_t, double> GiftAmounts(const std::string& mbatch,
                                                const std::vector<int64_t>& goodsIds);
  virtual std::map<int64_t, double> GiftUnitsUsedFor(const std::string& cardId,
                                                     const std::vector<int64_t>& goodsIds);
};

// Holds one read of the data for its lifetime.
class ReadPass {
 public:
  explicit ReadPass(PricingData& data) : data_(data) { data_.beginRead(); }
  ~ReadPass() { data_.endRead(); }
  ReadPass(const ReadPass&) = delete;
  ReadPass& operator=(const ReadPass&) = delete;

 private:
  PricingData& data_;
};

}  // namespace shop::till
