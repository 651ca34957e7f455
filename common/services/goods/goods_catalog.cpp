/*
 * Backs the goods and services catalog: list sources filtered by class node and low stock, a
 * lookup query, parsing of the dialog boxes (amounts, rates, commission), single-row reads, and
 * the saves and deletes for goods, services and classes. Goods and services share the goods table
 * and are told apart by g_type; some statements write the literals 1 for goods and 2 for services.
 * Lists show only rows with hide = 0. The two built-in ids and the reserved codes and names are
 * guarded on edit, reuse and delete. Saves read every box through AmountReader before a
 * transaction opens, so a bad box stops the save before anything is written.
 */
#include "common/services/goods/goods_catalog.h"

#include <cmath>

#include "common/core/db/connection.h"
#include "common/core/db/like.h"
#include "common/core/db/read_transaction.h"
#include "common/core/text/commission_rule.h"
#include "common/core/text/numbers.h"
#include "common/services/card_classes/gift_schemes.h"

namespace shop::bo {

namespace {

QString Text(const db::Statement& st, int c) { return QString::fromStdString(st.text(c)); }
std::string Std(const QString& s) { return s.toStdString(); }
// Empty text is stored as NULL, not as ''.
db::Value TextOrNull(const QString& s) { return s.isEmpty() ? db::Value(db::Null{}) : db::Value(Std(s)); }
const QString kGoodsDateFormat = QStringLiteral("yyyy-MM-dd");

// The column order must match ReadRecord's indexes 0 to 17. The trailing space lets a WHERE clause
// be appended directly.
const char* const kRecordColumns =
    R"(SELECT goods_id, g_type, hide, barcode, goods_no, name, guige, unit, class_name, ticheng, remark,
         costprice, price, price2, amount, sold, addup_rate, ifdis
       FROM goods )";

GoodsRecord ReadRecord(const db::Statement& st) {
  GoodsRecord r;
  r.goodsId = st.getInt(0);
  r.gType = static_cast<int>(st.getInt(1));
  r.hide = static_cast<int>(st.getInt(2));
  r.barcode = Text(st, 3);
  r.goodsNo = Text(st, 4);
  r.name = Text(st, 5);
  r.guige = Text(st, 6);
  r.unit = Text(st, 7);
  r.className = Text(st, 8);
  r.ticheng = Text(st, 9);
  r.remark = Text(st, 10);
  // A NULL costprice stays an invalid QVariant, so "no cost" is kept apart from a cost of 0.
  r.costprice = st.isNull(11) ? QVariant() : QVariant(st.getDouble(11));
  r.price = st.getDouble(12);
  r.price2 = st.getDouble(13);
  r.amount = st.getDouble(14);
  r.sold = st.getDouble(15);
  r.addupRate = st.getDouble(16);
  // ifdis is stored as -1 for true; any other value reads as false.
  r.ifdis = st.getInt(17) == -1;
  return r;
}

// The condition of a node's class, its values added to params.
QString ClassCondition(const CatalogNode& node, std::vector<db::Value>& params) {
  // The "all" nodes add no condition. The unclassified nodes match NULL and '' alike through
  // ifnull. A class node appends its name to params in placeholder order.
  switch (node.kind) {
    case CatalogNode::Kind::UnclassifiedGoods:
    case CatalogNode::Kind::UnclassifiedServices:
      return QStringLiteral(" AND ifnull(class_name, '') = ''");
    case CatalogNode::Kind::GoodsClass:
    case CatalogNode::Kind::ServiceClass:
      params.emplace_back(Std(node.className));
      return QStringLiteral(" AND class_name = ?");
    default:
      return {};
  }
}

bool Exists(db::Connection& conn, const std::string& sql, int64_t id) {
  return conn.scalar(sql, id).has_value();
}

}  // namespace

// ---- lists ----

QList<int> GoodsSortableColumns() {
  QList<int> out;
  for (GoodsCol c : {GoodsCol::Barcode, GoodsCol::GoodsNo, GoodsCol::Name, GoodsCol::ClassName,
                     GoodsCol::Amount, GoodsCol::Sold, GoodsCol::Price, GoodsCol::Costprice, GoodsCol::Price2,
                     GoodsCol::Ticheng, GoodsCol::InDate})
    out << static_cast<int>(c);
  return out;
}

