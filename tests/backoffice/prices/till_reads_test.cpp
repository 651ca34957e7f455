// What the back office writes here is what the till reads: slots, special
// prices, gifts and the store-wide discount.
#include <gtest/gtest.h>

#include "cashier/sale/db_pricing_data.h"
#include "cashier/sale/till_settings.h"
#include "common/services/card_classes/gift_schemes.h"
#include "common/services/prices/prices.h"
#include "tests/support/backoffice/service_fixture.h"

namespace shop::test {
namespace {

// Saves one goods item's time slot, a card-class special price, a gift scheme and the store-wide
// discount through the back-office calls, then reads each back through the till's pricing data and
// its shop settings. Every save is asserted first, so a failed write stops the test instead of
// showing up later as a missing price.
TEST_F(CardServiceTest, TheTillFindsWhatTheBackOfficeSaved) {
  const int64_t gold = addClass("金卡");
  const int64_t water = addGoods("690001", "矿泉水");
  ASSERT_TRUE(
      bo::SaveTimeSlot(c(), {std::nullopt, water, QStringLiteral("1.5"), QStringLiteral("1.2"), 9, 12}).ok);
  ASSERT_TRUE(bo::AddSpecialPrice(c(), {QStringLiteral("矿泉水"), gold, QStringLiteral("1.8")}).ok);
  ASSERT_TRUE(bo::SaveScheme(c(),
                             {QStringLiteral("开业礼"), gold, QDate(2027, 1, 31), {}, {{water, {}, {}, 2}}},
                             QDate(2026, 12, 16))
                  .ok);
  bo::PromotionSettings promo;
  promo.allDiscount = true;
  promo.allDiscountRate = QStringLiteral("90");
  ASSERT_TRUE(bo::SavePromotions(c(), promo).ok);

  till::DbPricingData pricing(c());
  // 09:00:00 falls inside the slot saved with 9 and 12, while 12:00:01 falls just past its end and
  // must find no price.
  const auto nine = pricing.TimeSlotPrice(water, "09:00:00");
  ASSERT_TRUE(nine.has_value());
  EXPECT_FALSE(pricing.TimeSlotPrice(water, "12:00:01").has_value());
  // The special price was saved as the text 1.8, and the till holds it as Money, where 1.8 equals
  // 18000 units.
  EXPECT_EQ(pricing.SpecialPrice(water, gold), Money::FromUnits(18000));
  EXPECT_EQ(pricing.GiftAmount("开业礼", water), 2.0);
  EXPECT_EQ(pricing.GiftSchemeEndDate("开业礼"), "2027-01-31");

  till::TillSettings s;
  till::ReadShopSettings(c(), s);
  EXPECT_TRUE(s.allDiscountOn);
  // The rate saved as the text 90 reads back as the whole number 90.
  EXPECT_EQ(s.allDiscountRate, 90);
}

}  // namespace
}  // namespace shop::test
