#include "common/core/db/schema.h"

#include <QStringList>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <memory>

#include "common/core/db/connection.h"
#include "common/core/db/file_lock.h"
#include "common/core/db/upgrade.h"
#include "common/core/file_sync.h"
#include "common/core/logging.h"
#include "common/core/settings.h"
#include "common/core/text/password.h"
#include "common/core/user_error.h"

namespace shop::db {

const char* const kCreateServices =
    R"(CREATE TABLE services (ser_id integer PRIMARY KEY, sername varchar(20), isuse integer DEFAULT 0,
         todate timestamp, level integer DEFAULT 0, fee Double DEFAULT 0, usecount Double DEFAULT 0,
         maxcount Double DEFAULT 0, url varchar(50)))";
const char* const kCreateGoodsPrice =
    R"(CREATE TABLE goods_price (p_id integer PRIMARY KEY AUTOINCREMENT, goods_id integer,
         price double DEFAULT 0, price2 double DEFAULT 0, from_time varchar(10) NOT NULL,
         to_time varchar(10) NOT NULL))";
const char* const kCreateExtrapay =
    R"(CREATE TABLE extrapay (eid integer PRIMARY KEY AUTOINCREMENT, name varchar(20),
         pay Double DEFAULT 0, payfrom varchar(10), register varchar(10), registime timestamp,
         remark varchar(50)))";
const char* const kCreateMemberDetail =
    R"(CREATE TABLE member_detail (id Integer PRIMARY KEY AUTOINCREMENT, card_id varchar(20),
         goods_id integer, soldtime timestamp, seller varchar(10), sold double DEFAULT 1,
         amount double DEFAULT 0, remark varchar(50)))";
const char* const kCreateCardBatch =
    R"(CREATE TABLE card_batch (id Integer PRIMARY KEY AUTOINCREMENT, type_id integer,
         mbatch varchar(10), createdate timestamp, remark varchar(50),
         CONSTRAINT batch_uk1 UNIQUE(mbatch)))";
const char* const kCreateCardGift =
    R"(CREATE TABLE card_gift (id Integer PRIMARY KEY AUTOINCREMENT, mbatch varchar(10),
         goods_id integer, amount double DEFAULT 1, CONSTRAINT gift_uk1 UNIQUE(mbatch, goods_id)))";
const char* const kCreateTejia =
    R"(CREATE TABLE tejia (tid integer PRIMARY KEY AUTOINCREMENT, goods_id integer,
         mtype_id integer DEFAULT 0, tprice double DEFAULT 0,
         CONSTRAINT tejia_uk1 UNIQUE(goods_id, mtype_id)))";