QList<int> ServiceSortableColumns() {
  QList<int> out;
  for (ServiceCol c : {ServiceCol::Barcode, ServiceCol::Name, ServiceCol::ClassName, ServiceCol::Price,
                       ServiceCol::Price2, ServiceCol::Ticheng})
    out << static_cast<int>(c);
  return out;
}

ClassTree ReadClassTree(db::Connection& conn) {
  ClassTree t;
  db::Statement st = conn.prepare("SELECT class_name, c_type FROM g_class ORDER BY rowid");
  while (st.step()) {
    // Rows whose c_type is NULL, or anything but 0 or 1, are skipped. 0 goes to the goods classes
    // and 1 to the service classes, in table order.
    if (st.isNull(1)) continue;
    const int64_t type = st.getInt(1);
    if (type == 0)
      t.goodsClasses << Text(st, 0);
    else if (type == 1)
      t.serviceClasses << Text(st, 0);
  }
  return t;
}

CatalogNode NodeOf(const QString& text, const QString& rootText) {
  using K = CatalogNode::Kind;
  // rootText decides which tree the node belongs to. The root's own text is the "all" node, the
  // unclassified label maps to its kind, and any other text is taken as a class name. For example,
  // "X" under the services root gives ServiceClass "X".
  const bool services = rootText == kAllServicesNode;
  if (text == rootText) return {services ? K::AllServices : K::AllGoods, {}};
  if (services) {
    if (text == kUnclassifiedServicesNode) return {K::UnclassifiedServices, {}};
    return {K::ServiceClass, text};
  }
  if (text == kUnclassifiedGoodsNode) return {K::UnclassifiedGoods, {}};
  return {K::GoodsClass, text};
}

double LowStockThreshold(db::Connection& conn) {
  // Only the first setting row is read. "5" gives 5 and "5.0" gives 5, while "5.5", an empty value
  // or other text falls back to 3.
  const std::string text = conn.scalarText("SELECT low_warning FROM setting ORDER BY rowid LIMIT 1");
  if (const std::optional<int64_t> v = ParseWholeNumber(text)) return static_cast<double>(*v);
  // A whole number stored as a real ("5.0" reads as 5) counts as well.
  if (const std::optional<double> d = ParseDecimal(text);
      d && *d == static_cast<double>(static_cast<int64_t>(*d)))
    return *d;
  return 3;
}

bool IsLowStock(const QVariant& amount, double threshold) {
  // A missing or NULL amount counts as 0, and the comparison is inclusive: with a threshold of 3,
  // amounts of 0, NULL and 3 are all low.
  const double a = amount.isValid() && !amount.isNull() ? amount.toDouble() : 0.0;
  return a <= threshold;
}

ui::RowSource GoodsListSource(const CatalogNode& node, std::optional<double> lowStockAtMost) {
  // The first two parameters fill g_type and hide = 0, so hidden rows never list. ClassCondition
  // and the low-stock bound are appended after them, in placeholder order.
  std::vector<db::Value> params{int64_t{kGoodsType}, int64_t{0}};
  QString where = QStringLiteral("g_type = ? AND hide = ?") + ClassCondition(node, params);
  if (lowStockAtMost) {
    // Written so the amount index serves it; no stock counts as none.
    where += *lowStockAtMost >= 0 ? QStringLiteral(" AND (amount <= ? OR amount IS NULL)")
                                  : QStringLiteral(" AND amount <= ?");
    params.emplace_back(*lowStockAtMost);
  }
  // Table order; with a class or the low stock "+" keeps the planner on their
  // index (a scan in rowid order would read every goods row).
  const bool indexed = lowStockAtMost || node.kind == CatalogNode::Kind::GoodsClass;
  return ui::RowSource::Table("goods", where, std::move(params),
                              indexed ? QStringLiteral("+rowid") : QStringLiteral("rowid"));
}

ui::RowSource ServiceListSource(const CatalogNode& node) {
  std::vector<db::Value> params{int64_t{kServiceType}, int64_t{0}};
  QString where = QStringLiteral("g_type = ? AND hide = ?") + ClassCondition(node, params);
  // Services get no low-stock filter and are listed in plain rowid order.
  return ui::RowSource::Table("goods", where, std::move(params), QStringLiteral("rowid"));
}

