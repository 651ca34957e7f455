/*
 * Keeps the label print queue in table barcode, one row per label, read back in rowid order. Label
 * counts come either from a goods row's stock, rounded, or from typed text, and both are capped at
 * kMaxLabelsPerRow. QueueLabels does every insert for the goods list and for manual entry. Every
 * write (insert, delete, clear) runs in its own transaction.
 */
#include "common/services/labels/label_queue.h"

#include <algorithm>
#include <cmath>

#include "common/core/db/connection.h"
#include "common/core/text/numbers.h"

namespace shop::bo {

namespace {
const QString kCountMessage = QStringLiteral("数量输入不正确，请返回");
}

ui::RowSource LabelQueueList() { return ui::RowSource::Table("barcode", {}, {}, "rowid"); }

std::vector<LabelRow> ReadLabelQueue(db::Connection& conn) {
  std::vector<LabelRow> out;
  db::Statement st = conn.prepare("SELECT rowid, goods_No, goods_Name, price FROM barcode ORDER BY rowid");
  while (st.step())
    out.push_back({st.getInt(0), QString::fromStdString(st.text(1)), QString::fromStdString(st.text(2)),
                   st.isNull(3) ? 0.0 : st.getDouble(3)});
  return out;
}

int64_t ProposedLabelCount(double amount) {
  // NaN or infinity proposes no labels. Other values are clamped to ±1e15 so the cast cannot
  // overflow: 1e20 gives 1e15. nearbyint rounds in the current rounding mode, which by default
  // sends 2.5 to 2.
  if (!std::isfinite(amount)) return 0;
  return static_cast<int64_t>(std::nearbyint(std::clamp(amount, -1e15, 1e15)));
}

std::optional<int64_t> ReadLabelCount(const QString& text) {
  const std::optional<int64_t> n = ParseWholeNumber(text.toStdString());
  // ParseWholeNumber decides what counts as a number; the cap then applies, so "10000" passes and
  // "10001" gives nullopt.
  if (!n || *n > kMaxLabelsPerRow) return std::nullopt;
  return n;
}

int64_t QueueLabels(db::Connection& conn, const QString& code, const QString& name, double price,
                    int64_t count) {
  // Returns before any transaction opens, so nothing is written.
  if (count <= 0) return 0;
  db::Transaction t(conn);
  db::Statement st = conn.prepare("INSERT INTO barcode (goods_No, goods_Name, price) VALUES (?, ?, ?)");
  const std::string c = code.toStdString(), n = name.toStdString();
  // One prepared statement is reset and rebound for each label, and the rows are committed once,
  // after the last insert.
  for (int64_t i = 0; i < count; ++i) {
    st.reset();
    st.bind(1, c).bind(2, n).bind(3, price);
    st.exec();
  }
  t.commit();
  return count;
}

QueueFromGoodsResult QueueLabelsForGoods(db::Connection& conn, const std::vector<GoodsLabelRequest>& goods,
                                         const std::function<std::optional<QString>(int64_t proposed)>& ask) {
  QueueFromGoodsResult out;
  for (const GoodsLabelRequest& g : goods) {
    int64_t count = ProposedLabelCount(g.amount);
    // Only a single item with an ask callback is asked. With several items, the proposal stands
    // unless it exceeds the cap.
    if (goods.size() == 1 && ask) {
      // Never more than may be typed back.
      const std::optional<QString> answer = ask(std::min(count, kMaxLabelsPerRow));
      // Cancel skips just this item.
      if (!answer) continue;
      const std::optional<int64_t> typed = ReadLabelCount(*answer);
      // Stopping here keeps rows already queued, and queued reports how many.
      if (!typed) return {false, kCountMessage, out.queued};
      count = *typed;
    } else if (count > kMaxLabelsPerRow) {
      return {false, kCountMessage, out.queued};
    }
    out.queued += QueueLabels(conn, g.code, g.name, g.price, count);
  }
  return out;
}

ManualLabelResult AddManualLabels(db::Connection& conn, const QString& code, const QString& name,
                                  const QString& priceText, const QString& countText) {
  const QString c = code.trimmed().toUpper();
  // An empty code succeeds with nothing queued before the count box is read, so a bad count goes
  // unreported.
  if (c.isEmpty()) return {true, {}, 0};
  const std::optional<int64_t> count = ReadLabelCount(countText);
  if (!count) return {false, kCountMessage, 0};
  // A price box holding no number reads 0 instead of being refused.
  const double price = ParseDecimal(priceText.trimmed().toStdString()).value_or(0);
  return {true, {}, QueueLabels(conn, c, name.trimmed(), price, *count)};
}

bool DeleteLabel(db::Connection& conn, int64_t rowid) {
  db::Transaction t(conn);
  const int n = conn.exec("DELETE FROM barcode WHERE rowid = ?", rowid);
  t.commit();
  // True only when exactly one row was removed.
  return n == 1;
}

int ClearLabels(db::Connection& conn) {
  db::Transaction t(conn);
  const int n = conn.exec("DELETE FROM barcode");
  t.commit();
  return n;
}

int RemovePrintedLabels(db::Connection& conn, const std::vector<int64_t>& rowids) {
  db::Transaction t(conn);
  db::Statement st = conn.prepare("DELETE FROM barcode WHERE rowid = ?");
  int n = 0;
  for (int64_t id : rowids) {
    st.reset();
    st.bind(1, id);
    // Rowids already gone add 0, so the total can be less than rowids.size().
    n += st.exec();
  }
  t.commit();
  return n;
}

}  // namespace shop::bo
