/*
 * Many-goods forms of the look-ups that ask the one-goods virtual once per id.
 */
#include "cashier/sale/pricing_data.h"

namespace shop::till {

std::map<int64_t, SlotPrice> PricingData::TimeSlotPrices(const std::vector<int64_t>& ids,
                                                         const std::string& timeOfDay) {
  std::map<int64_t, SlotPrice> out;
  // An id with no applying row gets no entry, so callers must test with find. A repeated id is
  // asked again, and emplace keeps the first answer.
  for (int64_t id : ids)
    if (auto p = TimeSlotPrice(id, timeOfDay)) out.emplace(id, *p);
  return out;
}

std::map<int64_t, Money> PricingData::SpecialPrices(const std::vector<int64_t>& ids, int64_t classId) {
  std::map<int64_t, Money> out;
  for (int64_t id : ids)
    if (auto p = SpecialPrice(id, classId)) out.emplace(id, *p);
  return out;
}

std::map<int64_t, double> PricingData::GiftAmounts(const std::string& mbatch,
                                                   const std::vector<int64_t>& ids) {
  std::map<int64_t, double> out;
  for (int64_t id : ids)
    if (auto a = GiftAmount(mbatch, id)) out.emplace(id, *a);
  return out;
}

std::map<int64_t, double> PricingData::GiftUnitsUsedFor(const std::string& cardId,
                                                        const std::vector<int64_t>& ids) {
  std::map<int64_t, double> out;
  // Unlike the three maps above, every id gets an entry here, because GiftUnitsUsed always returns
  // a number.
  for (int64_t id : ids) out.emplace(id, GiftUnitsUsed(cardId, id));
  return out;
}

}  // namespace shop::till