ui::RowSource GoodsQuerySource(db::Connection& conn, const QString& text, bool fuzzy) {
  const std::string pattern = fuzzy ? db::LikeContains(text) : Std(text);
  const QString test = fuzzy ? QStringLiteral(" LIKE ? ESCAPE '\\'") : QStringLiteral(" = ?");
  // barcode, goods_no and name are tried in turn. The first column with any match gives the
  // source, so a barcode hit hides name matches. Only g_type 1 rows are searched, and fuzzy text
  // is matched as a contains-pattern with backslash escapes.
  for (const char* column : {"barcode", "goods_no", "name"}) {
    const QString where = QStringLiteral("g_type = 1 AND ") + QLatin1String(column) + test;
    const std::string probe = "SELECT 1 FROM goods WHERE " + Std(where) + " LIMIT 1";
    if (conn.scalar(probe, pattern)) return ui::RowSource::Table("goods", where, {pattern});
  }
  // When no column matches, WHERE 0 gives an empty list.
  return ui::RowSource::Table("goods", QStringLiteral("0"));
}

// ---- field rules ----

bool CommissionNumberOk(const QString& number) {
  const QString t = number.trimmed();
  // An empty box means no commission and is accepted. Anything else must parse as a decimal.
  return t.isEmpty() || ParseDecimal(Std(t)).has_value();
}

QString CommissionText(const CommissionControls& c) {
  const QString t = c.number.trimmed();
  // An index of -1 means no kind is chosen. Index 0 is percent and any other index is per unit. A
  // blank or unparsable number gives empty text, which the saves store as NULL.
  if (c.index < 0 || t.isEmpty()) return {};
  const std::optional<double> v = ParseDecimal(Std(t));
  if (!v) return {};
  CommissionRule rule;
  rule.kind = c.index == 0 ? CommissionRule::Kind::Percent : CommissionRule::Kind::PerUnit;
  rule.value = *v;
  return QString::fromStdString(CommissionRuleText(rule));
}

// The reverse of CommissionText. A percent is shown through NumberText, a per-unit value through
// MoneyText, and None gives default controls.
CommissionControls CommissionFromText(const QString& stored) {
  const CommissionRule rule = ParseCommissionRule(Std(stored));
  switch (rule.kind) {
    case CommissionRule::Kind::Percent:
      return {0, QString::fromStdString(NumberText(rule.value))};
    case CommissionRule::Kind::PerUnit:
      return {1, QString::fromStdString(MoneyText(Money::FromDouble(rule.value)))};
    case CommissionRule::Kind::None:
      break;
  }
  return {};
}

std::optional<Money> ReadAmountBox(const QString& text) {
  QString t = text.trimmed();
  // The currency sign and commas are dropped, so "￥1,234.50" reads as 1234.50. An empty box is
  // zero Money. A value beyond the money limit, or one that does not parse, gives none.
  t.remove(QStringLiteral("￥")).remove(u',');
  if (t.isEmpty()) return Money();
  const std::optional<double> v = ParseDecimal(Std(t));
  if (!v) return std::nullopt;
  const Money m = Money::FromDouble(*v);
  if (!WithinMoneyLimit(m)) return std::nullopt;
  return m;
}

std::optional<double> ReadNumberBox(const QString& text) {
  const QString t = text.trimmed();
  // An empty box reads as 0.
  if (t.isEmpty()) return 0.0;
  return ParseDecimal(Std(t));
}

std::optional<double> ReadPointsRateBox(const QString& text, bool whole) {
  const std::optional<double> v = ReadNumberBox(text);
  // Values below 0 or above kMaxMoney are refused. When whole is set, 2.5 is refused and 2 is
  // kept. A value of -0.0 equals 0 and comes back as 0.0.
  if (!v || *v < 0 || *v > kMaxMoney.toDouble()) return std::nullopt;
  if (whole && std::floor(*v) != *v) return std::nullopt;
  return *v == 0 ? 0.0 : *v;  // never "-0"
}

QString PointsRateRefusal(const QString& label, bool whole) {
  return label + (whole ? QStringLiteral("须为不小于0的整数，请返回修改")
                        : QStringLiteral("须为不小于0的数字，请返回修改"));
}

