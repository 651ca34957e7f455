/*
 * Answers the till's pricing questions from the shop database: goods lookups, time-slot prices,
 * class special prices, gift allowances and commission rules. Single-row statements are prepared
 * on first use for each Q kind and kept in statements_. The per-sale questions put many goods ids
 * into IN lists padded to a power of two, keep one statement per kind and size in listStatements_,
 * and run in chunks of at most 64 ids. Each statement is reset before use, and GoodsInUse resets
 * it again when its rows have been read. beginRead/endRead nest, and only the outermost pair opens
 * and ends the shared read transaction.
 */
#include "cashier/sale/db_pricing_data.h"

#include <set>

#include "common/core/db/connection.h"
#include "common/core/db/conventions.h"
#include "common/core/db/like.h"
#include "common/core/text/numbers.h"

namespace shop::till {

// Each value indexes statements_ and selects one fixed SQL text in statement().
enum class DbPricingData::Q {
  ByBarcode,
  ByGoodsNo,
  ByIdVisible,
  ByIdAny,
  ContainsGoodsNo,
  ContainsBarcode,
  ContainsName,
  ClassId,
  ClassRate,
  SchemeEnd,
  Commission,
};

namespace {

// The statements below add their WHERE clause.
constexpr const char* kGoodsColumns =
    R"(SELECT goods_id, barcode, goods_no, name, guige, unit, price, price2, costprice, addup_rate, amount,
         ifdis, hide, g_type, ticheng
       FROM goods )";
// ifnull makes a null hide count as visible; only rows with hide -1 are left out of the visible
// lookups.
constexpr const char* kVisibleGoods = "ifnull(hide,0) <> -1";

// Kinds of the goods-id list statements.
enum ListKind { kSlots, kSpecials, kGiftAmounts, kGiftUsed };
// With rooms doubling from 1, each list kind has at most seven statement shapes: 1, 2, 4, 8, 16,
// 32 and 64 ids.
constexpr int kMaxListSlots = 64;

// Resets a kept statement when its use ends, so no read stays open.
struct GoodsInUse {
  db::Statement& st;
  ~GoodsInUse() { st.reset(); }
};

// A price beyond the money bound is refused (MoneyOverflow), never wrapped.
Money MoneyColumn(const db::Statement& st, int col) {
  // A price may be stored as real, integer or text; text goes through the general money reader.
  const db::Value v = st.value(col);
  if (std::holds_alternative<double>(v)) return StoredMoney(std::get<double>(v));
  if (std::holds_alternative<int64_t>(v)) return StoredMoney(std::get<int64_t>(v));
  return ParseMoneyValue(db::ValueText(v));
}

// A number column that may hold text: none when it does not read.
std::optional<double> NumberColumn(const db::Statement& st, int col) {
  const db::Value v = st.value(col);
  if (std::holds_alternative<double>(v)) return std::get<double>(v);
  if (std::holds_alternative<int64_t>(v)) return static_cast<double>(std::get<int64_t>(v));
  // Text is read as a decimal; a null or any other type gives none.
  if (std::holds_alternative<std::string>(v)) return ParseDecimal(std::get<std::string>(v));
  return std::nullopt;
}

GoodsRow ReadGoods(const db::Statement& st) {
  GoodsRow g;
  g.goods_id = st.getInt(0);
  g.barcode = st.text(1);
  g.goods_no = st.text(2);
  g.name = st.text(3);
  g.guige = st.text(4);
  g.unit = st.text(5);
  g.price = MoneyColumn(st, 6);
  g.price2 = MoneyColumn(st, 7);
  g.costprice = st.text(8);
  g.addup_rate = st.text(9);
  g.amount = NumberColumn(st, 10).value_or(0);
  g.noDiscount = db::FlagIsYes(st.text(11));
  g.hidden = db::FlagIsYes(st.text(12));
  g.g_type = static_cast<int>(ParseWholeNumber(st.text(13)).value_or(1));
  g.ticheng = st.text(14);
  return g;
}

std::vector<GoodsRow> ReadAllGoods(db::Statement& st) {
  // The guard resets st once the rows are returned, and also when a read throws.
  GoodsInUse use{st};
  std::vector<GoodsRow> rows;
  while (st.step()) rows.push_back(ReadGoods(st));
  return rows;
}

// Builds room placeholders, so room 4 gives "?,?,?,?". The slot query takes the time of day twice
// after the ids, once for from_time and once for to_time, and p_id orders which row of a goods
// comes first.
std::string ListSql(int kind, int room) {
  std::string ids = "?";
  for (int i = 1; i < room; ++i) ids += ",?";
  switch (kind) {
    case kSlots:
      return "SELECT goods_id, price, price2 FROM goods_price WHERE goods_id IN (" + ids +
             ") AND from_time <= ? AND to_time >= ? ORDER BY p_id";
    case kSpecials:
      return "SELECT goods_id, tprice FROM tejia WHERE goods_id IN (" + ids + ") AND mtype_id = ?";
    case kGiftAmounts:
      return "SELECT goods_id, amount FROM card_gift WHERE goods_id IN (" + ids + ") AND mbatch = ?";
    // The default branch serves kGiftUsed, whose card_id parameter comes before the ids.
    default:
      return "SELECT goods_id, total(sold) FROM member_detail WHERE card_id = ? AND goods_id IN (" + ids +
             ") GROUP BY goods_id";
  }
}

// Runs a list statement over `ids` in chunks; `bindRest(st, next)` binds the
// parameters after the ids (or before them: `idsFirst` false puts one
// parameter first), `row(st)` takes each result row.
template <typename Get, typename BindRest, typename Row>
void ForChunks(const std::vector<int64_t>& ids, Get get, bool idsFirst, BindRest bindRest, Row row) {
  // 100 ids give a chunk of 64 and a chunk of 36; both get room 64, because doubling stops at the
  // first power of two not below n.
  for (size_t start = 0; start < ids.size(); start += kMaxListSlots) {
    const size_t n = std::min<size_t>(kMaxListSlots, ids.size() - start);
    int room = 1;
    while (room < static_cast<int>(n)) room *= 2;
    db::Statement& st = get(room);
    GoodsInUse use{st};
    // With idsFirst false, parameter 1 is kept for the single leading value and the ids start at
    // 2, so bindRest is given 1; otherwise the ids take 1..room and the remaining parameters start
    // at room+1.
    const int first = idsFirst ? 1 : 2;
    for (int i = 0; i < room; ++i) {
      if (i < static_cast<int>(n)) {
        st.bind(first + i, ids[start + i]);
      } else {
        st.bindNull(first + i);  // IN (NULL) matches nothing
      }
    }
    bindRest(st, idsFirst ? room + 1 : 1);
    while (st.step()) row(st);
  }
}

}  // namespace

