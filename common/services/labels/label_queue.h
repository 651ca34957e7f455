#pragma once
// The label print queue (table barcode, one row per label): rows come from
// the goods list or are typed in the label window, and leave when printed,
// deleted or cleared.
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "common/core/db/row_source.h"

namespace shop::db {
class Connection;
}

namespace shop::bo {

// More labels than this for one row is a slip of the finger.
inline constexpr int64_t kMaxLabelsPerRow = 10000;

ui::RowSource LabelQueueList();

struct LabelRow {
  int64_t rowid = 0;
  QString code;  // goods_No, printed as the barcode
  QString name;  // goods_Name
  double price = 0;
};
std::vector<LabelRow> ReadLabelQueue(db::Connection& conn);

// The proposed number of labels of a goods row: its stock rounded to a
// whole number, halves to even (2.5 gives 2, 3.5 gives 4).
int64_t ProposedLabelCount(double amount);
// A typed count: a whole number from 0 to kMaxLabelsPerRow.
std::optional<int64_t> ReadLabelCount(const QString& text);

// Appends count rows for one item in one transaction; nothing for a count
// of 0 or less. Returns the rows added.
int64_t QueueLabels(db::Connection& conn, const QString& code, const QString& name, double price,
                    int64_t count);

// The goods list's "打印条码": one item proposes its number (at most
// kMaxLabelsPerRow) and asks
// (ask gets the proposal and answers the typed text, or nullopt for
// "取消", which queues nothing for it); several items ask nothing. A count
// that is no whole number, or too many, stops with the message; rows queued
// before stay.
struct GoodsLabelRequest {
  QString code, name;
  double price = 0;
  double amount = 0;
};
struct [[nodiscard]] QueueFromGoodsResult {
  bool ok = true;
  QString message;  // why it stopped
  int64_t queued = 0;
};
QueueFromGoodsResult QueueLabelsForGoods(db::Connection& conn, const std::vector<GoodsLabelRequest>& goods,
                                         const std::function<std::optional<QString>(int64_t proposed)>& ask);

// The window's manual entry: the code in upper case, the price box read as
// a number (0 when it is none), the count box a whole number. Empty code or
// a count of 0 adds nothing; a count that is no whole number or too many is
// refused with the message.
struct [[nodiscard]] ManualLabelResult {
  bool ok = false;
  QString message;
  int64_t queued = 0;
};
ManualLabelResult AddManualLabels(db::Connection& conn, const QString& code, const QString& name,
                                  const QString& priceText, const QString& countText);

[[nodiscard]] bool DeleteLabel(db::Connection& conn, int64_t rowid);
int ClearLabels(db::Connection& conn);
// After a print: exactly the rows that were printed.
int RemovePrintedLabels(db::Connection& conn, const std::vector<int64_t>& rowids);

}  // namespace shop::bo