bool IsReservedCode(const QString& code) {
  // Trimmed and case-insensitive, so " BK " is reserved.
  const QString c = code.trimmed();
  return c.compare(QLatin1String("bk"), Qt::CaseInsensitive) == 0 ||
         c.compare(QLatin1String("cz"), Qt::CaseInsensitive) == 0;
}
bool IsReservedName(const QString& name) {
  const QString n = name.trimmed();
  return n == QStringLiteral("办卡") || n == QStringLiteral("充值");
}
// The two built-in service rows, which keep their reserved code and name.
bool IsBuiltInId(int64_t goodsId) { return goodsId == -2 || goodsId == -3; }

// ---- one row ----

std::optional<GoodsRecord> FindGoods(db::Connection& conn, int64_t goodsId) {
  // Appended in place: moving the temporary of std::string(kRecordColumns) + "…"
  // draws a false -Warray-bounds from GCC 12 at -O2.
  std::string sql = kRecordColumns;
  sql += "WHERE goods_id = ?";
  db::Statement st = conn.prepare(sql);
  st.bind(1, goodsId);
  if (!st.step()) return std::nullopt;
  return ReadRecord(st);
}

std::optional<GoodsRecord> FindByBarcode(db::Connection& conn, const QString& barcode) {
  // When several rows share a barcode, the one first by rowid is taken.
  db::Statement st = conn.prepare(std::string(kRecordColumns) + "WHERE barcode = ? ORDER BY rowid LIMIT 1");
  st.bind(1, Std(barcode));
  if (!st.step()) return std::nullopt;
  return ReadRecord(st);
}

QStringList ClassNames(db::Connection& conn, int cType) {
  QStringList out;
  db::Statement st = conn.prepare("SELECT class_name FROM g_class WHERE c_type = ? ORDER BY rowid");
  st.bind(1, cType);
  while (st.step()) out << Text(st, 0);
  return out;
}

std::optional<double> ClassRate(db::Connection& conn, const QString& className) {
  // The first class of that name in table order. No class gives none.
  db::Statement st = conn.prepare("SELECT add_rate FROM g_class WHERE class_name = ? ORDER BY rowid LIMIT 1");
  st.bind(1, Std(className));
  if (!st.step()) return std::nullopt;
  return st.getDouble(0);
}

// ---- the goods editor ----

namespace {

// The amounts of a dialog, read box by box; the first bad one is named.
struct AmountReader {
  // Only the first failing box sets refusal. Later calls still parse and return 0 or zero Money,
  // so the caller can keep reading without branching.
  std::optional<SaveResult> refusal;
  Money money(const QString& text, const char* box, const char* label) {
    const std::optional<Money> v = ReadAmountBox(text);
    if (!v && !refusal)
      refusal = SaveResult::Refused(QString::fromUtf8(label) + QStringLiteral("输入不正确，请返回修改"),
                                    QString::fromLatin1(box));
    return v.value_or(Money());
  }
  double rate(const QString& text, const char* box, const char* label) {
    const std::optional<double> v = ReadPointsRateBox(text);
    if (!v && !refusal)
      refusal = SaveResult::Refused(PointsRateRefusal(QString::fromUtf8(label)), QString::fromLatin1(box));
    return v.value_or(0);
  }
  double number(const QString& text, const char* box, const char* label) {
    const std::optional<double> v = ReadNumberBox(text);
    if (!v && !refusal)
      refusal = SaveResult::Refused(QString::fromUtf8(label) + QStringLiteral("输入不正确，请返回修改"),
                                    QString::fromLatin1(box));
    return v.value_or(0);
  }
  void commission(const CommissionControls& c) {
    if (!CommissionNumberOk(c.number) && !refusal)
      refusal = SaveResult::Refused(QStringLiteral("提成数值格式不对!"), QStringLiteral("tichengEdt"));
  }
};

}  // namespace

