#include "cashier/member_card/db_member_data.h"

#include <cstdint>

#include "cashier/sale/db_pricing_data.h"
#include "common/core/db/connection.h"
#include "common/core/db/conventions.h"
#include "common/core/db/like.h"
#include "common/core/text/numbers.h"

namespace shop::till {

namespace {

constexpr const char* kMemberColumns =
    R"(SELECT rowid, card_id, name, tel, email, addr, birthday, lunar, mtype, discount, addup, exchange,
         balance, fromdate, enddate, remark, status, cardtype, count, count_spent, goods_id, mbatch,
         wxcardid, wxnickname )";
constexpr int kStageColumn = 24;  // the matches that come first have the lowest stage

// Points available in SQL, as db::AvailablePoints reckons them.
constexpr const char* kAvailablePointsSql = "(ifnull(addup,0) - CAST(ifnull(exchange,0) AS INTEGER))";

double Number(const db::Statement& st, int col) { return ParseDecimal(st.text(col)).value_or(0); }
int64_t Whole(const db::Statement& st, int col) {
  const auto d = ParseDecimal(st.text(col));
  return d && *d > -9e15 && *d < 9e15 ? static_cast<int64_t>(*d) : 0;
}

MemberRow ReadMember(const db::Statement& st) {
  MemberRow m;
  m.rowid = st.getInt(0);
  m.card_id = st.text(1);
  m.name = st.text(2);
  m.tel = st.text(3);
  m.email = st.text(4);
  m.addr = st.text(5);
  m.birthday = st.text(6);
  m.lunar = db::FlagIsYes(st.text(7));
  m.mtype = st.text(8);
  // A rate that does not read is no discount, never 0 % (everything free).
  if (auto r = ParseDecimal(st.text(9)); r && *r >= 0 && *r <= 100) m.discount = static_cast<int>(*r);
  m.addup = Number(st, 10);
  m.exchange = Number(st, 11);
  m.balance = ParseMoneyValue(st.text(12));
  m.fromdate = st.text(13);
  m.enddate = st.text(14);
  m.remark = st.text(15);
  m.valid = db::FlagIsYes(st.text(16));
  m.countCard = db::FlagIsYes(st.text(17));
  m.count = Whole(st, 18);
  m.count_spent = Whole(st, 19);
  m.goods_id = Whole(st, 20);
  m.mbatch = st.text(21);
  m.wxcardid = st.text(22);
  m.wxnickname = st.text(23);
  return m;
}

// The rest of the statement after the member columns: the stage column, then
// the rows. The exact matches gather their rows through one indexed select
// per column: an OR over the columns lets the planner scan the whole table
// once the statistics say a column is mostly empty (wxcardid).
const char* RestOf(MemberMatch how) {
  switch (how) {
    case MemberMatch::Card:
      return ", 0 FROM member WHERE card_id = ?1 COLLATE NOCASE ORDER BY rowid";
    case MemberMatch::TillExact:
      return ", CASE WHEN card_id = ?1 COLLATE NOCASE OR wxcardid = ?1 COLLATE NOCASE THEN 0 "
             "WHEN name = ?1 THEN 1 ELSE 2 END FROM member "
             "WHERE rowid IN (SELECT rowid FROM member WHERE card_id = ?1 COLLATE NOCASE "
             "UNION SELECT rowid FROM member WHERE wxcardid = ?1 COLLATE NOCASE "
             "UNION SELECT rowid FROM member WHERE name = ?1 UNION SELECT rowid FROM member WHERE tel = ?1) "
             "ORDER BY rowid";
    case MemberMatch::DialogExact:
      return ", CASE WHEN card_id = ?1 COLLATE NOCASE THEN 0 WHEN name = ?1 THEN 1 ELSE 2 END FROM member "
             "WHERE rowid IN (SELECT rowid FROM member WHERE card_id = ?1 COLLATE NOCASE "
             "UNION SELECT rowid FROM member WHERE name = ?1 UNION SELECT rowid FROM member WHERE tel = ?1) "
             "ORDER BY rowid";
    case MemberMatch::Contains:
      // Each LIKE scans its column's index, far fewer pages to read (and
      // decrypt) than the whole table; only the rows found are read in full.
      return ", CASE WHEN name LIKE ?1 ESCAPE '\\' THEN 0 ELSE 1 END FROM member "
             "WHERE rowid IN (SELECT rowid FROM member WHERE name LIKE ?1 ESCAPE '\\' "
             "UNION SELECT rowid FROM member WHERE tel LIKE ?1 ESCAPE '\\') ORDER BY rowid";
  }
  return ", 0 FROM member WHERE 0";
}

// Resets a kept statement when its use ends, so no read stays open.
struct MemberInUse {
  db::Statement& st;
  ~MemberInUse() { st.reset(); }
};

}  // namespace

