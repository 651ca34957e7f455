/*
 * Business rules for the card classes in the mtype table, the discount levels in discount, and the
 * double-points and discount-policy columns of the setting row. Each write runs in a
 * db::Transaction and commits only at the end, after every check and write succeeded; a refusal
 * returns before the commit. Grid edits are normalised before writing: names are trimmed and
 * checked for uniqueness, and rates become whole numbers. A delete counts the class's uses inside
 * the same transaction. Points settings are written as a diff between the new values and either
 * the values the dialog read or the row as stored.
 */
#include "common/services/card_classes/card_classes.h"

#include <QStringList>
#include <cmath>

#include "common/core/db/connection.h"
#include "common/core/db/conventions.h"
#include "common/core/db/read_transaction.h"
#include "common/core/text/numbers.h"
#include "common/services/shared/row_changes.h"

namespace shop::bo {

namespace {

constexpr const char* kClassDateFormat = "yyyy-MM-dd";

// A whole number held by a grid edit: digits typed, or a number the model
// already converted. A fraction, an empty or an unreadable value is none.
std::optional<int64_t> WholeOf(const db::Value& v) {
  // An integer is taken as is; a double only when it is finite, whole and below 1e15 in size (85.0
  // gives 85, 85.5 none); a string goes through ParseWholeNumber.
  if (const auto* i = std::get_if<int64_t>(&v)) return *i;
  if (const auto* d = std::get_if<double>(&v)) {
    if (std::isfinite(*d) && std::trunc(*d) == *d && std::fabs(*d) < 1e15) return static_cast<int64_t>(*d);
    return std::nullopt;
  }
  if (const auto* s = std::get_if<std::string>(&v)) return ParseWholeNumber(*s);
  return std::nullopt;
}

// Trimmed first, so " 100 " reads as 100.
std::optional<int64_t> WholeOf(const QString& text) { return ParseWholeNumber(text.trimmed().toStdString()); }

}  // namespace

ui::RowWriteResult PostCardClass(db::Connection& conn, const ui::RowEdit& edit) {
  db::Transaction tx(conn);
  // A copy, so the values written can be normalised without touching the caller's edit.
  ui::RowEdit write = edit;
  // Cards name their class by name: a rename takes them along (schemes and
  // special prices name it by id and follow by themselves).
  std::optional<std::string> renamedFrom;
  std::string newName;
  // The name is checked on insert and whenever the edit touches mtype.
  if (edit.isNew() || edit.has("mtype")) {
    const QString name = QString::fromStdString(edit.text("mtype")).trimmed();
    if (name.isEmpty()) return ui::RowWriteResult::Refused(QStringLiteral("卡级别不能为空!"));
    if (name.size() > 20) return ui::RowWriteResult::Refused(QStringLiteral("卡级别不能超过20个字!"));
    // Compared trimmed and against other rows only, so keeping a row's own name is allowed, while
    // " Gold" clashes with an existing "Gold".
    const auto same = conn.scalar("SELECT count(*) FROM mtype WHERE trim(mtype) = ? AND rowid <> ?",
                                  name.toStdString(), edit.rowid);
    if (same && std::get<int64_t>(*same) > 0)
      return ui::RowWriteResult::Refused(QStringLiteral("卡级别“%1”已存在!").arg(name));
    bool found = false;
    // Every mtype change gets the trimmed name; if none names mtype, one is appended.
    for (auto& [field, value] : write.changes) {
      if (field != "mtype") continue;
      value = name.toStdString();
      found = true;
    }
    if (!found) write.changes.emplace_back("mtype", name.toStdString());
    newName = name.toStdString();
    // The stored name is read before the write, so a rename is detected and its old name is kept
    // for the member update.
    if (!edit.isNew()) {
      auto st = conn.prepare("SELECT mtype FROM mtype WHERE rowid = ?");
      st.bind(1, edit.rowid);
      if (st.step() && !st.isNull(0) && st.getString(0) != newName) renamedFrom = st.getString(0);
    }
  }
  // Checked only when the edit carries mrate: "85" or 85.0 is written as the integer 85, while
  // 100.5, -1 or 101 are refused.
  if (const db::Value* rate = edit.find("mrate")) {
    const std::optional<int64_t> r = WholeOf(*rate);
    if (!r || *r < 0 || *r > 100)
      return ui::RowWriteResult::Refused(QStringLiteral("优惠折扣%须为0到100的整数!"));
    for (auto& [field, value] : write.changes)
      if (field == "mrate") value = *r;
  }
  // A rowid of 0 means nothing was written, which is taken to mean the row has gone.
  const int64_t rowid = ui::WriteRowEdit(conn, "mtype", write);
  if (rowid == 0) return ui::RowWriteResult::Refused(QStringLiteral("该记录已不存在，请刷新后再试"));
  // Cards follow the rename in the same transaction, so the class and its cards commit together.
  if (renamedFrom) conn.exec("UPDATE member SET mtype = ? WHERE mtype = ?", newName, *renamedFrom);
  tx.commit();
  return ui::RowWriteResult::Written(rowid);
}

std::vector<CardClassChoice> CardClassChoices(db::Connection& conn) {
  std::vector<CardClassChoice> out;
  // Ordered by type_id, so the choices come in a stable order.
  auto st = conn.prepare("SELECT type_id, mtype FROM mtype ORDER BY type_id");
  while (st.step()) out.push_back({st.getInt(0), QString::fromStdString(st.text(1))});
  return out;
}

CardClassUse CardClassUses(db::Connection& conn, int64_t rowid) {
  CardClassUse use;
  // One query counts the three uses: cards by class name, and card_batch and tejia rows by
  // type_id.
  auto st = conn.prepare(
      R"(SELECT (SELECT count(*) FROM member WHERE mtype = m.mtype),
           (SELECT count(*) FROM card_batch WHERE type_id = m.type_id),
           (SELECT count(*) FROM tejia WHERE mtype_id = m.type_id), m.mtype
         FROM mtype m
         WHERE m.rowid = ?)");
  st.bind(1, rowid);
  // With no such row, every count keeps its default and the name stays empty.
  if (!st.step()) return use;
  use.cards = st.getInt(0);
  use.schemes = st.getInt(1);
  use.prices = st.getInt(2);
  use.name = QString::fromStdString(st.text(3));
  return use;
}

QString CardClassInUseText(const CardClassUse& use) {
  QStringList what;
  if (use.cards > 0) what << QStringLiteral("%1张会员卡").arg(use.cards);
  if (use.schemes > 0) what << QStringLiteral("%1个赠送方案").arg(use.schemes);
  if (use.prices > 0) what << QStringLiteral("%1条特价").arg(use.prices);
  // Lists only the uses with a count above zero, joined with 、; 3 cards and 1 price give two
  // parts.
  return QStringLiteral("卡级别“%1”正被%2使用，不能删除!").arg(use.name, what.join(QStringLiteral("、")));
}

ui::RowWriteResult DeleteCardClass(db::Connection& conn, int64_t rowid) {
  db::Transaction tx(conn);
  // Read inside the transaction, so a card issued meanwhile is counted.
  const CardClassUse use = CardClassUses(conn, rowid);
  // Refuses while anything still uses the class, naming each kind of use.
  if (use.inUse()) return ui::RowWriteResult::Refused(CardClassInUseText(use));
  if (!ui::DeleteRowById(conn, "mtype", rowid))
    return ui::RowWriteResult::Refused(QStringLiteral("该记录已不存在，请刷新后再试"));
  tx.commit();
  return ui::RowWriteResult::Written(rowid);
}

DiscountLevelBoxes ReadDiscountLevels(db::Connection& conn) {
  DiscountLevelBoxes out;
  // At most four rows, in insertion order, fill the boxes; boxes past the stored rows keep their
  // defaults.
  auto st = conn.prepare("SELECT jifen, discount_rate FROM discount ORDER BY rowid LIMIT 4");
  for (size_t i = 0; i < out.size() && st.step(); ++i) {
    out[i].points = QString::fromStdString(st.text(0));
    out[i].rate = QString::fromStdString(st.text(1));
  }
  return out;
}

std::optional<QString> CheckDiscountLevels(const DiscountLevelBoxes& levels) {
  std::optional<int64_t> before;
  // Boxes with empty points are skipped. Each filled box needs whole points of at least 0, a rate
  // of 0 to 100, and points strictly above the previous filled box: 100, empty, 300 passes; 300
  // then 200, or 200 then 200, is refused.
  for (const DiscountLevelText& l : levels) {
    if (l.points.trimmed().isEmpty()) continue;
    const std::optional<int64_t> points = WholeOf(l.points);
    const std::optional<int64_t> rate = WholeOf(l.rate);
    if (!points || *points < 0 || !rate || *rate < 0 || *rate > 100 || (before && *points <= *before))
      return QString::fromUtf8(kLevelsRefused);
    before = points;
  }
  return std::nullopt;
}

SaveResult SaveDiscountLevels(db::Connection& conn, const DiscountLevelBoxes& levels) {
  if (const auto bad = CheckDiscountLevels(levels)) return SaveResult::Refused(*bad);
  db::Transaction tx(conn);
  // Replaces every level: all rows are deleted, then each filled box is inserted in order. The
  // dereferences rely on the check above having passed for these same boxes.
  conn.exec("DELETE FROM discount");
  for (const DiscountLevelText& l : levels) {
    if (l.points.trimmed().isEmpty()) continue;
    conn.exec("INSERT INTO discount (jifen, discount_rate) VALUES (?, ?)", *WholeOf(l.points),
              *WholeOf(l.rate));
  }
  tx.commit();
  return SaveResult::Done();
}

std::optional<QString> CheckHolidayPeriod(const HolidayPeriod& period) {
  if (period.from.isValid() && period.to.isValid() && period.from > period.to)
    return QStringLiteral("节假日的开始日期不能晚于结束日期!");
  return std::nullopt;
}

db::Value DateColumnValue(const QDate& d) {
  // An unset (invalid) date is stored as NULL, any other as yyyy-MM-dd.
  if (!d.isValid()) return db::Null{};
  return d.toString(QLatin1String(kClassDateFormat)).toStdString();
}

QDate StoredDate(const std::string& text) {
  // Only the first ten characters are parsed, so a stored value with a time after the date still
  // reads; an unparsable value gives an invalid date.
  return QDate::fromString(QString::fromStdString(text.substr(0, 10)), QLatin1String(kClassDateFormat));
}

DoublePointsDays ReadDoublePointsDays(db::Connection& conn) {
  DoublePointsDays d;
  // Only the first setting row is read; with no row, every field keeps its default.
  auto st = conn.prepare(
      "SELECT holidaydouble, holidayfrom, holidayto, birthdouble FROM setting ORDER BY rowid LIMIT 1");
  if (!st.step()) return d;
  d.holidayDouble = db::FlagIsYes(st.text(0));
  d.holiday = {StoredDate(st.text(1)), StoredDate(st.text(2))};
  d.birthDouble = db::FlagIsYes(st.text(3));
  return d;
}

ColumnValues DoublePointsColumns(const DoublePointsDays& d) {
  // Flags are stored as the integers db::FlagValue gives.
  auto flag = [](bool on) { return db::Value(int64_t{db::FlagValue(on)}); };
  return {{"holidaydouble", flag(d.holidayDouble)},
          {"holidayfrom", DateColumnValue(d.holiday.from)},
          {"holidayto", DateColumnValue(d.holiday.to)},
          {"birthdouble", flag(d.birthDouble)}};
}

PointsSettings ReadPointsSettings(db::Connection& conn) {
  PointsSettings s;
  auto st = conn.prepare("SELECT discount_policy FROM setting ORDER BY rowid LIMIT 1");
  // With no setting row, the double-points fields are not read either.
  if (!st.step()) return s;
  s.discountPolicy = db::FlagIsYes(st.text(0));
  const DoublePointsDays d = ReadDoublePointsDays(conn);
  s.holidayDouble = d.holidayDouble;
  s.holiday = d.holiday;
  s.birthDouble = d.birthDouble;
  return s;
}

namespace {

ColumnValues PointsColumns(const PointsSettings& s) {
  ColumnValues c = DoublePointsColumns({s.holidayDouble, s.holiday, s.birthDouble});
  // discount_policy goes first, ahead of the double-points columns.
  c.emplace(c.begin(), "discount_policy", db::Value(int64_t{db::FlagValue(s.discountPolicy)}));
  return c;
}

SaveResult WritePointsSettings(db::Connection& conn, const PointsSettings* before, const PointsSettings& s) {
  const ColumnValues now = PointsColumns(s);
  // Without what the dialog read: the row as it is stored at this moment.
  const ColumnValues was = before ? PointsColumns(*before) : StoredColumns(conn, "setting", now);
  if (!ChangedColumns("setting", was, now).apply(conn))
    return SaveResult::Refused(QStringLiteral("设置记录不存在，无法保存!"));
  return SaveResult::Done();
}

}  // namespace

SaveResult SavePointsSettings(db::Connection& conn, const PointsSettings& s) {
  // The period is checked before any transaction starts, and the commit happens only when the
  // write succeeded.
  if (const auto bad = CheckHolidayPeriod(s.holiday)) return SaveResult::Refused(*bad);
  db::Transaction tx(conn);
  const SaveResult r = WritePointsSettings(conn, nullptr, s);
  if (r.ok) tx.commit();
  return r;
}

// Diffs against the values the dialog read rather than the row as stored now.
SaveResult SavePointsSettings(db::Connection& conn, const PointsSettings& before, const PointsSettings& s) {
  if (const auto bad = CheckHolidayPeriod(s.holiday)) return SaveResult::Refused(*bad);
  db::Transaction tx(conn);
  const SaveResult r = WritePointsSettings(conn, &before, s);
  if (r.ok) tx.commit();
  return r;
}

}  // namespace shop::bo