// Boxes are read in a fixed order: rate, price, member price, amount, sold, cost, commission. The
// first bad one is refused along with its box name.
SaveResult SaveGoodsEdit(db::Connection& conn, const GoodsEdit& e, const QDate& today) {
  AmountReader r;
  const double rate = r.rate(e.rateText, "rateEdit", "积分比例");
  const Money price = r.money(e.priceText, "priceEdit", "零售价");
  const Money price2 = r.money(e.price2Text, "price2Edit", "会员价");
  const double amount = r.number(e.amountText, "amountEdit", "数量");
  const double sold = r.number(e.soldText, "soldEdit", "已卖出");
  std::optional<Money> cost;
  // When costText is absent, the costprice column is left untouched.
  if (e.costText) cost = r.money(*e.costText, "costpriceEdit", "商品进价");
  r.commission(e.commission);
  if (r.refusal) return *r.refusal;
  // Built-in ids are refused only after the boxes are checked.
  if (IsBuiltInId(e.goodsId)) return SaveResult::Refused(QStringLiteral("系统自带服务不能修改!"));

  db::Transaction t(conn);
  // hide = 0 makes a row hidden by an earlier delete visible again. in_date is set to today on
  // each save.
  std::string sql =
      R"(UPDATE goods SET class_name = ?, addup_rate = ?, name = ?, goods_no = ?, price = ?, price2 = ?,
           amount = ?, sold = ?, guige = ?, ticheng = ?, remark = ?, ifdis = ?, in_date = ?, hide = 0)";
  if (cost) sql += ", costprice = ?";
  // The g_type = 1 test means a service's id updates nothing and gets the "gone" refusal.
  sql += " WHERE goods_id = ? AND g_type = 1";
  db::Statement st = conn.prepare(sql);
  // i counts placeholders, so the optional costprice slot lands before goods_id.
  int i = 0;
  st.bind(++i, Std(e.className));
  st.bind(++i, rate);
  st.bind(++i, Std(e.name));
  st.bind(++i, Std(e.goodsNo));
  st.bind(++i, price.toDouble());
  st.bind(++i, price2.toDouble());
  st.bind(++i, amount);
  st.bind(++i, sold);
  st.bind(++i, Std(e.guige));
  st.bind(++i, TextOrNull(CommissionText(e.commission)));
  st.bind(++i, Std(e.remark));
  st.bind(++i, e.ifdis ? -1 : 0);
  st.bind(++i, Std(today.toString(kGoodsDateFormat)));
  if (cost) {
    // A cost of zero or less is stored as NULL.
    if (cost->units() > 0)
      st.bind(++i, cost->toDouble());
    else
      st.bindNull(++i);
  }
  st.bind(++i, e.goodsId);
  if (st.exec() != 1) return SaveResult::Refused(QStringLiteral("该商品已不存在，请刷新后再试"));
  t.commit();
  return SaveResult::Done(e.goodsId);
}

// ---- the service dialog ----

ServiceCodeCheck CheckServiceCode(db::Connection& conn, const QString& code, int64_t editingId) {
  ServiceCodeCheck out;
  const QString c = code.trimmed();
  if (c.isEmpty()) return out;
  std::optional<GoodsRecord> row = FindByBarcode(conn, c);
  // A reserved code is accepted only when the row being edited already holds it.
  if (IsReservedCode(c) && !(row && row->goodsId == editingId)) {
    out.kind = ServiceCodeCheck::Kind::Reserved;
    return out;
  }
  // A free code, or one held by the row being edited, returns the default check.
  if (!row || row->goodsId == editingId) return out;
  out.kind =
      row->gType == kServiceType ? ServiceCodeCheck::Kind::ExistingService : ServiceCodeCheck::Kind::Goods;
  out.row = std::move(row);
  return out;
}

