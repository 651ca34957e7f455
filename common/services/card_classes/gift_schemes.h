#pragma once
// Gift schemes (card_batch with their card_gift rows): the list, the goods a
// new scheme may give, and the one save and delete. A scheme is attached to
// cards by name, so its name is unique and never longer than the column.
#include <QDate>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/core/db/row_source.h"
#include "common/services/goods/goods_pick.h"
#include "common/services/shared/save_result.h"

namespace shop::db {
class Connection;
}

namespace shop::bo {

inline constexpr int kSchemeNameLength = 10;  // card_batch.mbatch varchar(10)
inline constexpr const char* kSchemeNameTaken = "批次号重复!";
inline constexpr const char* kSchemeInUse = "已有会员卡使用此批次!不能删除!";

// The upper grid: every scheme with its class name (empty when the class is gone).
ui::RowSource SchemeList();  // also gives "id"

// The lower grid: the gifts of one scheme with their goods.
ui::RowSource SchemeGifts(const QString& mbatch);

// True when a scheme of that (trimmed) name exists.
bool SchemeNameTaken(db::Connection& conn, const QString& name);
// The goods box of a new scheme: barcode first, then name.
std::optional<FoundGoods> FindGiftGoods(db::Connection& conn, const QString& text);

// A quantity box: a whole number above 0, else none.
std::optional<int64_t> GiftQuantity(const QString& text);

struct GiftLine {
  int64_t goodsId = 0;
  QString name;
  QString barcode;
  int64_t amount = 0;
};

struct NewScheme {
  QString name;
  int64_t typeId = 0;  // 0: no class chosen
  QDate endDate;
  QString remark;
  std::vector<GiftLine> gifts;
};

// The first scheme (in table order) that gives this goods item or service.
std::optional<QString> SchemeGivingGoods(db::Connection& conn, int64_t goodsId);
// "该商品是赠送方案“…”的赠品，请先修改赠送方案".
QString GiftGoodsRefusal(const QString& scheme);

// Cards that carry the scheme's name.
int64_t SchemeUseCount(db::Connection& conn, const QString& mbatch);

// Inserts the scheme (created today) and its gifts in one transaction, with
// the name checked again inside it. Refuses an empty, too long or taken
// name, no gifts, a quantity below 1, one goods item twice, goods that are
// gone or built in, and a class that is gone. Returns the scheme's id.
SaveResult SaveScheme(db::Connection& conn, const NewScheme& scheme, const QDate& today);
// Deletes the scheme and its gifts in one transaction, unless a card uses
// it at that moment (counted again inside).
SaveResult DeleteScheme(db::Connection& conn, int64_t id);

}  // namespace shop::bo
