#pragma once
// PricingData over the shop database. Statements are prepared once and kept;
// the per-sale questions ask for all goods of the sale in one query.
#include <map>
#include <memory>
#include <optional>

#include "cashier/sale/pricing_data.h"
#include "common/core/db/read_transaction.h"

namespace shop::db {
class Statement;
}  // namespace shop::db

namespace shop::till {

class DbPricingData : public PricingData {
 public:
  explicit DbPricingData(db::Connection& conn);
  ~DbPricingData() override;
  DbPricingData(const DbPricingData&) = delete;
  DbPricingData& operator=(const DbPricingData&) = delete;

  std::vector<GoodsRow> GoodsByBarcode(const std::string& code) override;
  std::vector<GoodsRow> GoodsByGoodsNo(const std::string& code) override;
  std::vector<GoodsRow> GoodsContaining(GoodsField field, const std::string& part) override;
  std::optional<GoodsRow> GoodsById(int64_t goodsId, bool includeHidden) override;

  std::optional<SlotPrice> TimeSlotPrice(int64_t goodsId, const std::string& timeOfDay) override;
  std::optional<int64_t> ClassIdByName(const std::string& mtype) override;
  std::optional<int> ClassRate(const std::string& mtype) override;
  std::optional<Money> SpecialPrice(int64_t goodsId, int64_t classId) override;

  std::optional<std::string> GiftSchemeEndDate(const std::string& mbatch) override;
  std::optional<double> GiftAmount(const std::string& mbatch, int64_t goodsId) override;
  double GiftUnitsUsed(const std::string& cardId, int64_t goodsId) override;

  std::string CommissionRuleText(int64_t goodsId) override;

  // One read transaction over the questions of a pass: each statement on its
  // own would start (and check the file for) a read of its own.
  void beginRead() override;
  void endRead() override;

  std::map<int64_t, SlotPrice> TimeSlotPrices(const std::vector<int64_t>& goodsIds,
                                              const std::string& timeOfDay) override;
  std::map<int64_t, Money> SpecialPrices(const std::vector<int64_t>& goodsIds, int64_t classId) override;
  std::map<int64_t, double> GiftAmounts(const std::string& mbatch,
                                        const std::vector<int64_t>& goodsIds) override;
  std::map<int64_t, double> GiftUnitsUsedFor(const std::string& cardId,
                                             const std::vector<int64_t>& goodsIds) override;

 private:
  enum class Q;
  db::Statement& statement(Q q);
  // A statement whose goods-id list has room for `room` ids.
  db::Statement& listStatement(int kind, int room);

  db::Connection& conn_;
  int readDepth_ = 0;
  std::optional<db::ReadTransaction> read_;
  std::map<int, std::unique_ptr<db::Statement>> statements_;
  std::map<std::pair<int, int>, std::unique_ptr<db::Statement>> listStatements_;
};

}  // namespace shop::till
