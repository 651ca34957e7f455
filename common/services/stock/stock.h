#pragma once
// Stock-in (a new goods item with its opening stock, or a restock of a known
// one with its cost averaged) and stock movements (table goodschange: stock
// taken out with a reason). Each save is one transaction that reads the
// stored stock and cost itself, so a change saved meanwhile is kept.
#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/core/db/row_source.h"
#include "common/core/text/money.h"
#include "common/services/goods/goods_catalog.h"

namespace shop::db {
class Connection;
}

namespace shop::bo {

// One stock-in or movement moves at most this many units either way: the
// bound of one till line (a typed 99,999,999,999 is a slip, not a delivery).
inline constexpr double kMaxEntryQuantity = 99999;
bool WithinEntryBound(double quantity);
// "入库数量每次不能超过99999，请返回修改".
QString EntryBoundRefusal(const QString& label);

// ---- stock-in ----

// The cost a restock stores: with the average, (old cost x old stock + cost x
// quantity) / (old stock + quantity), the old stock counting 0 when negative,
// in ten-thousandths rounded half to even; the typed cost when the average
// is off or old stock plus quantity is 0 or less.
Money AverageCost(Money oldCost, double oldAmount, Money cost, double quantity, bool average);

// What the barcode box of the stock-in dialog found.
struct StockInLookup {
  enum class Kind { New, Service, Goods } kind = Kind::New;
  std::optional<GoodsRecord> row{};
};
StockInLookup LookUpStockInCode(db::Connection& conn, const QString& barcode);

struct StockInInput {
  QString barcode{};
  QString className{};
  QString rateText{};
  QString name{};
  QString goodsNo{};
  QString guige{};
  QString priceText{};
  QString price2Text{};
  QString quantityText{};
  QString remark{};
  // The cost box as typed. A user without full rights who leaves it empty
  // or 0 keeps the stored cost.
  QString costText{};
  bool average = false;  // "平均进价"; only for users with full rights
  CommissionControls commission{};
  bool ifdis = false;
  // The restock state of the dialog: the row the code belongs to.
  std::optional<int64_t> existingId{};
};

struct [[nodiscard]] StockInResult {
  bool ok = false;
  QString message;  // success: the closing message; refused: why ("" = just focus the box)
  QString field;    // the box to go back to
  int64_t goodsId = 0;
  Money storedCost;
  double storedAmount = 0;
};

// Enters or restocks one item. Restocking adds to the stored stock
// (amount = ifnull(amount,0) + quantity), makes a hidden item visible again
// and averages the cost as asked; a new item starts with the quantity.
StockInResult SaveStockIn(db::Connection& conn, const StockInInput& in, bool fullAdmin, const QDate& today);

// ---- movements ----

inline const QStringList kMovementReasons = {QStringLiteral("损坏"), QStringLiteral("退货"),
                                             QStringLiteral("自用"), QStringLiteral("赠送"),
                                             QStringLiteral("其他")};

// Every movement, oldest first.
ui::RowSource MovementList();

// A visible goods item the movement dialog can choose.
struct GoodsPick {
  int64_t goodsId = 0;
  QString barcode{};
  QString name{};
  QString guige{};
  double price = 0;
};
std::vector<GoodsPick> FindMovementGoods(db::Connection& conn, const QString& barcode);

struct MovementInput {
  std::optional<GoodsPick> goods;  // the item chosen by the look-up
  QString barcode;                 // as typed
  QString quantityText{};
  QString reason{};
  QDate date;
  QString remark{};
};

struct [[nodiscard]] MovementResult {
  bool ok = false;
  QString message{};
  QString field{};
  int64_t changeId = 0;
};

// Lowers the item's stock by the quantity (a negative one raises it) and
// adds the movement row, together or not at all.
MovementResult SaveMovement(db::Connection& conn, const MovementInput& in);
// Removes one movement; the stock stays as it is.
[[nodiscard]] bool DeleteMovement(db::Connection& conn, int64_t rowid);

}  // namespace shop::bo
