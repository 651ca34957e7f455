#include "common/services/shop_analysis/health_check.h"

#include <QDirIterator>
#include <QFileInfo>
#include <cctype>
#include <string>
#include <unordered_map>

#include "common/core/db/connection.h"
#include "common/core/db/read_transaction.h"

namespace shop::bo::analysis {

namespace {

using db::Statement;

// How often the long reads ask whether to stop.
constexpr int kRowsBetweenChecks = 8192;

bool Cancelled(const HealthRun& run) { return run.cancelled && run.cancelled(); }

// A money column in ten-thousandths, rounded as the exact sums of the
// statistics round it (round(x * 10000) of this SQLite), so the totals are
// those of an ExactSum over the same rows.
int64_t Units(const Statement& st, int col) {
  const double r = st.getDouble(col) * 10000.0;
  return r < 0 ? -static_cast<int64_t>(-r + 0.5) : static_cast<int64_t>(r + 0.5);
}

// "yyyy-MM-dd" followed by nothing or by a time ("hh:mm" or "hh:mm:ss"),
// as the programs write order dates: date() of it is its first ten
// characters.
bool PlainDateTime(const std::string& v) {
  if (v.size() != 10 && v.size() != 16 && v.size() != 19) return false;
  auto digits = [&](size_t at, size_t n) {
    for (size_t i = at; i < at + n; ++i)
      if (!std::isdigit(static_cast<unsigned char>(v[i]))) return false;
    return true;
  };
  if (!digits(0, 4) || v[4] != '-' || !digits(5, 2) || v[7] != '-' || !digits(8, 2)) return false;
  if (!QDate::fromString(QString::fromLatin1(v.data(), 10), QStringLiteral("yyyy-MM-dd")).isValid())
    return false;
  if (v.size() == 10) return true;
  if ((v[10] != ' ' && v[10] != 'T') || !digits(11, 2) || v[13] != ':' || !digits(14, 2)) return false;
  if (std::stoi(v.substr(11, 2)) > 23 || std::stoi(v.substr(14, 2)) > 59) return false;
  return v.size() == 16 || (v[16] == ':' && digits(17, 2) && std::stoi(v.substr(17, 2)) <= 59);
}

// The distinct days of the orders by the grouped query, for a file whose
// dates are not all plain texts.
void DaysGrouped(db::Connection& conn, HealthFigures& h) {
  Statement st = conn.prepare(
      "SELECT count(*), min(d) FROM (SELECT date(order_date) AS d FROM orderlist "
      "WHERE order_date IS NOT NULL GROUP BY d)");
  if (st.step()) {
    h.businessDays = st.getInt(0);
    h.firstDay = QString::fromStdString(st.text(1));
  }
}

// One seek of the order-date index per business day, all under one read
// lock: a statement of its own would take the lock and check the file each
// time.
void ReadDays(db::Connection& conn, HealthFigures& h, const HealthRun& run) {
  db::ReadTransaction read(conn);
  // Numbers sort before texts and blobs after them: the seeks below walk
  // the texts only, so any other value takes the grouped query.
  for (const char* order : {"ASC", "DESC"}) {
    const std::string type = conn.scalarText(
        "SELECT typeof(order_date) FROM orderlist WHERE order_date IS NOT NULL ORDER BY order_date " +
        std::string(order) + " LIMIT 1");
    if (!type.empty() && type != "text") return DaysGrouped(conn, h);
  }
  Statement next =
      conn.prepare("SELECT order_date FROM orderlist WHERE order_date >= ? ORDER BY order_date LIMIT 1");
  int64_t days = 0;
  QString first;
  std::string from;
  for (;;) {
    if (days % 64 == 0 && Cancelled(run)) return;
    next.bind(1, from);
    if (!next.step()) break;
    const std::string v = next.getString(0);
    next.reset();
    if (!PlainDateTime(v)) return DaysGrouped(conn, h);
    const QDate day = QDate::fromString(QString::fromLatin1(v.data(), 10), QStringLiteral("yyyy-MM-dd"));
    if (days++ == 0) first = day.toString(QStringLiteral("yyyy-MM-dd"));
    from = day.addDays(1).toString(QStringLiteral("yyyy-MM-dd")).toStdString();
  }
  h.businessDays = days;
  h.firstDay = days > 0 ? first : QString();
}

// Goods (g_type 1) and services (2) with their counts below 10 and 100 sold:
// the rows the goods page lists, as the 查看 lists read them.
void ReadItems(db::Connection& conn, HealthFigures& h) {
  Statement st =
      conn.prepare(std::string("SELECT g_type, ifnull(sold, 0) < 10, ifnull(sold, 0) < 100 FROM goods "
                               "WHERE g_type IN (1, 2) AND ") +
                   kListedItems);
  h.goods = h.goodsBelow10 = h.goodsBelow100 = 0;
  h.services = h.servicesBelow10 = h.servicesBelow100 = 0;
  while (st.step()) {
    const bool goods = st.getInt(0) == 1;
    (goods ? h.goods : h.services) += 1;
    (goods ? h.goodsBelow10 : h.servicesBelow10) += st.getInt(1);
    (goods ? h.goodsBelow100 : h.servicesBelow100) += st.getInt(2);
  }
}

// Every order once: the spending of each card and the sales totals; then
// every member once.
bool ReadSpending(db::Connection& conn, const QDate& today, HealthFigures& h, const HealthRun& run) {
  std::unordered_map<std::string, int64_t> spending;
  spending.reserve(1 << 16);
  int64_t total = 0, cost = 0;
  {
    Statement st = conn.prepare("SELECT card_id, total_money, total_cost FROM orderlist");
    for (int64_t n = 0; st.step(); ++n) {
      if (n % kRowsBetweenChecks == 0 && Cancelled(run)) return false;
      const int64_t money = Units(st, 1);
      total += money;
      cost += Units(st, 2);
      if (st.isNull(0)) continue;
      std::string card = st.getString(0);
      if (!card.empty()) spending[std::move(card)] += money;
    }
  }
  h.total = Money::FromUnits(total);
  h.cost = Money::FromUnits(cost);
  const Money hundred = Money::FromYuan(100), thousand = Money::FromYuan(1000);
  h.membersBelow100 = h.membersBelow1000 = h.newMembers = 0;
  int64_t newSpending = 0;
  Statement st = conn.prepare("SELECT card_id, date(fromdate) >= ? FROM member");
  st.bind(1, QDate(today.year(), today.month(), 1).toString(QStringLiteral("yyyy-MM-dd")).toStdString());
  for (int64_t n = 0; st.step(); ++n) {
    if (n % kRowsBetweenChecks == 0 && Cancelled(run)) return false;
    const std::string card = st.isNull(0) ? std::string() : st.getString(0);
    int64_t spent = 0;
    if (!card.empty()) {
      const auto it = spending.find(card);
      if (it != spending.end()) spent = it->second;
      h.membersBelow100 += Money::FromUnits(spent) < hundred;
      h.membersBelow1000 += Money::FromUnits(spent) < thousand;
    }
    if (st.getInt(1) == 1) {
      ++h.newMembers;
      newSpending += spent;
    }
  }
  h.newMemberSpending = Money::FromUnits(newSpending);
  return true;
}

std::optional<double> FolderMegabytes(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists()) return std::nullopt;
  if (info.isFile()) return static_cast<double>(info.size()) / 1048576.0;
  qint64 bytes = 0;
  for (QDirIterator it(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
    it.next();
    bytes += it.fileInfo().size();
  }
  return static_cast<double>(bytes) / 1048576.0;
}

}  // namespace

bool ReadHealthFigures(db::Connection& conn, const QString& appPath, const QDate& today, HealthFigures& h,
                       const HealthRun& run) {
  const auto done = [&](HealthPart part) {
    if (run.partDone) run.partDone(part, h);
    return !Cancelled(run);
  };
  ReadDays(conn, h, run);
  if (Cancelled(run) || !done(HealthPart::Days)) return false;
  ReadItems(conn, h);
  if (!done(HealthPart::Items)) return false;
  h.members = std::get<int64_t>(conn.scalar("SELECT count(*) FROM member").value_or(db::Value{int64_t{0}}));
  if (!done(HealthPart::MemberCount)) return false;
  if (!ReadSpending(conn, today, h, run) || !done(HealthPart::Spending)) return false;
  h.months =
      MonthCount(QString::fromStdString(conn.scalarText("SELECT min(order_date) FROM orderlist")), today);
  if (!done(HealthPart::Sales)) return false;
  h.dbMegabytes = FolderMegabytes(appPath + QStringLiteral("dat.db"));
  h.backupMegabytes = FolderMegabytes(appPath + QStringLiteral("数据库备份"));
  h.optimiseEnabled = h.backupMegabytes && *h.backupMegabytes > 100.0;
  done(HealthPart::Files);
  return true;
}

}  // namespace shop::bo::analysis
