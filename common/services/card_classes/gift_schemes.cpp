/*
 * Reads and writes gift schemes: row sources for the scheme grid and for one scheme's gifts, the
 * lookups a new scheme needs while it is built, and the save and delete, each in one transaction.
 * Gift rows (card_gift) and cards (member) point at a scheme by its name, mbatch, not by its id.
 * SaveScheme therefore checks the name again inside its transaction, and DeleteScheme counts cards
 * again before it removes the scheme row and its gift rows together. SchemeGivingGoods and
 * GiftGoodsRefusal serve the goods catalog, which will not delete an item that some scheme gives.
 */
#include "common/services/card_classes/gift_schemes.h"

#include <set>

#include "common/core/db/connection.h"
#include "common/core/text/numbers.h"

namespace shop::bo {

namespace {
// The text form of the createdate and enddate columns written by SaveScheme.
constexpr const char* kGiftDateFormat = "yyyy-MM-dd";
}

ui::RowSource SchemeList() {
  // The LEFT JOIN keeps a scheme whose type_id matches no mtype row, including 0 for no class, and
  // its class column then reads NULL. Rows are listed in id order.
  return ui::RowSource::Query(
      QStringLiteral("SELECT b.id, b.mbatch, m.mtype, b.createdate, b.remark, b.enddate FROM card_batch b "
                     "LEFT JOIN mtype m ON m.type_id = b.type_id ORDER BY b.id"));
}

ui::RowSource SchemeGifts(const QString& mbatch) {
  // Gifts are matched by the scheme's name. A gift whose goods row is gone is still listed, with
  // an empty name and barcode from the LEFT JOIN.
  return ui::RowSource::Query(
      QStringLiteral("SELECT g.name, g.barcode, c.amount FROM card_gift c "
                     "LEFT JOIN goods g ON g.goods_id = c.goods_id WHERE c.mbatch = ? "
                     "ORDER BY c.id"),
      {mbatch.toStdString()});
}

bool SchemeNameTaken(db::Connection& conn, const QString& name) {
  const std::string n = name.trimmed().toStdString();
  // A name that is blank after trimming never counts as taken. SaveScheme refuses blank names
  // itself before it asks.
  if (n.empty()) return false;
  return conn.scalar("SELECT 1 FROM card_batch WHERE mbatch = ? LIMIT 1", n).has_value();
}

std::optional<FoundGoods> FindGiftGoods(db::Connection& conn, const QString& text) {
  return FindGoods(conn, text, GoodsMatch::BarcodeThenName);
}

std::optional<int64_t> GiftQuantity(const QString& text) {
  // " 12 " trims and parses to 12. Zero, negatives and text that ParseWholeNumber rejects all give
  // none.
  const auto q = ParseWholeNumber(text.trimmed().toStdString());
  if (!q || *q < 1) return std::nullopt;
  return q;
}

std::optional<QString> SchemeGivingGoods(db::Connection& conn, int64_t goodsId) {
  // Only the earliest card_gift row by rowid is read, so when several schemes give the item, only
  // one is named.
  auto st = conn.prepare("SELECT mbatch FROM card_gift WHERE goods_id = ? ORDER BY rowid LIMIT 1");
  st.bind(1, goodsId);
  if (!st.step()) return std::nullopt;
  return QString::fromStdString(st.text(0));
}

QString GiftGoodsRefusal(const QString& scheme) {
  return QStringLiteral("该商品是赠送方案“%1”的赠品，请先修改赠送方案").arg(scheme);
}

int64_t SchemeUseCount(db::Connection& conn, const QString& mbatch) {
  const auto n = conn.scalar("SELECT count(*) FROM member WHERE mbatch = ?", mbatch.toStdString());
  return n ? std::get<int64_t>(*n) : 0;
}

SaveResult SaveScheme(db::Connection& conn, const NewScheme& scheme, const QDate& today) {
  const QString name = scheme.name.trimmed();
  // The input checks run before the transaction opens, in this order: blank name, length, no
  // gifts, then each line's amount and duplicate goods. Length is counted in QString units, so
  // each Chinese character counts as 1.
  if (name.isEmpty()) return SaveResult::Refused(QStringLiteral("请输入方案名称!"));
  if (name.size() > kSchemeNameLength)
    return SaveResult::Refused(QStringLiteral("方案名称不能超过%1个字!").arg(kSchemeNameLength));
  if (scheme.gifts.empty()) return SaveResult::Refused(QStringLiteral("请增加赠品!"));
  std::set<int64_t> seen;
  for (const GiftLine& g : scheme.gifts) {
    if (g.amount < 1) return SaveResult::Refused(QStringLiteral("赠送数量须为大于0的整数!"));
    // seen holds the goods ids met so far. For lines (goods 5, amount 2) and (goods 5, amount 1),
    // the second insert finds 5 already there, so the save is refused.
    if (!seen.insert(g.goodsId).second) return SaveResult::Refused(QStringLiteral("商品或者服务重复!"));
  }

  // Every return from here to the commit leaves without tx.commit().
  db::Transaction tx(conn);
  // Checked again inside the transaction, so a scheme of that name saved by another window since
  // the box was checked is still caught.
  if (SchemeNameTaken(conn, name)) return SaveResult::Refused(QString::fromUtf8(kSchemeNameTaken));
  // A typeId of 0 means no class. It skips this check and is stored as 0.
  if (scheme.typeId != 0 && !conn.scalar("SELECT 1 FROM mtype WHERE type_id = ?", scheme.typeId))
    return SaveResult::Refused(QStringLiteral("所选卡类别已不存在，请重新选择!"));
  for (const GiftLine& g : scheme.gifts)
    if (!GoodsById(conn, g.goodsId))
      return SaveResult::Refused(QStringLiteral("所选赠品已不存在，请重新增加!"));
  // createdate is always today. An invalid endDate, meaning none was chosen, is stored as NULL.
  conn.exec("INSERT INTO card_batch (type_id, mbatch, createdate, remark, enddate) VALUES (?, ?, ?, ?, ?)",
            scheme.typeId, name.toStdString(), today.toString(QLatin1String(kGiftDateFormat)).toStdString(),
            scheme.remark.toStdString(),
            scheme.endDate.isValid()
                ? db::Value(scheme.endDate.toString(QLatin1String(kGiftDateFormat)).toStdString())
                : db::Value(db::Null{}));
  // This is read right after the card_batch insert; the gift inserts below would change
  // lastInsertRowid.
  const int64_t id = conn.lastInsertRowid();
  for (const GiftLine& g : scheme.gifts)
    conn.exec("INSERT INTO card_gift (mbatch, goods_id, amount) VALUES (?, ?, ?)", name.toStdString(),
              g.goodsId, static_cast<double>(g.amount));
  tx.commit();
  return SaveResult::Done(id);
}

SaveResult DeleteScheme(db::Connection& conn, int64_t id) {
  db::Transaction tx(conn);
  const auto name = conn.scalar("SELECT mbatch FROM card_batch WHERE id = ?", id);
  if (!name) return SaveResult::Refused(QStringLiteral("该方案已不存在，请刷新后再试"));
  // ValueText turns the scalar into text whatever type it was stored as.
  const QString mbatch = QString::fromStdString(db::ValueText(*name));
  // The till may have issued a card with it since the question was asked.
  if (SchemeUseCount(conn, mbatch) > 0) return SaveResult::Refused(QString::fromUtf8(kSchemeInUse));
  conn.exec("DELETE FROM card_batch WHERE id = ?", id);
  // Gifts are deleted by the scheme's name, because card_gift stores the name rather than the id.
  conn.exec("DELETE FROM card_gift WHERE mbatch = ?", mbatch.toStdString());
  tx.commit();
  return SaveResult::Done(id);
}

}  // namespace shop::bo
