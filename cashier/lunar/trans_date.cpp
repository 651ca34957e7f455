/*
 * Links a Qt solar date to the lunar calendar through day serials counted from 1899-12-30.
 * TLunarDate keeps a lunar year, month, day and leap flag; refresh recomputes its validity, its
 * month length and its names after every write, and the setters then fire OnChange. TTransDate
 * owns one TLunarDate and hooks its OnChange, so a setter call on that lunar date moves the solar
 * date. setDate fills the lunar side through fill, which fires nothing, so it cannot echo back.
 * Both directions end in updateFeast and in the component's own OnChange.
 */
#include "cashier/lunar/trans_date.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "cashier/lunar/lunar_feasts.h"
#include "cashier/lunar/lunar_names.h"
#include "common/core/clock.h"
#include "common/core/user_error.h"

namespace shop::lunar {
namespace {

// Subtracting this Julian day turns a QDate into a calendar serial, e.g. 1900-01-31 becomes 32.
constexpr qint64 kSerialZeroJulianDay = 2415019;  // 1899-12-30

QDate TodayOr(const QDate& d) { return d.isValid() ? d : CurrentClock().nowLocal().date(); }

QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

LunarSeparators ToStd(const _Lunar_DateSeparator& s) {
  return {s.sYear.toStdString(), s.sMonth.toStdString(), s.sDay.toStdString(), s.sLeapMonth.toStdString()};
}

// QDate reaches far beyond an int of days; such dates get no serial.
std::optional<int> SerialIfAny(const QDate& d) {
  if (!d.isValid()) return std::nullopt;
  const qint64 s = d.toJulianDay() - kSerialZeroJulianDay;
  // Unlike SerialOfDate, a date out of range is refused rather than clamped, so it gets no lunar
  // date or feast instead of those of the end of the range.
  if (s < INT32_MIN || s > INT32_MAX) return std::nullopt;
  return static_cast<int>(s);
}

}  // namespace

int SerialOfDate(const QDate& d) {
  const qint64 s = d.toJulianDay() - kSerialZeroJulianDay;
  // Clamped rather than wrapped: a far date maps to the nearest end of the int range.
  return static_cast<int>(std::clamp<qint64>(s, INT32_MIN, INT32_MAX));
}
// The addition widens serial to qint64, so the sum cannot overflow.
QDate DateOfSerial(int serial) { return QDate::fromJulianDay(serial + kSerialZeroJulianDay); }

// ---- TLunarDate ----

TLunarDate::TLunarDate(const QDate& placeholder) {
  // The solar numbers only stand in as lunar fields; refresh decides whether they happen to name a
  // lunar date.
  const QDate d = TodayOr(placeholder);
  year_ = d.year();
  month_ = d.month();
  day_ = d.day();
  refresh();
}

// Members start at their defaults, with OnChange empty, and the assignment then copies everything
// but OnChange.
TLunarDate::TLunarDate(const TLunarDate& other) { *this = other; }

TLunarDate& TLunarDate::operator=(const TLunarDate& other) {
  if (this == &other) return *this;
  year_ = other.year_;
  month_ = other.month_;
  day_ = other.day_;
  leap_ = other.leap_;
  maxMonthDays_ = other.maxMonthDays_;
  valid_ = other.valid_;
  cYear_ = other.cYear_;
  cMonth_ = other.cMonth_;
  cDay_ = other.cDay_;
  animal_ = other.animal_;
  solarTerm_ = other.solarTerm_;
  feast_ = other.feast_;
  return *this;
}

void TLunarDate::setLYear(int value) {
  // refresh runs before change so that OnChange handlers see the new names. It may also clamp the
  // day to the new month's length: day 30 in a 29-day month becomes 29.
  if (value == year_ || value < kFirstYear || value > kLastYear) return;
  year_ = value;
  refresh();
  change();
}

void TLunarDate::setLMonth(int value) {
  if (value == month_ || value < 1 || value > 12) return;
  month_ = value;
  refresh();
  change();
}

void TLunarDate::setLDay(int value) {
  // The bound uses the current year, month and leap flag. A refused day still refreshes but fires
  // no OnChange.
  const bool accepted = value >= 1 && value <= GetMonthDays(year_, month_);
  if (accepted) day_ = value;
  refresh();
  if (accepted) change();
}

void TLunarDate::setFlagLeapMonth(bool value) {
  if (value == leap_) return;
  leap_ = value;
  // The leap month may be shorter, and its days have other names.
  refresh();
  change();
}

int TLunarDate::GetMonthDays(int LY, int LM) const {
  // The flag counts only on the month that has the year's leap month; elsewhere the ordinary
  // month's length is given even when leap_ is set.
  const bool leap = leap_ && LeapMonth(LY) == LM;
  return MonthDays(LY, LM, leap);
}

std::optional<LunarDay> TLunarDate::value() const {
  if (!valid_) return std::nullopt;
  return LunarDay{year_, month_, day_, isLeapMonthDate()};
}

void TLunarDate::fill(const std::optional<LunarDay>& d) {
  if (d) {
    year_ = d->year;
    month_ = d->month;
    day_ = d->day;
    leap_ = d->leap;
  } else {
    year_ = month_ = day_ = 0;
    leap_ = false;
  }
  refresh();
}

void TLunarDate::refresh() {
  maxMonthDays_ = GetMonthDays(year_, month_);
  // The day is clamped only when the month exists; with 0 days it is left alone and the date comes
  // out invalid below.
  if (maxMonthDays_ > 0) day_ = std::clamp(day_, 1, maxMonthDays_);
  const LunarDay d{year_, month_, day_, isLeapMonthDate()};
  const std::optional<int> serial = ToSolar(d);
  valid_ = serial.has_value();
  // An invalid date clears every name, so readers never see the names of an earlier date.
  if (!valid_) {
    cYear_ = cMonth_ = cDay_ = animal_ = solarTerm_ = feast_ = QString();
    return;
  }
  cYear_ = QString::fromStdString(CyclicYear(year_));
  cMonth_ = QString::fromStdString(CyclicMonth(year_, month_));
  cDay_ = QString::fromStdString(CyclicDay(*serial));
  animal_ = Q(Animal(year_));
  solarTerm_ = Q(SolarTermName(SolarTermOn(*serial)));
  feast_ = QString::fromStdString(LunarFeastOf(d, *serial));
}

void TLunarDate::change() {
  if (OnChange) OnChange(*this);
}

// ---- TTransDate ----

TTransDate::TTransDate(const QDate& today) {
  // Only writes through lunar_'s setters reach here; fill and assignment do not fire OnChange.
  lunar_.OnChange = [this](TLunarDate&) { lunarDateChanged(); };
  setDate(TodayOr(today));
}

void TTransDate::setDate(const QDate& value) {
  // fill sets lunar_ without OnChange, so this path does not come back through lunarDateChanged.
  if (!value.isValid() || value == date_) return;
  date_ = value;
  DateToLunarDate(date_, lunar_);
  updateFeast();
  change();
}

void TTransDate::setLunarDate(const TLunarDate& value) {
  const QDate d = LunarDateToDate(value);
  if (!d.isValid()) return;
  // Assignment keeps lunar_'s own OnChange, and refresh then recomputes the names for this lunar_.
  lunar_ = value;
  lunar_.refresh();
  date_ = d;
  updateFeast();
  change();
}

void TTransDate::lunarDateChanged() {
  // A lunar date with no solar counterpart leaves Date where it was, so the two sides can differ
  // until a valid lunar date is written.
  const QDate d = LunarDateToDate(lunar_);
  if (!d.isValid()) return;
  date_ = d;
  updateFeast();
  change();
}

void TTransDate::setLeapMonth(bool value) {
  leapMonth_ = value;
  // Only a month that has a leap month can flip. setFlagLeapMonth fires lunar_'s OnChange, which
  // moves Date through lunarDateChanged.
  if (lunar::LeapMonth(lunar_.lYear()) == lunar_.lMonth() && lunar_.FlagLeapMonth() != value) {
    lunar_.setFlagLeapMonth(value);
    setDate(LunarDateToDate(lunar_));
  }
}

int TTransDate::Week() const {
  const int iso = date_.dayOfWeek();  // Monday 1 ... Sunday 7
  // Without ISO the week counts from Sunday: Sunday 7 gives 7 % 7 + 1 = 1, Monday 1 gives 2, and
  // Saturday 6 gives 7.
  return iso8601_ ? iso : iso % 7 + 1;
}

int TTransDate::MaxMonthDays() const { return date_.daysInMonth(); }

QString TTransDate::Constellation() const { return Q(StarSign(date_.month(), date_.day())); }

void TTransDate::DateToLunarDate(const QDate& sDate, TLunarDate& LD) const {
  const auto serial = SerialIfAny(sDate);
  // A date without an int serial fills the lunar side with zeros.
  LD.fill(serial ? FromSolar(*serial) : std::nullopt);
}

QDate TTransDate::LunarDateToDate(const TLunarDate& iDate) const {
  const auto d = iDate.value();
  if (!d) return {};
  const auto serial = ToSolar(*d);
  return serial ? DateOfSerial(*serial) : QDate();
}

QString TTransDate::LunarDateToStr(const TLunarDate& LD) const {
  const auto d = LD.value();
  if (!d) return {};
  return QString::fromStdString(lunar::LunarDateToStr(*d, ToStd(separator_)));
}

void TTransDate::StrToLunarDate(const QString& DateStr, TLunarDate& LD) {
  const auto t = ParseLunarText(DateStr.toStdString(), ToStd(separator_));
  // A text whose numbers are not a date of the calendar would leave the old
  // fields in place behind the setters' checks: refuse it instead.
  if (!t || t->year < kFirstYear || t->year > kLastYear || t->month < 1 || t->month > 12 || t->day < 1)
    throw UserErrorOf<std::invalid_argument>(QStringLiteral("“%1”不是有效的农历日期（%2年至%3年）")
                                                 .arg(DateStr)
                                                 .arg(kFirstYear)
                                                 .arg(kLastYear)
                                                 .toStdString());
  // The flag goes first so that GetMonthDays in the day step already sees it. Each setter skips an
  // unchanged value and fires LD's OnChange; for this component's own lunar date, that moves Date
  // at each step.
  LD.setFlagLeapMonth(t->leap);
  LD.setLYear(t->year);
  LD.setLMonth(t->month);
  // leapMonth_ is cleared when the month read has no leap month, and left as it was otherwise.
  if (lunar::LeapMonth(LD.lYear()) != LD.lMonth()) leapMonth_ = false;
  // A day past the month's end is cut to its last day, because setLDay would refuse it and keep
  // the old day: 30 in a 29-day month becomes 29.
  LD.setLDay(std::min(t->day, LD.GetMonthDays(LD.lYear(), LD.lMonth())));
}

void TTransDate::change() {
  if (OnChange) OnChange(*this);
}

void TTransDate::updateFeast() {
  const auto serial = SerialIfAny(date_);
  // Solar feasts follow date_, not the lunar side; a date with no serial has no feast.
  feast_ = serial ? QString::fromStdString(SolarFeastOf(*serial)) : QString();
}

}  // namespace shop::lunar
