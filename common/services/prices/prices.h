#pragma once
// Time-slot prices (goods_price), special prices per card class (tejia), the
// promotion settings of the setting row and the conversion of points into
// stored value: the lists the price pages show and every check and write.
#include <QDate>
#include <QString>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "common/core/db/row_source.h"
#include "common/core/text/money.h"
#include "common/services/card_classes/card_classes.h"
#include "common/services/goods/goods_pick.h"
#include "common/services/shared/save_result.h"

namespace shop::db {
class Connection;
}

namespace shop::bo {

// ---- time-slot prices ----

// Every slot (empty text), else the slots of goods whose barcode, number or
// name equals the text, or with fuzzy contains it. Also gives "p_id" and
// "goods_id".
ui::RowSource TimeSlotList(const QString& text, bool fuzzy);

struct HourSlot {
  int from = 0;
  int to = 0;
};
// The item's other slots taken together as one span from the earliest start
// to the latest end: a new slot must end at or before that start, or begin
// after that end.
bool SlotRefused(const std::vector<HourSlot>& otherSlots, int start, int end);
// The hour of a stored bound ("08:00:00", also an old "9:00:00"); none when unreadable.
std::optional<int> StoredHour(const QString& text);
// "08:00:00".
QString SlotTimeText(int hour);

// Which box a refusal points at.
enum class SlotBox { None, Goods, Price, Price2, StartHour };

struct TimeSlotInput {
  std::optional<int64_t> priceId;  // the slot being changed; none for a new one
  std::optional<int64_t> goodsId;  // none: no goods item was found
  QString price;
  QString price2;
  int startHour = 12;
  int endHour = 18;
};

struct [[nodiscard]] SlotSaveResult {
  bool ok = false;
  QString message;
  bool warning = true;  // a warning box, else an information box
  SlotBox box = SlotBox::None;
  int64_t priceId = 0;
};

// Checks in the dialog's order and, in one transaction with the overlap
// check, inserts or updates the slot with two-digit hours.
SlotSaveResult SaveTimeSlot(db::Connection& conn, const TimeSlotInput& in);
[[nodiscard]] bool DeleteTimeSlot(db::Connection& conn, int64_t priceId);

// ---- special prices ----

inline constexpr const char* kNoCardClass = "非会员";

ui::RowSource SpecialPriceList();  // also gives "tid"

// The class box: "非会员" (0) followed by every class, by id.
std::vector<std::pair<QString, int64_t>> SpecialPriceClasses(db::Connection& conn);
// The goods box of special prices: name first, then barcode.
std::optional<FoundGoods> FindSpecialPriceGoods(db::Connection& conn, const QString& text);

struct SpecialPriceInput {
  QString goodsText;
  std::optional<int64_t> classId;  // none: no class shown; 0: "非会员"
  QString price;
};
// Resolves the goods again, checks and inserts in one transaction.
SaveResult AddSpecialPrice(db::Connection& conn, const SpecialPriceInput& in);
[[nodiscard]] bool DeleteSpecialPrice(db::Connection& conn, int64_t tid);

// ---- promotions ----

struct PromotionSettings {
  bool holidayDouble = false;            // holidaydouble
  HolidayPeriod holiday;                 // holidayfrom, holidayto
  bool birthDouble = false;              // birthdouble
  bool pointsToCash = false;             // jf2recharge
  QString pointsPerYuan;                 // jf, a whole number
  bool threshold = false;                // manjian
  Money thresholdAmount;                 // man
  Money reduction;                       // jian
  bool thresholdSkipsSpecial = false;    // manjianex
  bool allDiscount = false;              // alldiscount
  QString allDiscountRate;               // allzhekou: a percent, 90 = 90 %
  bool allDiscountSkipsSpecial = false;  // alldiscountex
  bool discountOnDiscount = false;       // disdis
};

PromotionSettings ReadPromotions(db::Connection& conn);
// The first refusal, in the page's order.
[[nodiscard]] std::optional<QString> CheckPromotions(const PromotionSettings& s);
// Saves the page's columns that differ from the row as it is at the save.
SaveResult SavePromotions(db::Connection& conn, const PromotionSettings& s);
// Saves the page's columns that differ from before, the row as the page read
// it (not the boxes as filled: a box showing a default for an empty column
// saves that default). A column another window saved meanwhile keeps that
// window's value unless this page shows something else. stored, when given, gets the row as
// saved, for the page to show.
SaveResult SavePromotions(db::Connection& conn, const PromotionSettings& before, const PromotionSettings& s,
                          PromotionSettings* stored = nullptr);

// The points box ("每 N 个积分兑换1元"), one rule for "保存" and "转换": empty,
// or a whole number from 0 up; else the refusal to show.
[[nodiscard]] std::optional<QString> CheckPointsPerYuan(const QString& text);
// The points box of "转换": the box's rule above, and at least 1 to convert
// at; n, or the refusal to show ("100.5" is refused as "保存" refuses it).
struct PointsPerYuan {
  std::optional<int64_t> n;
  QString refusal;
};
PointsPerYuan ConversionPoints(const QString& text);
// What a conversion at n points per yuan would change now: the cards that
// have n available points and the whole yuan of stored value they gain.
struct ConversionPreview {
  int cards = 0;
  int64_t yuan = 0;
};
ConversionPreview PreviewConversion(db::Connection& conn, int64_t n);
// The question before a conversion, naming the cards and the stored value.
QString ConversionQuestion(const ConversionPreview& p, int64_t n);
// "积分已兑换成会员卡余额，共兑换N张会员卡", or why nothing was converted.
QString ConversionDoneText(int cards, int64_t n);

// Every member with at least n available points gets K = (available / n,
// whole) yuan more stored value and K x n more points used, in one
// statement computed from each row's own values. Returns the rows changed
// (0 and nothing done when n is below 1).
int ConvertPointsToStoredValue(db::Connection& conn, int64_t n);

}  // namespace shop::bo