namespace {

// The 18 base tables plus the old special-price table, as the oldest
// installed files have them; the upgrade adds the rest.
const char* const kBaseTables = R"SQL(
CREATE TABLE shop_info (shopid text, shop_name text, tel text, addr text, print_title text, welcome_str text);
CREATE TABLE setting (mindis integer DEFAULT 0, needpsw integer DEFAULT 0, viewpsw text,
  backup_every integer DEFAULT 0, discount_policy integer DEFAULT 0, zeromsg integer DEFAULT 0,
  add_rate integer DEFAULT 1, scurrency text, holidaydouble integer DEFAULT 0, holidayfrom date,
  holidayto date, birthdouble integer DEFAULT 0, jf2recharge integer DEFAULT 0, jf real,
  manjian integer DEFAULT 0, man real, jian real, manjianex integer DEFAULT 0,
  alldiscount integer DEFAULT 0, allzhekou real, alldiscountex integer DEFAULT 0, disdis integer DEFAULT 0,
  low_warning integer DEFAULT 3, autorun integer DEFAULT 0, setupdate date);
CREATE TABLE seller (seller text, pass text, admin integer DEFAULT 0);
CREATE TABLE member (card_id varchar(20), name varchar(30), tel varchar(30), email varchar(30),
  addr varchar(50), birthday varchar(10), lunar smallint DEFAULT 0, mtype varchar(20),
  discount integer DEFAULT 100, buy_times integer DEFAULT 0, addup real DEFAULT 0,
  exchange integer DEFAULT 0, totalrecharge real DEFAULT 0, balance real DEFAULT 0,
  fromdate date, enddate date, remark text, status smallint DEFAULT -1, cardtype smallint DEFAULT 0,
  count integer DEFAULT 0, count_spent integer DEFAULT 0);
CREATE TABLE mtype (type_id integer PRIMARY KEY AUTOINCREMENT, mtype varchar(20), mrate smallint DEFAULT 100);
CREATE TABLE discount (jifen real, discount_rate integer);
CREATE TABLE g_class (class_id integer PRIMARY KEY AUTOINCREMENT, class_name text, add_rate real,
  c_type integer DEFAULT 0);
CREATE TABLE goods (goods_id integer PRIMARY KEY AUTOINCREMENT, barcode text, goods_no text, name text,
  guige text, unit text, class_name text, costprice real DEFAULT 0, price real DEFAULT 0,
  price2 real DEFAULT 0, amount real DEFAULT 0, sold real DEFAULT 0, addup_rate real,
  ifaddup integer DEFAULT 0, ifdis integer DEFAULT 0, hide integer DEFAULT 0, g_type integer DEFAULT 1,
  in_date datetime, remark text);
CREATE TABLE orderlist (order_id varchar(11), card_id varchar(20), total_cost real, total_money real,
  seller text, sales_id integer, order_date datetime, yinlian real, cash real);
CREATE TABLE order_detail (detail_id integer PRIMARY KEY AUTOINCREMENT, order_id varchar(11), barcode text,
  amount real, subtotal real, goods_id integer);
CREATE TABLE recharge_his (card_id varchar(20), recharge real, seller text, recharge_date date,
  remark text, gifts real);
CREATE TABLE sales (sales_id integer PRIMARY KEY AUTOINCREMENT, sales_No varchar(10), sales_name varchar(16),
  amount real DEFAULT 0, remark varchar(30));
CREATE TABLE goodschange (change_id integer PRIMARY KEY AUTOINCREMENT, barcode varchar(20), amount real,
  reason varchar(12), change_date datetime, remark text, goods_id integer, name varchar(50),
  guige varchar(15));
CREATE TABLE barcode (goods_No text, goods_Name text, price real);
CREATE TABLE supplier (sup_id integer PRIMARY KEY AUTOINCREMENT, sup_name text);
CREATE TABLE goodsIn (goods_id integer, pifa_id integer);
CREATE TABLE dx (user text, pass text);
CREATE TABLE cashbox (cash_date date, chushi real DEFAULT 0, jiezhang real DEFAULT 0, jieyu real DEFAULT 0);
CREATE TABLE tejia (tid integer PRIMARY KEY AUTOINCREMENT, goods_id integer, tprice double DEFAULT 0);
INSERT INTO shop_info (shopid, shop_name, tel, addr, print_title, welcome_str) VALUES ('', '', '', '', '', '');
INSERT INTO setting (mindis, needpsw, viewpsw, backup_every, discount_policy, zeromsg, add_rate, scurrency,
  holidaydouble, birthdouble, jf2recharge, jf, manjian, man, jian, manjianex, alldiscount, allzhekou,
  alldiscountex, disdis, low_warning, autorun)
  VALUES (0, 0, '', 0, 0, 0, 1, '￥', 0, 0, 0, 100, 0, 0, 0, 0, 0, 100, 0, 0, 3, 0);
INSERT INTO dx (user, pass) VALUES ('', '');
)SQL";

const char* const kBaseTableNames[] = {"shop_info",    "setting", "seller",      "member",    "mtype",
                                       "discount",     "g_class", "goods",       "orderlist", "order_detail",
                                       "recharge_his", "sales",   "goodschange", "barcode",   "supplier",
                                       "goodsIn",      "dx",      "cashbox"};

}  // namespace