DbPricingData::DbPricingData(db::Connection& conn) : conn_(conn) {}
DbPricingData::~DbPricingData() = default;

void DbPricingData::beginRead() {
  // Only the outermost call opens the transaction; nested calls only count depth.
  if (readDepth_ == 0) read_.emplace(conn_);
  ++readDepth_;
}

void DbPricingData::endRead() {
  // An endRead at depth 0 does nothing, and the transaction ends only when the depth comes back to
  // 0.
  if (readDepth_ == 0 || --readDepth_ > 0) return;
  if (read_) read_->end();
  read_.reset();
}

db::Statement& DbPricingData::statement(Q q) {
  // The statement is compiled on the first use of its Q and rewound on every later use.
  auto& slot = statements_[static_cast<int>(q)];
  if (!slot) {
    std::string sql;
    switch (q) {
      case Q::ByBarcode:
        sql = std::string(kGoodsColumns) + "WHERE barcode = ? AND " + kVisibleGoods;
        break;
      case Q::ByGoodsNo:
        sql = std::string(kGoodsColumns) + "WHERE goods_no = ? AND " + kVisibleGoods;
        break;
      case Q::ByIdVisible:
        sql = std::string(kGoodsColumns) + "WHERE goods_id = ? AND " + kVisibleGoods;
        break;
      case Q::ByIdAny:
        sql = std::string(kGoodsColumns) + "WHERE goods_id = ?";
        break;
      case Q::ContainsGoodsNo:
        // The pattern from db::LikeContains is matched with backslash as its escape character.
        sql = std::string(kGoodsColumns) + "WHERE " + kVisibleGoods + " AND goods_no LIKE ? ESCAPE '\\'";
        break;
      case Q::ContainsBarcode:
        sql = std::string(kGoodsColumns) + "WHERE " + kVisibleGoods + " AND barcode LIKE ? ESCAPE '\\'";
        break;
      case Q::ContainsName:
        sql = std::string(kGoodsColumns) + "WHERE " + kVisibleGoods + " AND name LIKE ? ESCAPE '\\'";
        break;
      case Q::ClassId:
        // When several classes share a name, ORDER BY rowid makes the row inserted first answer.
        sql = "SELECT type_id FROM mtype WHERE mtype = ? ORDER BY rowid LIMIT 1";
        break;
      case Q::ClassRate:
        sql = "SELECT mrate FROM mtype WHERE mtype = ? ORDER BY rowid LIMIT 1";
        break;
      case Q::SchemeEnd:
        sql = "SELECT enddate FROM card_batch WHERE mbatch = ? LIMIT 1";
        break;
      case Q::Commission:
        sql = "SELECT ticheng FROM goods WHERE goods_id = ?";
        break;
    }
    slot = std::make_unique<db::Statement>(conn_, sql);
  }
  slot->reset();
  return *slot;
}

