#pragma once
// The calendar component of the till windows: TTransDate holds one solar
// date and its lunar counterpart (a TLunarDate) with the traditional names of
// both, and keeps them in step whichever side is written.
//
// Typical use (birthday window, member card):
//   TransDate1.setDate(day);
//   int m = TransDate1.LunarDate().lMonth(), d = TransDate1.LunarDate().lDay();
// A solar date outside the calendar (before 1900-01-31 or after lunar 2056)
// has no lunar date: LunarDate().isValid() is false and lYear, lMonth, lDay
// read 0, so no birthday text can match it.
#include <QDate>
#include <QString>
#include <functional>
#include <optional>

#include "cashier/lunar/lunar_calendar.h"

namespace shop::lunar {

class TTransDate;

class TLunarDate {
 public:
  // Placeholder values until a conversion fills them: the solar year, month
  // and day of `placeholder` (today when invalid).
  explicit TLunarDate(const QDate& placeholder = QDate());
  // Copies carry the value only; OnChange stays with its object.
  TLunarDate(const TLunarDate& other);
  TLunarDate& operator=(const TLunarDate& other);

  int lYear() const { return year_; }
  int lMonth() const { return month_; }
  int lDay() const { return day_; }
  bool FlagLeapMonth() const { return leap_; }
  // Ignored when unchanged or outside 1900..2056.
  void setLYear(int value);
  // Ignored when unchanged or outside 1..12.
  void setLMonth(int value);
  // Taken only when 1 <= value <= GetMonthDays(lYear, lMonth).
  void setLDay(int value);
  void setFlagLeapMonth(bool value);

  // Days of the current lunar month.
  int MaxMonthDays() const { return maxMonthDays_; }
  // Days of lunar month LM of year LY; of its leap month when LM is followed
  // by one and FlagLeapMonth is set. 0 when there is no such month.
  int GetMonthDays(int LY, int LM) const;

  // Whether the fields name a real lunar date of the range.
  bool isValid() const { return valid_; }
  // The date lies in a leap month (the flag, on the month that has one).
  bool isLeapMonthDate() const { return leap_ && LeapMonth(year_) == month_; }
  std::optional<LunarDay> value() const;

  QString cYear() const { return cYear_; }
  QString cMonth() const { return cMonth_; }
  QString cDay() const { return cDay_; }
  QString AnimalYear() const { return animal_; }
  QString SolarTerm() const { return solarTerm_; }
  QString FeastOfLunar() const { return feast_; }

  // Fired after each accepted write of a field, with this lunar date.
  std::function<void(TLunarDate& LD)> OnChange;

 private:
  friend class TTransDate;
  void fill(const std::optional<LunarDay>& d);  // stored directly, no OnChange
  void refresh();
  void change();

  int year_ = 0;
  int month_ = 0;
  int day_ = 0;
  bool leap_ = false;
  int maxMonthDays_ = 0;
  bool valid_ = false;
  QString cYear_, cMonth_, cDay_, animal_, solarTerm_, feast_;
};

struct _Lunar_DateSeparator {
  QString sYear = QStringLiteral("年");
  QString sMonth = QStringLiteral("月");
  QString sDay = QStringLiteral("日");
  QString sLeapMonth = QStringLiteral("闰");
};

class TTransDate {
 public:
  // Date starts as `today` (the clock's today when invalid).
  explicit TTransDate(const QDate& today = QDate());
  TTransDate(const TTransDate&) = delete;
  TTransDate& operator=(const TTransDate&) = delete;

  QDate Date() const { return date_; }
  // Recomputes the lunar date and every name; writing the same date (or an
  // invalid one) does nothing.
  void setDate(const QDate& value);

  TLunarDate& LunarDate() { return lunar_; }
  const TLunarDate& LunarDate() const { return lunar_; }
  // Takes the value of `value` (this component keeps its own object) and
  // moves Date to it; a lunar date without a solar date is ignored.
  void setLunarDate(const TLunarDate& value);

  bool LeapMonth() const { return leapMonth_; }
  void setLeapMonth(bool value);
  bool ISO8601() const { return iso8601_; }
  void setISO8601(bool value) { iso8601_ = value; }
  // Weekday of Date: ISO8601 Monday 1 ... Sunday 7, else Sunday 1 ... Saturday 7.
  int Week() const;
  // Days of Date's solar month.
  int MaxMonthDays() const;
  QString Feast() const { return feast_; }
  QString Constellation() const;

  const _Lunar_DateSeparator& LunarDateSeparator() const { return separator_; }
  void setLunarDateSeparator(const _Lunar_DateSeparator& value) { separator_ = value; }

  // Fired after every change of Date or of the lunar date.
  std::function<void(TTransDate& Sender)> OnChange;

  // Fills LD with the lunar date of sDate (directly, without its OnChange).
  void DateToLunarDate(const QDate& sDate, TLunarDate& LD) const;
  // The solar date of a lunar date; invalid when it has none.
  QDate LunarDateToDate(const TLunarDate& iDate) const;
  // "2017年 6月 1日", in a leap month "2017年 闰6月 1日"; empty without a lunar date.
  QString LunarDateToStr() const { return LunarDateToStr(lunar_); }
  QString LunarDateToStr(const TLunarDate& LD) const;
  // Reads a text of that form into LD through its setters. Throws
  // std::invalid_argument (with the message for the user) when the text does
  // not read as a lunar date of the range.
  void StrToLunarDate(const QString& DateStr, TLunarDate& LD);

 private:
  void lunarDateChanged();
  void change();
  void updateFeast();

  QDate date_;
  TLunarDate lunar_;
  bool leapMonth_ = false;
  bool iso8601_ = false;
  QString feast_;
  _Lunar_DateSeparator separator_;
};

// Day serials (1899-12-30 = 0) of QDates; saturated at the ends of an int.
int SerialOfDate(const QDate& d);
QDate DateOfSerial(int serial);

}  // namespace shop::lunar
