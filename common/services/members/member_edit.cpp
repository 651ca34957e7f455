/*
 * Loads one member row into the editor's text values and saves edits back by rowid.
 * ReadMemberEditCard reads the row column by column by name, splitting the birthday at 月 and 日 and
 * keeping only the day part of each date. SaveMemberEdit runs both the values as read and the
 * values as edited through ColumnsOf. It updates only the columns whose converted value differs,
 * in one transaction that RetryWhenBusy may run again whole.
 */
#include "common/services/members/member_edit.h"

#include <QTime>
#include <string>
#include <utility>
#include <vector>

#include "common/core/db/busy_retry.h"
#include "common/core/db/conventions.h"
#include "common/core/db/db_errors.h"
#include "common/core/text/numbers.h"
#include "common/services/members/member_cards.h"
#include "common/services/members/members.h"

namespace shop::bo {

namespace {

// Looks columns up by name, so SELECT * column order does not matter; a missing column gives an
// empty text.
QString Text(db::Statement& st, const char* column) {
  const int i = st.columnIndex(column);
  return i < 0 ? QString() : QString::fromStdString(st.text(i));
}

// Only the first ten characters are parsed, so a stored "yyyy-MM-dd hh:mm:ss.zzz" end date yields
// its day. Blank or unparsable text gives nullopt.
std::optional<QDate> DateOf(const QString& stored) {
  if (stored.trimmed().isEmpty()) return std::nullopt;
  const QDate d = QDate::fromString(stored.left(10), QStringLiteral("yyyy-MM-dd"));
  if (!d.isValid()) return std::nullopt;
  return d;
}

// An empty box or one that is not a number counts as 0.
int64_t WholeOr0(const QString& text) { return ParseWholeNumber(text.trimmed().toStdString()).value_or(0); }

// Equal only when both hold the same variant alternative with the same text, so integer 5 and text
// "5" differ; a missing a is never equal.
bool SameValue(const std::optional<db::Value>& a, const db::Value& b) {
  return a && a->index() == b.index() && db::ValueText(*a) == db::ValueText(b);
}

using Columns = std::vector<std::pair<const char*, std::optional<db::Value>>>;

// The columns the editor writes, from its values; a date the card has not
// got and the user did not set is no value at all.
std::optional<Columns> ColumnsOf(const MemberEditValues& v) {
  const std::optional<int> discount = CardDiscount(v.discount);
  if (!discount) return std::nullopt;
  auto text = [](const QString& s) -> std::optional<db::Value> { return db::Value(s.toStdString()); };
  const auto m = ParseWholeNumber(v.month.trimmed().toStdString());
  const auto d = ParseWholeNumber(v.day.trimmed().toStdString());
  // When both boxes parse, the stored form comes from BirthdayText; otherwise the boxes are kept
  // as typed around 月 and 日.
  const QString birthday =
      m && d ? db::BirthdayText(static_cast<int>(*m), static_cast<int>(*d))
             : v.month.trimmed() + QStringLiteral("月") + v.day.trimmed() + QStringLiteral("日");
  std::optional<db::Value> from, end;
  if (v.fromdate) from = db::Value(v.fromdate->toString(QStringLiteral("yyyy-MM-dd")).toStdString());
  // Stored at 23:59:59.999 in the same text form IssueCard uses.
  if (v.enddate) end = db::Value(EndDateText(QDateTime(*v.enddate, QTime(23, 59, 59, 999))));
  // SaveMemberEdit pairs before and after entries by index, so both calls must produce this same
  // order.
  return Columns{
      {"name", text(v.name)},
      {"tel", text(v.tel)},
      {"email", text(v.email)},
      {"addr", text(v.addr)},
      {"birthday", text(birthday)},
      {"lunar", db::Value(int64_t{db::FlagValue(v.lunar)})},
      {"mtype", text(v.mtype)},
      {"discount", db::Value(int64_t{*discount})},
      {"buy_times", db::Value(WholeOr0(v.buyTimes))},
      {"addup", db::Value(ParseDecimal(v.addup.trimmed().toStdString()).value_or(0.0))},
      {"exchange", db::Value(WholeOr0(v.exchange))},
      {"fromdate", from},
      {"enddate", end},
      {"remark", text(v.remark)},
      {"status", db::Value(int64_t{db::FlagValue(v.status)})},
      {"cardtype", db::Value(int64_t{db::FlagValue(v.countCard)})},
      {"count", db::Value(WholeOr0(v.count))},
      {"mbatch", text(v.mbatch)},
  };
}

}  // namespace

// For example, 12.345 gives "12.3".
QString PointsText(double points) { return QString::number(points, 'f', 1); }

// A box that is not a number counts as 0 before the points are worked out.
QString AvailablePointsText(const QString& addup, const QString& exchange) {
  const double a = ParseDecimal(addup.trimmed().toStdString()).value_or(0.0);
  const double e = ParseDecimal(exchange.trimmed().toStdString()).value_or(0.0);
  return PointsText(db::AvailablePoints(a, e));
}

// NOCASE lets the index find the number; the second, exact comparison then drops other letter
// cases, so "ab1" does not match "AB1". ?1 binds the one value to both comparisons.
std::optional<int64_t> MemberRowOfCard(db::Connection& conn, const QString& cardId) {
  auto v = conn.scalar(
      "SELECT rowid FROM member WHERE card_id = ?1 COLLATE NOCASE AND card_id = ?1 ORDER BY rowid",
      cardId.toStdString());
  if (!v || !std::holds_alternative<int64_t>(*v)) return std::nullopt;
  return std::get<int64_t>(*v);
}

// With no row, found stays false and the values keep their defaults.
MemberEditCard ReadMemberEditCard(db::Connection& conn, int64_t rowid) {
  MemberEditCard c;
  c.rowid = rowid;
  db::Statement st = conn.prepare("SELECT * FROM member WHERE rowid = ?");
  st.bind(1, rowid);
  if (!st.step()) return c;
  c.found = true;
  c.card_id = Text(st, "card_id");
  // A stored text that is not a number reads as zero money.
  c.totalrecharge = Money::FromDouble(ParseDecimal(Text(st, "totalrecharge").toStdString()).value_or(0.0));
  c.balance = Money::FromDouble(ParseDecimal(Text(st, "balance").toStdString()).value_or(0.0));
  MemberEditValues& v = c.values;
  v.name = Text(st, "name");
  v.tel = Text(st, "tel");
  v.email = Text(st, "email");
  v.addr = Text(st, "addr");
  const QString birthday = Text(st, "birthday");
  // "3月15日" gives month "3" and day "15". Both parts must be non-empty; otherwise the boxes keep
  // their defaults "1" and "1".
  const int yue = birthday.indexOf(QStringLiteral("月"));
  const int ri = birthday.indexOf(QStringLiteral("日"));
  if (yue > 0 && ri > yue + 1) {
    v.month = birthday.left(yue).trimmed();
    v.day = birthday.mid(yue + 1, ri - yue - 1).trimmed();
  }
  v.lunar = db::FlagIsYes(Text(st, "lunar").toStdString());
  v.mtype = Text(st, "mtype");
  v.mbatch = Text(st, "mbatch");
  v.discount = Text(st, "discount");
  v.buyTimes = Text(st, "buy_times");
  const double addup = ParseDecimal(Text(st, "addup").toStdString()).value_or(0.0);
  // Shown with one decimal, the same form PointsText gives everywhere.
  v.addup = PointsText(addup);
  v.exchange = Text(st, "exchange");
  v.fromdate = DateOf(Text(st, "fromdate"));
  v.enddate = DateOf(Text(st, "enddate"));
  v.remark = Text(st, "remark");
  v.status = db::FlagIsYes(Text(st, "status").toStdString());
  v.countCard = db::FlagIsYes(Text(st, "cardtype").toStdString());
  v.count = Text(st, "count");
  return c;
}

MemberEditResult SaveMemberEdit(db::Connection& conn, int64_t rowid, const MemberEditValues& before,
                                const MemberEditValues& after, const db::BusyRetry& retry) {
  MemberEditResult r;
  // An old number the user left alone is kept as it is.
  if (after.tel != before.tel && !IsPhoneDigits(after.tel.trimmed())) {
    r.message = kPhoneDigitsOnly;
    return r;
  }
  const std::optional<Columns> next = ColumnsOf(after);
  if (!next) {
    r.message = QStringLiteral("折扣填写不正确");
    return r;
  }
  // What the dialog read may itself be out of range; then every column counts as changed.
  const std::optional<Columns> was = ColumnsOf(before);
  Columns changed;
  // Entries with no value, such as dates never set, are skipped. If the read values failed
  // ColumnsOf, every valued column is written. Changing only the name writes one column.
  for (size_t i = 0; i < next->size(); ++i) {
    const auto& [column, value] = (*next)[i];
    if (!value) continue;
    if (was && SameValue((*was)[i].second, *value)) continue;
    changed.emplace_back(column, value);
  }
  try {
    // The lambda returns false when the row is gone, and it may run more than once while the file
    // is busy.
    const bool written = db::RetryWhenBusy(
        conn,
        [&] {
          db::Transaction tx(conn);
          // With nothing to write, the row's existence is still checked so a deleted card is
          // reported.
          if (changed.empty()) {
            if (!conn.scalar("SELECT 1 FROM member WHERE rowid = ?", rowid)) return false;
          } else {
            std::string sets;
            for (const auto& [column, value] : changed)
              sets += (sets.empty() ? "" : ", ") + std::string(column) + " = ?";
            db::Statement st = conn.prepare("UPDATE member SET " + sets + " WHERE rowid = ?");
            int i = 1;
            for (const auto& [column, value] : changed) st.bind(i++, *value);
            st.bind(i, rowid);
            // Any count but one means the row is no longer there.
            if (st.exec() != 1) return false;
          }
          tx.commit();
          return true;
        },
        retry);
    if (!written) {
      r.message = kMemberEditFailed;
      return r;
    }
  } catch (const db::DbError& e) {
    // A full disk or a file still busy after the retries says so, in the
    // words of every other save; anything else is a failed edit.
    r.message = QString::fromStdString(db::SaveErrorMessage(e, kMemberEditFailed.toStdString()));
    return r;
  }
  r.ok = true;
  // 0 when nothing changed but the row still exists.
  r.columnsWritten = static_cast<int>(changed.size());
  return r;
}

}  // namespace shop::bo