SaveResult SaveService(db::Connection& conn, const ServiceEdit& e, const QDate& today) {
  const QString code = e.barcode.trimmed();
  // An empty code is refused with no message, naming only the box to focus.
  if (code.isEmpty()) return SaveResult::Refused({}, QStringLiteral("barcodeinputEdit"));
  AmountReader r;
  const double rate = r.rate(e.rateText, "rateEdit", "积分比例");
  const Money price = r.money(e.priceText, "priceEdit", "价格");
  const Money price2 = r.money(e.price2Text, "price2Edit", "会员价");
  r.commission(e.commission);
  if (r.refusal) return *r.refusal;

  db::Transaction t(conn);
  std::optional<GoodsRecord> current;
  if (e.goodsId != 0) {
    current = FindGoods(conn, e.goodsId);
    // An edit needs the row to still exist and to be a service.
    if (!current || current->gType != kServiceType)
      return SaveResult::Refused(QStringLiteral("该服务项目已不存在，请刷新后再试"));
  }
  // For a built-in id, current is always set here, because the check above returned otherwise.
  const bool builtIn = e.goodsId != 0 && IsBuiltInId(e.goodsId);
  // The built-in rows keep their code and name; nobody else may take them.
  const QString name = builtIn ? current->name : e.name;
  const QString barcode = builtIn ? current->barcode : code;
  if (!builtIn) {
    // When both the code and the name are reserved, the code box is the one named.
    if (IsReservedCode(barcode) || IsReservedName(name))
      return SaveResult::Refused(
          QStringLiteral("系统自带服务已占用,不能新增!"),
          IsReservedCode(barcode) ? QStringLiteral("barcodeinputEdit") : QStringLiteral("nameEdit"));
    // Any other row with this barcode blocks the save. The message depends on whether that row is
    // a service or goods.
    db::Statement other =
        conn.prepare("SELECT g_type FROM goods WHERE barcode = ? AND goods_id <> ? LIMIT 1");
    other.bind(1, Std(barcode)).bind(2, e.goodsId);
    if (other.step())
      return SaveResult::Refused(other.getInt(0) == kServiceType
                                     ? QStringLiteral("此编号已存在，请换一个编号")
                                     : QStringLiteral("此编号与商品编号重复。"),
                                 QStringLiteral("barcodeinputEdit"));
  }
  const std::string ticheng = Std(CommissionText(e.commission));
  const db::Value tichengValue = ticheng.empty() ? db::Value(db::Null{}) : db::Value(ticheng);
  const std::string date = Std(today.toString(kGoodsDateFormat));
  int64_t id = e.goodsId;
  // The update makes the row a service (g_type 2), clears costprice and goods_no, and sets amount
  // to kServiceStock. Built-in rows get hide -1; the others get 0.
  if (e.goodsId != 0) {
    // A built-in row stays hidden from the lists as it always was.
    conn.exec(
        R"(UPDATE goods SET barcode = ?, class_name = ?, addup_rate = ?, name = ?, price = ?,
             price2 = ?, ticheng = ?, remark = ?, ifdis = ?, g_type = 2, hide = ?, amount = ?,
             in_date = ?, costprice = NULL, goods_no = NULL
           WHERE goods_id = ?)",
        Std(barcode), Std(e.className), rate, Std(name), price.toDouble(), price2.toDouble(), tichengValue,
        Std(e.remark), e.ifdis ? -1 : 0, builtIn ? -1 : 0, kServiceStock, date, e.goodsId);
  } else {
    conn.exec(
        R"(INSERT INTO goods (barcode, class_name, addup_rate, name, price, price2, ticheng, remark,
             ifdis, g_type, hide, amount, in_date, costprice)
           VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 2, 0, ?, ?, NULL))",
        Std(barcode), Std(e.className), rate, Std(name), price.toDouble(), price2.toDouble(), tichengValue,
        Std(e.remark), e.ifdis ? -1 : 0, kServiceStock, date);
    id = conn.lastInsertRowid();
  }
  t.commit();
  // For a built-in row, the message shows the stored name rather than the typed one.
  return SaveResult::Done(id, QStringLiteral("名称为\"") + name + QStringLiteral("\"的服务项目已保存。"));
}

// ---- the class dialog ----

std::optional<ClassRecord> FindClass(db::Connection& conn, const QString& name) {
  // When names repeat, the class first by rowid is taken.
  db::Statement st = conn.prepare(
      "SELECT class_id, class_name, add_rate, c_type FROM g_class WHERE class_name = ? ORDER BY rowid");
  st.bind(1, Std(name));
  if (!st.step()) return std::nullopt;
  return ClassRecord{st.getInt(0), Text(st, 1), st.getDouble(2), static_cast<int>(st.getInt(3))};
}