const char* const* BaseTableNames(int* count) {
  *count = static_cast<int>(std::size(kBaseTableNames));
  return kBaseTableNames;
}

void CreateBaseTables(Connection& conn) {
  conn.execScript(kBaseTables);
  // The initial accounts: one for the back office, one for the till. Their
  // password is a build setting and is stored as a hash, never in the clear.
  // Each account gets a salt of its own, so one cracked hash tells nothing
  // about the other.
  const std::string initial = Setting(BuildSetting::InitialPassword);
  conn.exec("INSERT INTO seller (seller, pass, admin) VALUES (?, ?, 2)", "管理员", HashPassword(initial));
  conn.exec("INSERT INTO seller (seller, pass, admin) VALUES (?, ?, 0)", "收银员", HashPassword(initial));
}

namespace {

// The one index list: the installer and the upgrade create these, and the
// start-up check looks for every one of them.
struct LookupIndex {
  const char* name;
  const char* table;
  const char* columns;
  // A partial index: the rows it holds ("weixin > 0"; its first word a column).
  const char* where = nullptr;
};
constexpr LookupIndex kLookupIndexes[] = {
    {"goods_barcode_ix", "goods", "barcode"},
    {"goods_no_ix", "goods", "goods_no"},
    // The goods page: a class click and the low-stock list.
    {"goods_class_name_ix", "goods", "class_name"},
    {"goods_amount_ix", "goods", "amount"},
    {"goods_price_goods_ix", "goods_price", "goods_id"},
    {"member_card_ix", "member", "card_id COLLATE NOCASE"},
    {"member_wxcardid_ix", "member", "wxcardid COLLATE NOCASE"},
    {"member_name_ix", "member", "name"},
    {"member_tel_ix", "member", "tel"},
    {"member_birthday_lunar_ix", "member", "birthday, lunar"},  // the till's birthday lists
    {"orderlist_order_ix", "orderlist", "order_id"},
    {"orderlist_date_ix", "orderlist", "order_date"},
    {"order_detail_order_ix", "order_detail", "order_id"},
    // The statistics: an order's lines (and its "bk"/"cz" lines), the
    // per-goods figures group lines by goods, the health check sums members'
    // orders.
    {"order_detail_order_barcode_ix", "order_detail", "order_id, barcode"},
    // The card fees and recharges of a period: one range per booking kind.
    {"order_detail_barcode_order_ix", "order_detail", "barcode, order_id"},
    {"order_detail_goods_ix", "order_detail", "goods_id"},
    {"orderlist_card_ix", "orderlist", "card_id"},
    {"member_detail_card_ix", "member_detail", "card_id, goods_id"},
    {"orderlist_send_ix", "orderlist", "send"},
    {"recharge_his_card_ix", "recharge_his", "card_id"},
    // The recharges of a day or a year (the year page, the month report).
    {"recharge_his_date_ix", "recharge_his", "recharge_date"},
    // A salesperson's sales of a period (the salespeople page and its
    // record); with the amount the sums read the index alone.
    {"orderlist_sales_date_ix", "orderlist", "sales_id, order_date, total_money"},
    // Whether a gift scheme is in use before it is deleted.
    {"member_mbatch_ix", "member", "mbatch"},
    {"order_detail_return_of_ix", "order_detail", "return_of"},
    // The payment records list the few orders paid by WeChat or Alipay, newest first.
    {"orderlist_date_weixin_ix", "orderlist", "order_date", "weixin > 0"},
    {"orderlist_date_zhifb_ix", "orderlist", "order_date", "zhifb > 0"},
};

// An index is a help, not part of the layout: a damaged table that lacks one
// of its columns goes without it rather than failing the open.
bool ColumnsPresent(Connection& conn, const LookupIndex& ix) {
  QStringList parts = QString::fromLatin1(ix.columns).split(',');
  if (ix.where) parts << QString::fromLatin1(ix.where);
  for (const QString& part : parts) {
    const std::string column = part.trimmed().section(' ', 0, 0).toStdString();
    if (!CheckField(conn, ix.table, column)) return false;
  }
  return true;
}

}  // namespace

