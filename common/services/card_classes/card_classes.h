#pragma once
// Card classes (mtype), the points discount levels (discount) and the points
// settings of the setting row. Classes are referred to by name from cards
// and by id from schemes and special prices, so a name must be unique and a
// rate a plain percent.
#include <QDate>
#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "common/core/db/connection.h"
#include "common/core/db/row_edit.h"
#include "common/services/shared/row_changes.h"
#include "common/services/shared/save_result.h"

namespace shop::bo {

// ---- classes (the grid of the data module's mtypeTbl) ----

// A class as the choosers of other pages list it.
struct CardClassChoice {
  int64_t typeId = 0;
  QString name;  // mtype
};
// Every class, by type_id.
std::vector<CardClassChoice> CardClassChoices(db::Connection& conn);

// Post of a class row: the trimmed name must be filled and not another
// class's, the rate a whole number from 0 to 100. A new name goes to every
// card of the old one in the same transaction.
ui::RowWriteResult PostCardClass(db::Connection& conn, const ui::RowEdit& edit);

// What uses a class: cards by its name, gift schemes and special prices by its id.
struct CardClassUse {
  QString name;
  int64_t cards = 0, schemes = 0, prices = 0;
  bool inUse() const { return cards > 0 || schemes > 0 || prices > 0; }
};
CardClassUse CardClassUses(db::Connection& conn, int64_t rowid);
// "卡级别“金卡”正被2张会员卡、1个赠送方案、1条特价使用，不能删除!"
QString CardClassInUseText(const CardClassUse& use);
// Refused with that text while anything uses the class: its cards would name
// a class that is gone and its special prices stop applying at the till.
ui::RowWriteResult DeleteCardClass(db::Connection& conn, int64_t rowid);

// ---- discount levels ----

inline constexpr int kDiscountLevels = 4;

// The texts of one level's two boxes.
struct DiscountLevelText {
  QString points;
  QString rate;
};
using DiscountLevelBoxes = std::array<DiscountLevelText, kDiscountLevels>;

inline constexpr const char* kLevelsRefused = "无法设置，请检查是否填写规范";

// The first four rows of discount in table order; levels without a row stay empty.
DiscountLevelBoxes ReadDiscountLevels(db::Connection& conn);
// A level counts when its points box (trimmed) is filled: its points a whole
// number of 0 or more, its rate a whole number from 0 to 100, its points
// above the filled level before it (the till takes the last level at or
// below a member's points). kLevelsRefused otherwise.
[[nodiscard]] std::optional<QString> CheckDiscountLevels(const DiscountLevelBoxes& levels);
// Replaces every level by the filled ones, in the order 1 to 4, in one
// transaction; a refusal changes nothing.
SaveResult SaveDiscountLevels(db::Connection& conn, const DiscountLevelBoxes& levels);

// ---- points settings of the setting row ----

// A holiday period (inclusive); invalid dates are stored as NULL.
struct HolidayPeriod {
  QDate from;
  QDate to;
};
// The refusal of a period that starts after it ends.
[[nodiscard]] std::optional<QString> CheckHolidayPeriod(const HolidayPeriod& period);
// Dates of the setting row as they are stored ("yyyy-MM-dd", a time after it ignored).
QDate StoredDate(const std::string& text);
// A date as the setting row stores it ("yyyy-MM-dd"; NULL for an invalid one).
db::Value DateColumnValue(const QDate& d);

// The double-points days of the setting row, as the points dialog and the
// promotions page both show them.
struct DoublePointsDays {
  bool holidayDouble = false;  // holidaydouble
  HolidayPeriod holiday;       // holidayfrom, holidayto
  bool birthDouble = false;    // birthdouble
};
DoublePointsDays ReadDoublePointsDays(db::Connection& conn);
// The same four columns as both save them (a flag -1 or 0, an invalid date NULL).
ColumnValues DoublePointsColumns(const DoublePointsDays& d);

struct PointsSettings {
  bool discountPolicy = false;  // discount_policy
  bool holidayDouble = false;   // holidaydouble
  HolidayPeriod holiday;        // holidayfrom, holidayto
  bool birthDouble = false;     // birthdouble
};

PointsSettings ReadPointsSettings(db::Connection& conn);
// Saves those of the five columns that differ from the row at the save.
SaveResult SavePointsSettings(db::Connection& conn, const PointsSettings& s);
// Saves those that differ from before, the row as the dialog read it (a
// default date shown for an empty column is saved), so a column another
// window saved meanwhile keeps its value unless the dialog shows another.
SaveResult SavePointsSettings(db::Connection& conn, const PointsSettings& before, const PointsSettings& s);

}  // namespace shop::bo
