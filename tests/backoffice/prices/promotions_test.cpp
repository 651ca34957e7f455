// Promotion settings of the setting row and the conversion of points into
// stored value.
#include <gtest/gtest.h>

#include <tuple>

#include "common/services/card_classes/card_classes.h"
#include "common/services/prices/prices.h"
#include "tests/support/backoffice/service_fixture.h"

namespace shop::test {
namespace {

using bo::PromotionSettings;

// Settings with only the store-wide discount switched on, at the given rate text.
PromotionSettings AllDiscount(const char* rate) {
  PromotionSettings s;
  s.allDiscount = true;
  s.allDiscountRate = QString::fromUtf8(rate);
  return s;
}

// The setting columns that SavePromotions writes, in one row string.
class PromotionsTest : public CardServiceTest {
 protected:
  std::string stored() {
    return rows("SELECT alldiscount, allzhekou, manjian, man, jian, jf2recharge, jf FROM setting");
  }
};

// A true flag is stored as -1. A rate of 90 is stored as the number 90 and read back as the text
// "90".
TEST_F(PromotionsTest, TheStoreWideRateIsAPercent) {
  ASSERT_TRUE(bo::SavePromotions(c(), AllDiscount("90")).ok);
  EXPECT_EQ(rows("SELECT alldiscount, allzhekou FROM setting"), "-1,90;");
  EXPECT_EQ(bo::ReadPromotions(c()).allDiscountRate, "90");
}

// 995000 units make 99.50, so a yuan is 10000 units. The amount is stored as 99.5 and read back to
// exactly the same units. allzhekou stays empty because the discount is off.
TEST_F(PromotionsTest, ThresholdAmountsAreStoredExactly) {
  PromotionSettings s;
  s.threshold = true;
  s.thresholdAmount = Money::FromUnits(995000);  // 99.50
  s.reduction = Money::FromYuan(10);
  s.pointsToCash = true;
  s.pointsPerYuan = QStringLiteral("100");
  ASSERT_TRUE(bo::SavePromotions(c(), s).ok);
  EXPECT_EQ(stored(), "0,,-1,99.5,10,-1,100;");
  const PromotionSettings back = bo::ReadPromotions(c());
  EXPECT_EQ(back.thresholdAmount, Money::FromUnits(995000));
  EXPECT_EQ(back.reduction, Money::FromYuan(10));
}

struct BadPromotion {
  const char* name;
  PromotionSettings settings;
  const char* message;
};

// A threshold offer of "spend manYuan, take off jianYuan", both in whole yuan.
PromotionSettings Threshold(int64_t manYuan, int64_t jianYuan) {
  PromotionSettings s;
  s.threshold = true;
  s.thresholdAmount = Money::FromYuan(manYuan);
  s.reduction = Money::FromYuan(jianYuan);
  return s;
}

// A holiday whose start date is four days after its end date.
PromotionSettings BackwardsHoliday() {
  PromotionSettings s;
  s.holiday = {QDate(2026, 5, 5), QDate(2026, 5, 1)};
  return s;
}

class PromotionsRefusedTest : public PromotionsTest, public ::testing::WithParamInterface<BadPromotion> {};

// The snapshot shows that a refused save leaves every column unchanged.
TEST_P(PromotionsRefusedTest, IsRefusedAndNothingIsSaved) {
  const std::string before = stored();
  const bo::SaveResult r = bo::SavePromotions(c(), GetParam().settings);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, QString::fromUtf8(GetParam().message));
  EXPECT_EQ(stored(), before);
}

// The rate must be a whole number from 1 to 100, so 0, 101, an empty rate and 8.5 all fail. The
// threshold must be above 0, and the reduction may not exceed it.
INSTANTIATE_TEST_SUITE_P(
    Cases, PromotionsRefusedTest,
    ::testing::Values(BadPromotion{"rate_0", AllDiscount("0"), "全场折扣须为1到100的整数!"},
                      BadPromotion{"rate_101", AllDiscount("101"), "全场折扣须为1到100的整数!"},
                      BadPromotion{"rate_empty", AllDiscount(""), "全场折扣须为1到100的整数!"},
                      BadPromotion{"rate_fraction", AllDiscount("8.5"), "全场折扣须为1到100的整数!"},
                      BadPromotion{"threshold_zero", Threshold(0, 0), "“消费满”的金额须大于0!"},
                      BadPromotion{"reduction_above_threshold", Threshold(100, 101),
                                   "“减”的金额须在0到“消费满”的金额之间!"},
                      BadPromotion{"holiday_backwards", BackwardsHoliday(),
                                   "节假日的开始日期不能晚于结束日期!"}),
    [](const auto& info) { return std::string(info.param.name); });

// With the discount off, the rate of 0 is not checked. The save succeeds and allzhekou ends up
// empty rather than 0.
TEST_F(PromotionsTest, WithTheDiscountOffAnUnusableRateIsNotKept) {
  PromotionSettings s = AllDiscount("0");
  s.allDiscount = false;
  ASSERT_TRUE(bo::SavePromotions(c(), s).ok);
  EXPECT_EQ(rows("SELECT alldiscount, allzhekou FROM setting"), "0,;");
}

// Each save writes only its own columns. The promotion save, made from an older read, therefore
// keeps discount_policy from the points save, and neither touches mindis or low_warning.
TEST_F(PromotionsTest, ThePointsDialogAndThePromotionPageKeepEachOthersColumns) {
  c().exec("UPDATE setting SET mindis = 70, low_warning = 5");
  // Both are open; each read the row before the other saved.
  bo::PointsSettings points = bo::ReadPointsSettings(c());
  PromotionSettings promo = bo::ReadPromotions(c());
  points.discountPolicy = true;
  ASSERT_TRUE(bo::SavePointsSettings(c(), points).ok);
  promo.allDiscount = true;
  promo.allDiscountRate = QStringLiteral("85");
  ASSERT_TRUE(bo::SavePromotions(c(), promo).ok);
  EXPECT_EQ(rows("SELECT discount_policy, alldiscount, allzhekou, mindis, low_warning FROM setting"),
            "-1,-1,85,70,5;");
}

// The points dialog and the promotion page show the same double-points days.
TEST_F(PromotionsTest, ThePointsDialogAndThePromotionPageReadTheSameDoublePointsDays) {
  // Raw SQL literals for the four setting columns, with the values both readers should produce.
  struct Case {
    const char* name;
    const char* holidaydouble;
    const char* holidayfrom;
    const char* holidayto;
    const char* birthdouble;
    bool holidayDouble, birthDouble;
    QDate from, to;
  } cases[] = {
      {"on, plain dates", "-1", "'2026-10-01'", "'2026-10-07'", "0", true, false, QDate(2026, 10, 1),
       QDate(2026, 10, 7)},
      {"a time after the date", "0", "'2026-05-01 00:00:00'", "'2026-05-03 23:59:59'", "-1", false, true,
       QDate(2026, 5, 1), QDate(2026, 5, 3)},
      {"no dates, yes only at -1", "1", "NULL", "NULL", "1", false, false, QDate(), QDate()},
      {"dates that do not read", "-1", "'十月一日'", "''", "-1", true, true, QDate(), QDate()},
  };
  // Each case overwrites the same setting row, then reads it through both dialogs' readers.
  for (const Case& k : cases) {
    c().exec(std::string("UPDATE setting SET holidaydouble = ") + k.holidaydouble + ", holidayfrom = " +
             k.holidayfrom + ", holidayto = " + k.holidayto + ", birthdouble = " + k.birthdouble);
    const bo::PointsSettings points = bo::ReadPointsSettings(c());
    const PromotionSettings promo = bo::ReadPromotions(c());
    // The same four expectations are checked against both readers, so they must agree value for
    // value. Only -1 reads as yes, a time after the date is dropped, and unreadable or NULL dates
    // give a null QDate.
    for (const auto& [holidayDouble, from, to, birthDouble] :
         {std::tuple{points.holidayDouble, points.holiday.from, points.holiday.to, points.birthDouble},
          std::tuple{promo.holidayDouble, promo.holiday.from, promo.holiday.to, promo.birthDouble}}) {
      EXPECT_EQ(holidayDouble, k.holidayDouble) << k.name;
      EXPECT_EQ(from, k.from) << k.name;
      EXPECT_EQ(to, k.to) << k.name;
      EXPECT_EQ(birthDouble, k.birthDouble) << k.name;
    }
  }
}

// ---- points into stored value ----

class ConversionTest : public CardServiceTest {
 protected:
  // addup, exchange and balance are spliced in as SQL literals so that NULL can be passed.
  // totalrecharge is fixed at 7 so the tests can show that conversion leaves it alone.
  void addMember(const char* card, const char* addup, const char* exchange, const char* balance) {
    c().exec(
        std::string("INSERT INTO member (card_id, addup, exchange, balance, totalrecharge) VALUES (?, ") +
            addup + ", " + exchange + ", " + balance + ", 7)",
        card);
  }
  std::string members() {
    return rows("SELECT card_id, addup, exchange, balance, totalrecharge FROM member ORDER BY rowid");
  }
};

// With n = 100, each member's free points are addup minus exchange, and each whole 100 adds 1 to
// balance and 100 to exchange. a: 250 gives 2, so exchange 200 and balance 12. b: 99 gives
// nothing. c: NULLs count as 0, 350.5 gives 3. d: 200 free points give 2, so balance 2.1. The
// return value 4 counts the members that changed.
TEST_F(ConversionTest, WholeTimesNFitIntoTheAvailablePoints) {
  addMember("a", "250", "0", "10");
  addMember("b", "99", "0", "10");
  addMember("c", "350.5", "NULL", "NULL");
  addMember("d", "300", "100", "0.1");
  addMember("e", "100", "0", "0");
  EXPECT_EQ(bo::ConvertPointsToStoredValue(c(), 100), 4);
  EXPECT_EQ(members(), "a,250,200,12,7;b,99,0,10,7;c,350.5,300,3,7;d,300,300,2.1,7;e,100,100,1,7;");
}

// n = 0 changes nothing and returns 0.
TEST_F(ConversionTest, BelowOneNothingHappens) {
  addMember("a", "250", "0", "10");
  EXPECT_EQ(bo::ConvertPointsToStoredValue(c(), 0), 0);
  EXPECT_EQ(members(), "a,250,0,10,7;");
}

// The conversion reads the 310 points left by the till, converts 3 hundreds and writes only
// exchange and balance. The till's later +5 therefore adds to addup, giving 315.
TEST_F(ConversionTest, PointsTheTillAddsMeanwhileAreNotLost) {
  addMember("a", "250", "0", "10");
  // The till's sale lands first; the conversion works from the row as it is then.
  auto till = shop.openConnection();
  till->exec("UPDATE member SET addup = ifnull(addup, 0) + 60 WHERE card_id = 'a'");
  EXPECT_EQ(bo::ConvertPointsToStoredValue(c(), 100), 1);
  till->exec("UPDATE member SET addup = ifnull(addup, 0) + 5 WHERE card_id = 'a'");
  EXPECT_EQ(members(), "a,315,300,13,7;");
}

}  // namespace
}  // namespace shop::test