DbMemberData::DbMemberData(db::Connection& conn) : conn_(conn) {}
DbMemberData::~DbMemberData() = default;

db::Statement& DbMemberData::lookup(MemberMatch how) {
  auto& st = lookups_[how];
  if (!st) st = std::make_unique<db::Statement>(conn_, std::string(kMemberColumns) + RestOf(how));
  return *st;
}

std::vector<MemberRow> DbMemberData::Members(MemberMatch how, const std::string& text) {
  db::Statement& st = lookup(how);
  MemberInUse use{st};
  st.bind(1, how == MemberMatch::Contains ? db::LikeContains(text) : text);
  std::vector<MemberRow> rows;
  int64_t first = INT64_MAX;
  while (st.step()) {
    const int64_t stage = st.getInt(kStageColumn);
    if (stage > first) continue;
    if (stage < first) {
      rows.clear();
      first = stage;
    }
    rows.push_back(ReadMember(st));
  }
  return rows;
}

std::optional<MemberRow> DbMemberData::MemberByRowid(int64_t rowid) {
  // Appended in place: moving the temporary of std::string(kMemberColumns) + "…"
  // draws a false -Warray-bounds from GCC 12 at -O2.
  std::string sql = kMemberColumns;
  sql += "FROM member WHERE rowid = ?";
  db::Statement st = conn_.prepare(sql);
  st.bind(1, rowid);
  if (!st.step()) return std::nullopt;
  return ReadMember(st);
}

std::vector<PointsLevel> DbMemberData::PointsLevels() {
  db::Statement st = conn_.prepare("SELECT jifen, discount_rate FROM discount ORDER BY rowid");
  std::vector<PointsLevel> levels;
  while (st.step()) {
    const auto jifen = ParseDecimal(st.text(0));
    const auto rate = ParseDecimal(st.text(1));
    if (!jifen || !rate) continue;  // a level that does not read takes part in nothing
    levels.push_back({*jifen, static_cast<int>(*rate)});
  }
  return levels;
}

std::vector<CardGiftRow> DbMemberData::CardGifts(const MemberRow& member) {
  std::vector<CardGiftRow> rows;
  if (member.mbatch.empty()) return rows;
  db::Statement st = conn_.prepare(
      R"(SELECT g.barcode, g.name, c.amount,
           (SELECT sum(d.sold) FROM member_detail d WHERE d.card_id = ?2 AND d.goods_id = c.goods_id)
         FROM card_gift c
         LEFT JOIN goods g ON g.goods_id = c.goods_id
         WHERE c.mbatch = ?1
         ORDER BY c.rowid)");
  st.bind(1, member.mbatch).bind(2, member.card_id);
  while (st.step()) {
    CardGiftRow r;
    r.barcode = st.text(0);
    r.name = st.text(1);
    r.amount = Number(st, 2);
    if (!st.isNull(3)) r.used = Number(st, 3);
    rows.push_back(std::move(r));
  }
  return rows;
}

bool DbMemberData::AddExchange(int64_t rowid, int64_t points) {
  db::Transaction tx(conn_);
  const int changed = conn_.exec(std::string("UPDATE member SET exchange = ifnull(exchange,0) + ?1 "
                                             "WHERE rowid = ?2 AND ") +
                                     kAvailablePointsSql + " >= ?1",
                                 points, rowid);
  if (changed != 1) return false;
  tx.commit();
  return true;
}

WxBindResult DbMemberData::BindWxCard(int64_t rowid, const WxBinding& binding) {
  db::Transaction tx(conn_);
  if (conn_.scalar("SELECT 1 FROM member WHERE wxcardid = ? COLLATE NOCASE AND rowid <> ? LIMIT 1",
                   binding.code, rowid)) {
    return WxBindResult::TakenElsewhere;
  }
  db::Statement st =
      conn_.prepare("UPDATE member SET wxcardid = ?, wxnickname = ?, wxheadpic = ? WHERE rowid = ?");
  st.bind(1, binding.code).bind(2, binding.nickname);
  if (binding.headPicture) {
    st.bind(3, db::Value(*binding.headPicture));
  } else {
    st.bindNull(3);
  }
  st.bind(4, rowid);
  if (st.exec() != 1) return WxBindResult::CardGone;
  tx.commit();
  return WxBindResult::Bound;
}

}  // namespace shop::till