SaveResult SaveClass(db::Connection& conn, const ClassEdit& e) {
  const QString name = e.name.trimmed();
  if (name.isEmpty()) return SaveResult::Refused({}, QStringLiteral("nameEdit"));
  const std::optional<double> rate = ReadPointsRateBox(e.rateText);
  if (!rate)
    return SaveResult::Refused(PointsRateRefusal(QStringLiteral("默认积分比例")), QStringLiteral("rateEdit"));
  // Any c_type other than 1 is saved as 0.
  const int type = e.cType == 1 ? 1 : 0;
  db::Transaction t(conn);
  int64_t id = e.classId;
  if (e.classId != 0) {
    // An edit matches by class_id. If no row changed, the class was deleted in the meantime.
    if (conn.exec("UPDATE g_class SET add_rate = ?, class_name = ?, c_type = ? WHERE class_id = ?", *rate,
                  Std(name), type, e.classId) != 1)
      return SaveResult::Refused(QStringLiteral("该类别已不存在，请刷新后再试"));
  } else {
    // A new class is refused when any class already has the name.
    if (conn.scalar("SELECT 1 FROM g_class WHERE class_name = ?", Std(name)))
      return SaveResult::Refused(QStringLiteral("类别已存在!"), QStringLiteral("nameEdit"));
    conn.exec("INSERT INTO g_class (class_name, add_rate, c_type) VALUES (?, ?, ?)", Std(name), *rate, type);
    id = conn.lastInsertRowid();
  }
  t.commit();
  return SaveResult::Done(id, QStringLiteral("已保存类别：") + name);
}

int DeleteClass(db::Connection& conn, const QString& name) {
  db::Transaction t(conn);
  // Deletes every g_class row of that name and returns how many; 0 when there was none.
  const int n = conn.exec("DELETE FROM g_class WHERE class_name = ?", Std(name));
  t.commit();
  return n;
}

// ---- deletes and the stock clear ----

DeleteResult DeleteCatalogRows(db::Connection& conn, const std::vector<int64_t>& goodsIds) {
  // The first pass checks every id and refuses the whole batch at the first guarded one, before
  // any row changes. A built-in id, a reserved code or name, or a scheme gift stops it.
  DeleteResult out;
  db::Transaction t(conn);
  for (int64_t id : goodsIds) {
    const std::optional<GoodsRecord> row = FindGoods(conn, id);
    if (IsBuiltInId(id) || (row && (IsReservedCode(row->barcode) || IsReservedName(row->name)))) {
      out.message = QStringLiteral("系统自带服务不能删除!");
      return out;
    }
    // A scheme's gift must stay, or the cards of the scheme would name nothing.
    if (const std::optional<QString> scheme = SchemeGivingGoods(conn, id)) {
      out.message = GiftGoodsRefusal(*scheme);
      return out;
    }
  }
  // The second pass runs only once every id has passed the checks.
  for (int64_t id : goodsIds) {
    // A row that sales or cards refer to is kept hidden, so they never point at nothing.
    const bool used = Exists(conn, "SELECT 1 FROM order_detail WHERE goods_id = ? LIMIT 1", id) ||
                      Exists(conn, "SELECT 1 FROM member_detail WHERE goods_id = ? LIMIT 1", id) ||
                      Exists(conn, "SELECT 1 FROM member WHERE goods_id = ? LIMIT 1", id);
    if (used) {
      // hidden counts the rows hidden, deleted counts the rows removed. An id with no goods row
      // adds to neither.
      out.hidden += conn.exec("UPDATE goods SET hide = -1 WHERE goods_id = ?", id);
    } else {
      // Price rows and special prices of the goods are deleted before the goods row itself.
      conn.exec("DELETE FROM goods_price WHERE goods_id = ?", id);
      conn.exec("DELETE FROM tejia WHERE goods_id = ?", id);
      out.deleted += conn.exec("DELETE FROM goods WHERE goods_id = ?", id);
    }
  }
  t.commit();
  // ok is set only after the second pass has finished and the transaction is committed.
  out.ok = true;
  return out;
}

int ClearAllStock(db::Connection& conn) {
  db::Transaction t(conn);
  // Only g_type 1 rows, the goods, are zeroed; services keep their amount. Returns the number of
  // rows changed.
  const int n = conn.exec("UPDATE goods SET amount = 0 WHERE g_type = 1");
  t.commit();
  return n;
}

}  // namespace shop::bo