void CreateLookupIndexes(Connection& conn) {
  for (const LookupIndex& ix : kLookupIndexes) {
    if (!ColumnsPresent(conn, ix)) continue;
    conn.execScript(std::string("CREATE INDEX IF NOT EXISTS ") + ix.name + " ON " + ix.table + "(" +
                    ix.columns + ")" + (ix.where ? std::string(" WHERE ") + ix.where : std::string()));
  }
}

bool LookupIndexesPresent(Connection& conn) {
  for (const LookupIndex& ix : kLookupIndexes) {
    if (!conn.scalar("SELECT 1 FROM sqlite_master WHERE type='index' AND name=?", ix.name) &&
        ColumnsPresent(conn, ix)) {
      return false;
    }
  }
  return true;
}

void AddSampleData(Connection& conn) {
  conn.execScript(R"SQL(
INSERT INTO g_class (class_name, add_rate, c_type) VALUES ('饮料', 10, 0);
INSERT INTO g_class (class_name, add_rate, c_type) VALUES ('零食', 10, 0);
INSERT INTO g_class (class_name, add_rate, c_type) VALUES ('美发', 10, 1);
INSERT INTO goods (barcode, goods_no, name, guige, unit, class_name, costprice, price, price2, amount,
  addup_rate, ifdis, hide, g_type, in_date)
  VALUES ('6901234567892', 'YL001', '矿泉水', '550ml', '瓶', '饮料', 0.8, 2, 1.8, 120, 10, 0, 0, 1,
  '2026-01-05 09:00:00');
INSERT INTO goods (barcode, goods_no, name, guige, unit, class_name, costprice, price, price2, amount,
  addup_rate, ifdis, hide, g_type, in_date)
  VALUES ('6902345678901', 'YL002', '绿茶', '500ml', '瓶', '饮料', 1.5, 3.5, 3, 80, 10, 0, 0, 1,
  '2026-01-05 09:00:00');
INSERT INTO goods (barcode, goods_no, name, guige, unit, class_name, costprice, price, price2, amount,
  addup_rate, ifdis, hide, g_type, in_date)
  VALUES ('6903456789012', 'LS001', '薯片', '70g', '袋', '零食', 3, 6.5, 6, 2, 10, 0, 0, 1,
  '2026-01-05 09:00:00');
INSERT INTO goods (barcode, goods_no, name, guige, unit, class_name, costprice, price, price2, amount,
  addup_rate, ifdis, hide, g_type, in_date, ticheng)
  VALUES ('S001', 'FW001', '洗剪吹', '', '次', '美发', 0, 38, 30, 999999, 10, 0, 0, 2,
  '2026-01-05 09:00:00', '10%');
INSERT INTO goods (barcode, goods_no, name, guige, unit, class_name, costprice, price, price2, amount,
  addup_rate, ifdis, hide, g_type, in_date)
  VALUES ('6904567890123', 'LS002', '巧克力', '100g', '块', '零食', 6, 12.8, 11.5, 30, 10, -1, 0, 1,
  '2026-01-05 09:00:00');
INSERT INTO mtype (mtype, mrate) VALUES ('金卡', 90);
INSERT INTO mtype (mtype, mrate) VALUES ('银卡', 95);
INSERT INTO discount (jifen, discount_rate) VALUES (0, 100);
INSERT INTO discount (jifen, discount_rate) VALUES (500, 95);
INSERT INTO discount (jifen, discount_rate) VALUES (2000, 90);
INSERT INTO sales (sales_No, sales_name, amount, remark, ticheng) VALUES ('01', '小王', 0, '', 0);
INSERT INTO member (card_id, name, tel, birthday, lunar, mtype, discount, buy_times, addup, exchange,
  totalrecharge, balance, fromdate, enddate, status, cardtype, count, count_spent)
  VALUES ('8001', '张三', '13800000001', '3月7日', 0, '金卡', 90, 0, 120, 0, 500, 500, '2026-01-05',
  '2031-12-31 23:59:59.999', -1, 0, 0, 0);
INSERT INTO member (card_id, name, tel, birthday, lunar, mtype, discount, buy_times, addup, exchange,
  totalrecharge, balance, fromdate, enddate, status, cardtype, count, count_spent)
  VALUES ('8002', '李四', '13800000002', '8月15日', -1, '银卡', 95, 0, 0, 0, 0, 0, '2026-01-05',
  '2031-12-31 23:59:59.999', -1, 0, 0, 0);
)SQL");
  // Time-slot and special prices refer to ids the catalogue just took.
  conn.exec(
      "INSERT INTO goods_price (goods_id, price, price2, from_time, to_time) "
      "SELECT goods_id, 30, 25, '09:00:00', '12:00:00' FROM goods WHERE barcode='S001'");
  conn.exec(
      "INSERT INTO tejia (goods_id, mtype_id, tprice) SELECT g.goods_id, m.type_id, 3 "
      "FROM goods g, mtype m WHERE g.barcode='6903456789012' AND m.mtype='金卡'");
}