db::Statement& DbPricingData::listStatement(int kind, int room) {
  // Keyed by kind and room, so each shape is prepared once.
  auto& slot = listStatements_[{kind, room}];
  if (!slot) slot = std::make_unique<db::Statement>(conn_, ListSql(kind, room));
  slot->reset();
  return *slot;
}

std::vector<GoodsRow> DbPricingData::GoodsByBarcode(const std::string& code) {
  auto& st = statement(Q::ByBarcode);
  st.bind(1, code);
  return ReadAllGoods(st);
}

std::vector<GoodsRow> DbPricingData::GoodsByGoodsNo(const std::string& code) {
  auto& st = statement(Q::ByGoodsNo);
  st.bind(1, code);
  return ReadAllGoods(st);
}

std::vector<GoodsRow> DbPricingData::GoodsContaining(GoodsField field, const std::string& part) {
  // Any field other than GoodsNo or Barcode searches the name.
  const Q q = field == GoodsField::GoodsNo   ? Q::ContainsGoodsNo
              : field == GoodsField::Barcode ? Q::ContainsBarcode
                                             : Q::ContainsName;
  auto& st = statement(q);
  st.bind(1, db::LikeContains(part));
  return ReadAllGoods(st);
}

std::optional<GoodsRow> DbPricingData::GoodsById(int64_t goodsId, bool includeHidden) {
  auto& st = statement(includeHidden ? Q::ByIdAny : Q::ByIdVisible);
  st.bind(1, goodsId);
  auto rows = ReadAllGoods(st);
  if (rows.empty()) return std::nullopt;
  // When several rows match the id, the first one read is returned.
  return rows.front();
}

std::optional<SlotPrice> DbPricingData::TimeSlotPrice(int64_t goodsId, const std::string& timeOfDay) {
  // The single-goods questions run the batch versions with a one-id list, so both follow the same
  // row rules.
  auto m = TimeSlotPrices({goodsId}, timeOfDay);
  if (m.empty()) return std::nullopt;
  return m.begin()->second;
}

std::optional<int64_t> DbPricingData::ClassIdByName(const std::string& mtype) {
  auto& st = statement(Q::ClassId);
  GoodsInUse use{st};
  st.bind(1, mtype);
  // An unknown class gives none, and so does a type_id that is not a whole number.
  if (!st.step()) return std::nullopt;
  return ParseWholeNumber(st.text(0));
}

std::optional<int> DbPricingData::ClassRate(const std::string& mtype) {
  auto& st = statement(Q::ClassRate);
  GoodsInUse use{st};
  st.bind(1, mtype);
  if (!st.step()) return std::nullopt;
  auto r = ParseWholeNumber(st.text(0));
  if (!r) return std::nullopt;
  return static_cast<int>(*r);
}

