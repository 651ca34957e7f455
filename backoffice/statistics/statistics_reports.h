#pragma once
// What each statistics report sees: its datasets under the names the
// templates use ("Dataset1", "order_detail", "setting", "paihang",
// "dikucun") and the variables it asks for by name.
#include <QDate>
#include <QString>

#include "common/report/report_document.h"
#include "common/services/statistics/statistics.h"

namespace shop::db {
class Connection;
}

namespace shop::bo {

// The report stems, which are also the template files' names.
inline constexpr const char* kDayReport = "dayReport";
inline constexpr const char* kMonthReport = "monthReport";
inline constexpr const char* kTopReport = "topReport";
inline constexpr const char* kYearReport = "yearReport";
inline constexpr const char* kAlarmReport = "alarmReport";

// The "setting" dataset: the setting row.
report::ReportDataset SettingDataset(db::Connection& conn);

report::ReportData DayReportBinding(const stats::DayReport& r, const QDate& day);
report::ReportData MonthReportBinding(const stats::MonthReport& r, const QDate& from, const QDate& to);
report::ReportData TopReportBinding(const stats::TopReport& r, const QDate& from, const QDate& to);
report::ReportData YearReportBinding(const stats::YearReport& r, int year);
report::ReportData AlarmReportBinding(const stats::LowStock& r);

}  // namespace shop::bo