void CreateInstalledDatabase(const std::string& path, const InstallOptions& opts) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::exists(path, ec) && !opts.overwrite) throw UserErrorOf<DbError>(0, "文件已存在: " + path);
  const std::string tmp = path + ".new";
  for (const std::string& p : {tmp, LogPathFor(tmp), LogIndexPathFor(tmp)}) fs::remove(p, ec);
  {
    // An installed file runs in the write-ahead log from the start, as the
    // programs run it; an older install's layout keeps the rollback journal
    // it had. Closing the connection folds the log into the file.
    Connection conn(tmp, opts.key.empty() ? DatabaseKey() : opts.key,
                    {.create = true, .writeAheadLog = !opts.oldLayoutOnly});
    Transaction t(conn);
    CreateBaseTables(conn);
    t.commit();
    if (!opts.oldLayoutOnly) {
      PrepareShopDatabase(conn);
      CreateLookupIndexes(conn);
      if (opts.sample) {
        Transaction s(conn);
        AddSampleData(conn);
        s.commit();
      }
    }
  }
  // For the shop's account only, whatever mode SQLite made it with; on disk
  // before it takes its name.
  fs::permissions(tmp, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
  if (ec || !SyncFile(tmp)) {
    fs::remove(tmp, ec);
    throw UserErrorOf<DbError>(0, "无法写入数据库文件: " + path);
  }
  // Over a shop file only while no program has it open, and without the log
  // of the old file: SQLite would play that onto the new one.
  std::unique_ptr<DbFileLock> lock;
  if (fs::exists(path, ec)) {
    lock = std::make_unique<DbFileLock>(path, DbFileLock::Mode::Exclusive);
    if (!lock->held() && !lock->noLockFile()) {
      fs::remove(tmp, ec);
      throw UserErrorOf<DbError>(0, "数据库文件正在使用: " + path);
    }
    for (const std::string& p : {path + "-journal", LogPathFor(path), LogIndexPathFor(path)})
      fs::remove(p, ec);
  }
  fs::rename(tmp, path, ec);
  if (ec) {
    fs::remove(tmp, ec);
    throw UserErrorOf<DbError>(0, "无法写入数据库文件: " + path);
  }
  if (!SyncParentFolder(path))
    qCWarning(lcDb).noquote() << "cannot force the folder of" << QString::fromStdString(path) << "to disk";
}

}  // namespace shop::db
