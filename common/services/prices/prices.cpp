/*
 * Checks and stores time-slot prices (goods_price), special prices per card class (tejia), the
 * promotion columns of the setting row, and the conversion of members' points into stored value.
 * Each save checks its input before opening a transaction. Inside the transaction it looks the
 * rows up again, then inserts or updates, and commits only on success, so an early return writes
 * nothing. Promotion saves compare the page's column values with a baseline and write only the
 * columns that changed. Conversion preview and conversion share the kAvailable expression, so both
 * count the same cards.
 */
#include "common/services/prices/prices.h"

#include <algorithm>
#include <cmath>

#include "common/core/db/connection.h"
#include "common/core/db/conventions.h"
#include "common/core/db/like.h"
#include "common/core/text/numbers.h"
#include "common/services/card_classes/card_classes.h"
#include "common/services/shared/row_changes.h"

namespace shop::bo {

namespace {

// Trims and parses a decimal, refusing negatives and anything above the amount Money gives for
// 1,000,000,000 yuan; " 12.5 " gives 12.5, "-1" gives none.
std::optional<double> PriceOf(const QString& text) {
  const auto d = ParseDecimal(text.trimmed().toStdString());
  if (!d || *d < 0 || *d > Money::FromYuan(1000000000).toDouble()) return std::nullopt;
  return d;
}

std::optional<int64_t> WholeOf(const QString& text) { return ParseWholeNumber(text.trimmed().toStdString()); }

// A failed result with price id 0; the box to focus is passed, and warning picks the warning box
// unless false is given.
SlotSaveResult SlotRefusal(const char* text, SlotBox box, bool warning = true) {
  return {false, QString::fromUtf8(text), warning, box, 0};
}

// Available points as the one rule has it: points used are whole.
constexpr const char* kAvailable = "(ifnull(addup, 0) - CAST(ifnull(exchange, 0) AS INTEGER))";

}  // namespace

// ---- time-slot prices ----

ui::RowSource TimeSlotList(const QString& text, bool fuzzy) {
  // The LEFT JOIN keeps a slot whose goods row is gone, with null goods columns, but only when no
  // filter is given, because the WHERE tests goods columns.
  QString sql = QStringLiteral(
      "SELECT p.p_id, p.goods_id, g.barcode, g.goods_no, g.name, p.price, p.price2, p.from_time, p.to_time "
      "FROM goods_price p LEFT JOIN goods g ON g.goods_id = p.goods_id");
  std::vector<db::Value> params;
  const QString t = text.trimmed();
  if (!t.isEmpty()) {
    if (fuzzy) {
      sql += QStringLiteral(
          " WHERE g.barcode LIKE ? ESCAPE '\\' OR g.goods_no LIKE ? ESCAPE '\\' "
          "OR g.name LIKE ? ESCAPE '\\'");
      // The same contains-pattern is bound to each of the three placeholders, one per column.
      params.assign(3, db::LikeContains(t));
    } else {
      sql += QStringLiteral(" WHERE g.barcode = ? OR g.goods_no = ? OR g.name = ?");
      // The exact form matches the whole trimmed text against barcode, number or name.
      params.assign(3, t.toStdString());
    }
  }
  sql += QStringLiteral(" ORDER BY p.p_id");
  return ui::RowSource::Query(sql, std::move(params));
}

// Example: other slots 8–12 and 14–18 make the span 8–18. A new 12–14 is refused even though it
// fits the gap. 18–20 is refused because 18 >= 18. 6–8 passes because 8 < 8 is false, and 19–21
// passes.
bool SlotRefused(const std::vector<HourSlot>& otherSlots, int start, int end) {
  // With no other slots any span is accepted.
  if (otherSlots.empty()) return false;
  int earliest = otherSlots.front().from;
  int latest = otherSlots.front().to;
  for (const HourSlot& s : otherSlots) {
    earliest = std::min(earliest, s.from);
    latest = std::max(latest, s.to);
  }
  return earliest < end && latest >= start;
}

// Takes the text before the first colon, so "08:00:00" gives 8 and "9:00:00" gives 9; hours from 0
// to 24 are accepted here.
std::optional<int> StoredHour(const QString& text) {
  const QString hour = text.trimmed().section(u':', 0, 0);
  const auto h = ParseWholeNumber(hour.toStdString());
  if (!h || *h < 0 || *h > 24) return std::nullopt;
  return static_cast<int>(*h);
}

// Pads to two digits: 9 gives "09:00:00".
QString SlotTimeText(int hour) { return QStringLiteral("%1:00:00").arg(hour, 2, 10, QLatin1Char('0')); }

// Checks run in this order: goods, price, member price, hours within 0..23, start before end. For
// example 12 to 12 is refused. A missing goods item is shown as an information box, not a warning.
SlotSaveResult SaveTimeSlot(db::Connection& conn, const TimeSlotInput& in) {
  constexpr const char* kNoGoods = "未找到此商品,请重新输入!";
  if (!in.goodsId) return SlotRefusal(kNoGoods, SlotBox::Goods, false);
  const auto price = PriceOf(in.price);
  if (!price) return SlotRefusal("单价格式不正确,请重新输入!", SlotBox::Price);
  const auto price2 = PriceOf(in.price2);
  if (!price2) return SlotRefusal("会员价格式不正确,请重新输入!", SlotBox::Price2);
  if (in.startHour < 0 || in.startHour > 23 || in.endHour < 0 || in.endHour > 23)
    return SlotRefusal("整点时间须在0到23之间!", SlotBox::StartHour);
  if (in.startHour >= in.endHour) return SlotRefusal("开始时间不能大于等于截至时间!", SlotBox::StartHour);

  // The goods and overlap checks run inside the transaction that writes, and every refusal below
  // returns before commit.
  db::Transaction tx(conn);
  // The item is looked up again because it may have been deleted after the dialog found it.
  if (!GoodsById(conn, *in.goodsId)) return SlotRefusal(kNoGoods, SlotBox::Goods, false);
  std::vector<HourSlot> others;
  // Excluding the slot's own p_id keeps an edited slot from clashing with its stored hours; a new
  // slot binds 0.
  auto st = conn.prepare("SELECT from_time, to_time FROM goods_price WHERE goods_id = ? AND p_id <> ?");
  st.bindAll(*in.goodsId, in.priceId.value_or(0));
  while (st.step()) {
    const auto from = StoredHour(QString::fromStdString(st.text(0)));
    const auto to = StoredHour(QString::fromStdString(st.text(1)));
    // A row whose bound cannot be read is left out of the span.
    if (from && to) others.push_back({*from, *to});
  }
  if (SlotRefused(others, in.startHour, in.endHour))
    return SlotRefusal("时间段重复!请检查!", SlotBox::StartHour);
  const std::string from = SlotTimeText(in.startHour).toStdString();
  const std::string to = SlotTimeText(in.endHour).toStdString();
  int64_t id = 0;
  if (in.priceId) {
    // Anything but one updated row means the slot was deleted meanwhile, so the refusal points at
    // no box.
    if (conn.exec("UPDATE goods_price SET goods_id = ?, price = ?, price2 = ?, from_time = ?, to_time = ? "
                  "WHERE p_id = ?",
                  *in.goodsId, *price, *price2, from, to, *in.priceId) != 1)
      return SlotRefusal("该记录已不存在，请刷新后再试", SlotBox::None);
    id = *in.priceId;
  } else {
    conn.exec("INSERT INTO goods_price (goods_id, price, price2, from_time, to_time) VALUES (?, ?, ?, ?, ?)",
              *in.goodsId, *price, *price2, from, to);
    // The new id is returned so the caller can tell which row it saved.
    id = conn.lastInsertRowid();
  }
  tx.commit();
  return {true, QStringLiteral("保存成功!"), false, SlotBox::None, id};
}

// True only when exactly one row was deleted, so an id that is already gone gives false.
bool DeleteTimeSlot(db::Connection& conn, int64_t priceId) {
  db::Transaction tx(conn);
  const bool gone = conn.exec("DELETE FROM goods_price WHERE p_id = ?", priceId) == 1;
  tx.commit();
  return gone;
}

// ---- special prices ----

ui::RowSource SpecialPriceList() {
  // The bound text names class 0 rows; other rows take the name from mtype.
  return ui::RowSource::Query(
      QStringLiteral(
          R"(SELECT t.tid, g.barcode, g.name, CASE WHEN t.mtype_id = 0 THEN ? ELSE m.mtype END AS mtype,
               t.tprice
             FROM tejia t
             LEFT JOIN goods g ON g.goods_id = t.goods_id
             LEFT JOIN mtype m ON m.type_id = t.mtype_id
             ORDER BY t.tid)"),
      {std::string(kNoCardClass)});
}

std::vector<std::pair<QString, int64_t>> SpecialPriceClasses(db::Connection& conn) {
  // Id 0 stands for "非会员" and goes first, then the card classes as CardClassChoices returns them.
  std::vector<std::pair<QString, int64_t>> out{{QString::fromUtf8(kNoCardClass), 0}};
  for (const CardClassChoice& c : CardClassChoices(conn)) out.emplace_back(c.name, c.typeId);
  return out;
}

std::optional<FoundGoods> FindSpecialPriceGoods(db::Connection& conn, const QString& text) {
  return FindGoods(conn, text, GoodsMatch::NameThenBarcode);
}

// Input is checked first, then the goods text is resolved again inside the transaction so the
// stored goods_id matches what exists at the insert.
SaveResult AddSpecialPrice(db::Connection& conn, const SpecialPriceInput& in) {
  if (in.goodsText.trimmed().isEmpty()) return SaveResult::Refused(QStringLiteral("商品名称不能为空!"));
  if (!in.classId) return SaveResult::Refused(QStringLiteral("会员类别不能为空!"));
  const auto price = PriceOf(in.price);
  if (!price) return SaveResult::Refused(QStringLiteral("特价格式不正确,请重新输入!"));
  db::Transaction tx(conn);
  const auto goods = FindSpecialPriceGoods(conn, in.goodsText);
  if (!goods) return SaveResult::Refused(QStringLiteral("未找到此商品!"));
  // Class 0 has no mtype row, so its existence check is skipped.
  if (*in.classId != 0 && !conn.scalar("SELECT 1 FROM mtype WHERE type_id = ?", *in.classId))
    return SaveResult::Refused(QStringLiteral("所选会员类别已不存在，请重新选择!"));
  // Only one special price is allowed for each goods and class pair; a second is refused rather
  // than replaced.
  if (conn.scalar("SELECT 1 FROM tejia WHERE goods_id = ? AND mtype_id = ?", goods->goodsId, *in.classId))
    return SaveResult::Refused(QStringLiteral("该商品已有此会员类别的特价!"));
  conn.exec("INSERT INTO tejia (goods_id, mtype_id, tprice) VALUES (?, ?, ?)", goods->goodsId, *in.classId,
            *price);
  const int64_t tid = conn.lastInsertRowid();
  tx.commit();
  return SaveResult::Done(tid);
}

bool DeleteSpecialPrice(db::Connection& conn, int64_t tid) {
  db::Transaction tx(conn);
  const bool gone = conn.exec("DELETE FROM tejia WHERE tid = ?", tid) == 1;
  tx.commit();
  return gone;
}

// ---- promotions ----

PromotionSettings ReadPromotions(db::Connection& conn) {
  // With no setting row the defaults are returned and the double-points days are not read either.
  PromotionSettings s;
  auto st = conn.prepare(
      "SELECT jf2recharge, jf, manjian, man, jian, manjianex, alldiscount, allzhekou, alldiscountex, disdis "
      "FROM setting ORDER BY rowid LIMIT 1");
  if (!st.step()) return s;
  auto flag = [&](int c) { return db::FlagIsYes(st.text(c)); };
  s.pointsToCash = flag(0);
  s.pointsPerYuan = QString::fromStdString(st.text(1));
  s.threshold = flag(2);
  s.thresholdAmount = ParseMoneyValue(st.text(3));
  s.reduction = ParseMoneyValue(st.text(4));
  s.thresholdSkipsSpecial = flag(5);
  s.allDiscount = flag(6);
  s.allDiscountRate = QString::fromStdString(st.text(7));
  s.allDiscountSkipsSpecial = flag(8);
  s.discountOnDiscount = flag(9);
  // The double-points fields come from their own reader, not from this statement.
  const DoublePointsDays d = ReadDoublePointsDays(conn);
  s.holidayDouble = d.holidayDouble;
  s.holiday = d.holiday;
  s.birthDouble = d.birthDouble;
  return s;
}

// The threshold and discount values are checked only when their switch is on. For example, spend
// 100 with a reduction of 20 passes, a reduction of 120 is refused, and spend 0 is refused.
std::optional<QString> CheckPromotions(const PromotionSettings& s) {
  if (const auto bad = CheckHolidayPeriod(s.holiday)) return bad;
  if (const auto bad = CheckPointsPerYuan(s.pointsPerYuan)) return bad;
  if (s.threshold) {
    if (s.thresholdAmount <= Money()) return QStringLiteral("“消费满”的金额须大于0!");
    if (s.reduction < Money() || s.reduction > s.thresholdAmount)
      return QStringLiteral("“减”的金额须在0到“消费满”的金额之间!");
  }
  if (s.allDiscount) {
    const auto rate = WholeOf(s.allDiscountRate);
    // 90 passes; 0, 101 and "9.5" are refused.
    if (!rate || *rate < 1 || *rate > 100) return QStringLiteral("全场折扣须为1到100的整数!");
  }
  return std::nullopt;
}

namespace {

// The page's columns as it would store them, in the page's order.
ColumnValues PromotionColumns(const PromotionSettings& s) {
  // An empty or non-whole points box is stored as NULL.
  const auto jf = WholeOf(s.pointsPerYuan);
  const auto rate = WholeOf(s.allDiscountRate);
  const db::Value jfValue = jf ? db::Value(*jf) : db::Value(db::Null{});
  // With the discount off an unusable rate is not kept: the till would read it.
  const db::Value rateValue = rate && *rate >= 1 && *rate <= 100 ? db::Value(*rate) : db::Value(db::Null{});
  auto flag = [](bool on) { return db::Value(int64_t{db::FlagValue(on)}); };
  // The double-points columns come first, and the page's own columns are appended after them.
  ColumnValues c = DoublePointsColumns({s.holidayDouble, s.holiday, s.birthDouble});
  c.insert(c.end(), {{"jf2recharge", flag(s.pointsToCash)},
                     {"jf", jfValue},
                     {"manjian", flag(s.threshold)},
                     {"man", db::Value(s.thresholdAmount.toDouble())},
                     {"jian", db::Value(s.reduction.toDouble())},
                     {"manjianex", flag(s.thresholdSkipsSpecial)},
                     {"alldiscount", flag(s.allDiscount)},
                     {"allzhekou", rateValue},
                     {"alldiscountex", flag(s.allDiscountSkipsSpecial)},
                     {"disdis", flag(s.discountOnDiscount)}});
  return c;
}

// Only columns whose value differs between was and now are written. If apply reports failure the
// setting row is missing. When stored is given it is re-read inside the same transaction, after
// the write.
SaveResult WritePromotions(db::Connection& conn, const PromotionSettings* before, const PromotionSettings& s,
                           PromotionSettings* stored) {
  const ColumnValues now = PromotionColumns(s);
  // Without what the page read: the row as it is stored at this moment.
  const ColumnValues was = before ? PromotionColumns(*before) : StoredColumns(conn, "setting", now);
  if (!ChangedColumns("setting", was, now).apply(conn))
    return SaveResult::Refused(QStringLiteral("设置记录不存在，无法保存!"));
  if (stored) *stored = ReadPromotions(conn);
  return SaveResult::Done();
}

}  // namespace

SaveResult SavePromotions(db::Connection& conn, const PromotionSettings& s) {
  // The check runs before the transaction is opened, and the commit happens only when the write
  // succeeded.
  if (const auto bad = CheckPromotions(s)) return SaveResult::Refused(*bad);
  db::Transaction tx(conn);
  const SaveResult r = WritePromotions(conn, nullptr, s, nullptr);
  if (r.ok) tx.commit();
  return r;
}

SaveResult SavePromotions(db::Connection& conn, const PromotionSettings& before, const PromotionSettings& s,
                          PromotionSettings* stored) {
  if (const auto bad = CheckPromotions(s)) return SaveResult::Refused(*bad);
  db::Transaction tx(conn);
  const SaveResult r = WritePromotions(conn, &before, s, stored);
  if (r.ok) tx.commit();
  return r;
}

// Empty passes, and so does "0". "100.5" and "-3" are refused with the same message.
std::optional<QString> CheckPointsPerYuan(const QString& text) {
  if (text.trimmed().isEmpty()) return std::nullopt;
  const auto jf = WholeOf(text);
  if (!jf || *jf < 0) return QStringLiteral("兑换所需的积分须为整数!");
  return std::nullopt;
}

// "" and "0" pass the box rule but are refused here, because n must be at least 1; "50" gives 50.
PointsPerYuan ConversionPoints(const QString& text) {
  if (auto bad = CheckPointsPerYuan(text)) return {std::nullopt, std::move(*bad)};
  const std::optional<int64_t> n = WholeOf(text);
  // Empty or 0 may be saved (no conversion offered), but nothing converts at it.
  if (!n || *n < 1) return {std::nullopt, QStringLiteral("兑换1元所需的积分须为大于0的整数，请重新填写")};
  return {n, {}};
}

// Counts the members with at least n available points and sums each one's whole yuan. With n 100,
// a card at 250 points adds 2 yuan and a card at 99 points is not counted.
ConversionPreview PreviewConversion(db::Connection& conn, int64_t n) {
  ConversionPreview p;
  // An n below 1 returns zeros without running the query, so there is never a division by zero.
  if (n < 1) return p;
  auto st = conn.prepare(std::string("SELECT count(*), ifnull(sum(CAST(") + kAvailable +
                         " / ? AS INTEGER)), 0) FROM member WHERE " + kAvailable + " >= ?");
  // n is bound twice: once as the divisor, once as the threshold.
  st.bindAll(n, n);
  if (st.step()) {
    p.cards = static_cast<int>(st.getInt(0));
    p.yuan = st.getInt(1);
  }
  return p;
}

QString ConversionQuestion(const ConversionPreview& p, int64_t n) {
  return QStringLiteral("将按每%1个积分兑换1元，把%2张会员卡的积分转为储值，共增加储值￥%3。确定转换吗?")
      .arg(n)
      .arg(p.cards)
      .arg(QString::fromStdString(Money::FromYuan(p.yuan).text2()));
}

QString ConversionDoneText(int cards, int64_t n) {
  if (cards < 1) return QStringLiteral("没有会员卡的可用积分达到%1，未兑换").arg(n);
  return QStringLiteral("积分已兑换成会员卡余额，共兑换%1张会员卡").arg(cards);
}

// Both SET expressions compute K from the row's values before the update. With n 100 and 250
// available points, K is 2, so exchange grows by 200 and balance by 2, leaving 50 points. The four
// binds are the divisor, the multiplier, the divisor again and the threshold.
int ConvertPointsToStoredValue(db::Connection& conn, int64_t n) {
  if (n < 1) return 0;
  const std::string k = std::string("CAST(") + kAvailable + " / ? AS INTEGER)";
  db::Transaction tx(conn);
  const int changed =
      conn.exec("UPDATE member SET exchange = ifnull(exchange, 0) + " + k +
                    " * ?, balance = round(ifnull(balance, 0) + " + k + ", 4) WHERE " + kAvailable + " >= ?",
                n, n, n, n);
  tx.commit();
  return changed;
}

}  // namespace shop::bo