std::optional<Money> DbPricingData::SpecialPrice(int64_t goodsId, int64_t classId) {
  auto m = SpecialPrices({goodsId}, classId);
  if (m.empty()) return std::nullopt;
  return m.begin()->second;
}

std::optional<std::string> DbPricingData::GiftSchemeEndDate(const std::string& mbatch) {
  auto& st = statement(Q::SchemeEnd);
  GoodsInUse use{st};
  st.bind(1, mbatch);
  if (!st.step()) return std::nullopt;
  return st.text(0);
}

std::optional<double> DbPricingData::GiftAmount(const std::string& mbatch, int64_t goodsId) {
  auto m = GiftAmounts(mbatch, {goodsId});
  if (m.empty()) return std::nullopt;
  return m.begin()->second;
}

double DbPricingData::GiftUnitsUsed(const std::string& cardId, int64_t goodsId) {
  auto m = GiftUnitsUsedFor(cardId, {goodsId});
  // A goods with no member_detail rows counts as 0 used.
  return m.empty() ? 0 : m.begin()->second;
}

std::string DbPricingData::CommissionRuleText(int64_t goodsId) {
  auto& st = statement(Q::Commission);
  GoodsInUse use{st};
  st.bind(1, goodsId);
  // An unknown goods gives an empty rule text.
  if (!st.step()) return {};
  return st.text(0);
}

std::map<int64_t, SlotPrice> DbPricingData::TimeSlotPrices(const std::vector<int64_t>& ids,
                                                           const std::string& timeOfDay) {
  std::map<int64_t, SlotPrice> out;
  std::set<int64_t> seen;  // only the first row of each goods counts
  ForChunks(
      ids, [&](int room) -> db::Statement& { return listStatement(kSlots, room); }, true,
      [&](db::Statement& st, int next) {
        st.bind(next, timeOfDay);
        st.bind(next + 1, timeOfDay);
      },
      [&](db::Statement& st) {
        const int64_t id = st.getInt(0);
        // A goods is marked seen before its price is checked, so a first row with an empty price
        // leaves that goods without a slot price even if later rows have one.
        if (!seen.insert(id).second) return;
        if (st.text(1).empty()) return;
        out[id] = SlotPrice{MoneyColumn(st, 1), MoneyColumn(st, 2)};
      });
  return out;
}

std::map<int64_t, Money> DbPricingData::SpecialPrices(const std::vector<int64_t>& ids, int64_t classId) {
  std::map<int64_t, Money> out;
  ForChunks(
      ids, [&](int room) -> db::Statement& { return listStatement(kSpecials, room); }, true,
      [&](db::Statement& st, int next) { st.bind(next, classId); },
      [&](db::Statement& st) {
        // A special price that does not read is left out.
        if (auto p = NumberColumn(st, 1)) out.emplace(st.getInt(0), StoredMoney(*p));
      });
  return out;
}

std::map<int64_t, double> DbPricingData::GiftAmounts(const std::string& mbatch,
                                                     const std::vector<int64_t>& ids) {
  std::map<int64_t, double> out;
  ForChunks(
      ids, [&](int room) -> db::Statement& { return listStatement(kGiftAmounts, room); }, true,
      [&](db::Statement& st, int next) { st.bind(next, mbatch); },
      [&](db::Statement& st) { out.emplace(st.getInt(0), NumberColumn(st, 1).value_or(0)); });
  return out;
}

std::map<int64_t, double> DbPricingData::GiftUnitsUsedFor(const std::string& cardId,
                                                          const std::vector<int64_t>& ids) {
  std::map<int64_t, double> out;
  ForChunks(
      ids, [&](int room) -> db::Statement& { return listStatement(kGiftUsed, room); }, false,
      [&](db::Statement& st, int next) { st.bind(next, cardId); },
      [&](db::Statement& st) { out[st.getInt(0)] = st.getDouble(1); });
  return out;
}

}  // namespace shop::till
