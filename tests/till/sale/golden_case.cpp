/*
 * Loads sale cases from JSON files, builds the till's settings and pricing tables from each one,
 * and replays its steps against a SaleEngine before checking the result against the case's
 * "expect" block. CaseSettings and CaseTables read the case object, and WriteTables copies the
 * same tables into a database, so one case can run over either pricing source. RunCase builds a
 * CaseRun that holds the engine, the sale, the clock and the last message. It seeds the member and
 * the starting lines, then sends each step through StepActions and each expectation through
 * Expectations. Unknown keys and an empty or missing expect block are reported as non-fatal gtest
 * failures.
 */
#include "tests/till/sale/golden_case.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <map>
#include <optional>
#include <set>

#include "common/core/db/connection.h"
#include "common/core/text/numbers.h"

namespace shop::till::test {
namespace {

using Json = nlohmann::ordered_json;

// A missing or null key gives def and a string comes back as it is. Any other value is read as a
// double and formatted by NumberText, so a case may write 12.5 or "12.5".
std::string Str(const Json& j, const char* key, const std::string& def = {}) {
  if (!j.contains(key) || j[key].is_null()) return def;
  if (j[key].is_string()) return j[key].get<std::string>();
  return NumberText(j[key].get<double>());
}
bool Bool(const Json& j, const char* key, bool def = false) {
  // A missing or null key gives def. A present value must be a JSON boolean, because get<bool>
  // throws on any other type.
  return j.contains(key) && !j[key].is_null() ? j[key].get<bool>() : def;
}
double Num(const Json& j, const char* key, double def = 0) {
  if (!j.contains(key) || j[key].is_null()) return def;
  // A string that ParseDecimal cannot read falls back to def instead of failing: "abc" with def
  // 100 gives 100.
  if (j[key].is_string()) return ParseDecimal(j[key].get<std::string>()).value_or(def);
  return j[key].get<double>();
}

// The line texts a case names, by the names the files use.
const std::map<std::string, SaleCell>& CellsByName() {
  // These are the spellings that both the starting lines and the expected lines use. LineFromJson
  // and ExpectLines both read this map, so a new cell needs only an entry here. It is built once,
  // on first use.
  static const std::map<std::string, SaleCell> m = {{"barcode", kCellBarcode},
                                                    {"name", kCellName},
                                                    {"price", kCellPrice},
                                                    {"price2", kCellPrice2},
                                                    {"discount", kCellDiscount},
                                                    {"quantity", kCellQuantity},
                                                    {"subtotal", kCellSubtotal},
                                                    {"costprice", kCellCostprice},
                                                    {"costTotal", kCellCostTotal},
                                                    {"ifdis", kCellIfdis},
                                                    {"earnsPoints", kCellEarnsPoints},
                                                    {"addup_rate", kCellAddupRate},
                                                    {"goods_id", kCellGoodsId},
                                                    {"specialFlag", kCellSpecialFlag},
                                                    {"ticheng", kCellTicheng},
                                                    {"giftUnits", kCellGiftUnits},
                                                    {"lineKind", kCellLineKind}};
  return m;
}

void SetMember(Sale& sale, const Json& m) {
  // An explicit null member clears the membership. Callers call this only when the key is present,
  // so an absent key leaves the sale as it was.
  if (m.is_null()) {
    ClearMember(sale);
    return;
  }
  // A member object without "ismember" still counts as a member, and a missing zhekou becomes
  // "100".
  sale.ismember = Bool(m, "ismember", true);
  sale.card_id = Str(m, "card_id");
  sale.mtype = Str(m, "mtype");
  sale.mbatch = Str(m, "mbatch");
  sale.zhekou = Str(m, "zhekou", "100");
  sale.isbirthday = Bool(m, "isbirthday");
}

QDateTime ParseNow(const std::string& text) {
  // Expects ISO date-time text such as "2024-05-01T15:00:00+08:00". Bad text records a failure and
  // returns the invalid time, so the case keeps running.
  QDateTime t = QDateTime::fromString(QString::fromStdString(text), Qt::ISODate);
  if (!t.isValid()) ADD_FAILURE() << "bad time " << text;
  return t;
}

SaleLine LineFromJson(const Json& j) {
  SaleLineCellList cells;
  for (const auto& [key, value] : j.items()) {
    // memberPrice, rate and lineMark are accepted even though they are not cells. Any other
    // unknown key fails, which catches a misspelling such as "qty".
    if (key != "memberPrice" && key != "rate" && key != "lineMark" && !CellsByName().count(key))
      ADD_FAILURE() << "unknown line key " << key;
  }
  // Every cell is filled, and a cell the line omits becomes empty text.
  for (const auto& [name, cell] : CellsByName()) cells[cell] = Str(j, name.c_str());
  std::optional<std::string> memberPrice;
  // A present key sets the price, and a null one sets empty text. An absent key leaves it unset.
  if (j.contains("memberPrice")) memberPrice = Str(j, "memberPrice");
  // Without "rate", the discount cell is used, and 100 if that is empty or unreadable: a discount
  // of "85" gives a rate of 85.
  const double rate = Num(j, "rate", ParseDecimal(cells[kCellDiscount]).value_or(100));
  return SaleLineFromCells(cells, static_cast<int>(Num(j, "lineMark", 0)), rate, memberPrice);
}

}  // namespace

// The directory path is fixed at build time from SHOP_TEST_DATA_DIR.
std::vector<GoldenCase> LoadGoldenCases() {
  std::vector<GoldenCase> out;
  QDir dir(QStringLiteral(SHOP_TEST_DATA_DIR "/sale/cases"));
  // Only regular files are taken, sorted by name, so the test order is stable.
  for (const QString& f : dir.entryList({"*.json"}, QDir::Files, QDir::Name)) {
    QFile file(dir.filePath(f));
    // An unreadable file is skipped without a failure.
    if (!file.open(QIODevice::ReadOnly)) continue;
    GoldenCase gc;
    // completeBaseName drops only the last suffix: "a.b.json" becomes "a.b", which becomes the
    // test's name.
    gc.name = QFileInfo(f).completeBaseName().toStdString();
    // Json::parse throws on malformed text, and this happens while the tests are being
    // instantiated.
    gc.json = Json::parse(file.readAll().toStdString());
    out.push_back(std::move(gc));
  }
  return out;
}

TillSettings CaseSettings(const Json& c) {
  TillSettings s;
  // A case without "settings" gets a default-constructed TillSettings.
  if (!c.contains("settings")) return s;
  const Json& j = c["settings"];
  s.minDiscount = static_cast<int>(Num(j, "minDiscount", 0));
  s.discountPolicyOn = Bool(j, "discountPolicyOn");
  s.zeroStockWarning = Bool(j, "zeroStockWarning");
  s.holidayDoubleOn = Bool(j, "holidayDoubleOn");
  // Dates are written as yyyy-MM-dd. A missing date parses as an invalid QDate.
  s.holidayFrom = QDate::fromString(QString::fromStdString(Str(j, "holidayFrom")), "yyyy-MM-dd");
  s.holidayTo = QDate::fromString(QString::fromStdString(Str(j, "holidayTo")), "yyyy-MM-dd");
  s.birthdayDoubleOn = Bool(j, "birthdayDoubleOn");
  s.thresholdOn = Bool(j, "thresholdOn");
  s.thresholdAmount = ParseMoneyValue(Str(j, "thresholdAmount"));
  s.thresholdReduction = ParseMoneyValue(Str(j, "thresholdReduction"));
  s.thresholdSkipsSpecial = Bool(j, "thresholdSkipsSpecial");
  s.allDiscountOn = Bool(j, "allDiscountOn");
  // A missing allDiscountRate means 100, not 0.
  s.allDiscountRate = Num(j, "allDiscountRate", 100);
  s.discountOnDiscount = Bool(j, "discountOnDiscount");
  s.s4r5 = Bool(j, "s4r5");
  s.quzheng = Bool(j, "quzheng");
  s.round1 = Bool(j, "round1");
  // This is the only flag that defaults to on.
  s.bankCardBoxOn = Bool(j, "bankCardBoxOn", true);
  s.fuzzySearch = Bool(j, "fuzzySearch");
  return s;
}

PricingTables CaseTables(const Json& c) {
  PricingTables t;
  // value() with an empty array as the default means a missing section adds no rows. The same
  // holds for every section below.
  for (const Json& g : c.value("goods", Json::array())) {
    GoodsRow r;
    r.goods_id = static_cast<int64_t>(Num(g, "id"));
    r.barcode = Str(g, "barcode");
    r.goods_no = Str(g, "goods_no");
    // A missing name falls back to the barcode.
    r.name = Str(g, "name", r.barcode);
    r.guige = Str(g, "guige");
    r.unit = Str(g, "unit");
    r.price = ParseMoneyValue(Str(g, "price", "0"));
    r.price2 = ParseMoneyValue(Str(g, "price2", "0"));
    r.costprice = Str(g, "costprice", "0");
    r.addup_rate = Str(g, "addup_rate", "0");
    // A missing stock defaults to 100 units. It is stored as amount, which WriteTables writes to
    // goods.amount.
    r.amount = Num(g, "stock", 100);
    // The JSON key is "ifdis", and it sets noDiscount.
    r.noDiscount = Bool(g, "ifdis");
    r.hidden = Bool(g, "hidden");
    r.g_type = static_cast<int>(Num(g, "g_type", 1));
    r.ticheng = Str(g, "ticheng");
    t.goods.push_back(r);
  }
  // Slot times are kept as text. A missing price2 becomes "0".
  for (const Json& s : c.value("slots", Json::array()))
    t.timeSlots.push_back({static_cast<int64_t>(Num(s, "goods_id")), Str(s, "price"), Str(s, "price2", "0"),
                           Str(s, "from"), Str(s, "to")});
  for (const Json& k : c.value("classes", Json::array()))
    t.classes.push_back(
        {static_cast<int64_t>(Num(k, "type_id")), Str(k, "mtype"), static_cast<int>(Num(k, "mrate", 100))});
  for (const Json& s : c.value("specials", Json::array()))
    t.specials.push_back({static_cast<int64_t>(Num(s, "goods_id")), static_cast<int64_t>(Num(s, "mtype_id")),
                          Str(s, "tprice")});
  for (const Json& s : c.value("schemes", Json::array()))
    t.schemes.push_back({Str(s, "mbatch"), Str(s, "enddate")});
  for (const Json& g : c.value("gifts", Json::array()))
    t.gifts.push_back({Str(g, "mbatch"), static_cast<int64_t>(Num(g, "goods_id")), Num(g, "amount", 1)});
  for (const Json& u : c.value("used", Json::array()))
    t.used.push_back({Str(u, "card_id"), static_cast<int64_t>(Num(u, "goods_id")), Num(u, "sold", 1)});
  return t;
}

namespace {

// A number column's value: a REAL when the text reads, NULL when empty, else the text itself.
db::Value NumberValue(const std::string& text) {
  // "12.5" is stored as a REAL, "" as NULL, and text that does not parse, such as "n/a", is stored
  // as text.
  if (text.empty()) return db::Null{};
  if (auto d = ParseDecimal(text)) return *d;
  return text;
}

}  // namespace

void WriteTables(db::Connection& conn, const PricingTables& t) {
  // Every row is inserted inside this transaction, and tx.commit at the end commits them all
  // together.
  db::Transaction tx(conn);
  for (const GoodsRow& g : t.goods) {
    // The ifdis and hide flags are written as -1 for true and 0 for false. Prices go in as
    // doubles, and costprice and addup_rate go in through NumberValue.
    conn.exec(
        "INSERT INTO goods (goods_id, barcode, goods_no, name, guige, unit, price, price2, costprice, "
        "addup_rate, "
        "amount, ifdis, hide, g_type, ticheng) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        g.goods_id, g.barcode, g.goods_no, g.name, g.guige, g.unit, g.price.toDouble(), g.price2.toDouble(),
        NumberValue(g.costprice), NumberValue(g.addup_rate), g.amount, g.noDiscount ? -1 : 0,
        g.hidden ? -1 : 0, g.g_type, g.ticheng);
  }
  for (const SlotRow& s : t.timeSlots)
    conn.exec("INSERT INTO goods_price (goods_id, price, price2, from_time, to_time) VALUES (?,?,?,?,?)",
              s.goods_id, NumberValue(s.price), NumberValue(s.price2), s.from_time, s.to_time);
  for (const ClassRow& c : t.classes)
    conn.exec("INSERT INTO mtype (type_id, mtype, mrate) VALUES (?,?,?)", c.type_id, c.mtype, c.mrate);
  for (const SpecialRow& s : t.specials)
    conn.exec("INSERT INTO tejia (goods_id, mtype_id, tprice) VALUES (?,?,?)", s.goods_id, s.mtype_id,
              NumberValue(s.tprice));
  // Every scheme row gets type_id 0, and an empty enddate is written as NULL.
  for (const SchemeRow& s : t.schemes)
    conn.exec("INSERT INTO card_batch (type_id, mbatch, enddate) VALUES (0,?,?)", s.mbatch,
              s.enddate.empty() ? db::Value(db::Null{}) : db::Value(s.enddate));
  for (const GiftRow& g : t.gifts)
    conn.exec("INSERT INTO card_gift (mbatch, goods_id, amount) VALUES (?,?,?)", g.mbatch, g.goods_id,
              g.amount);
  for (const UsedRow& u : t.used)
    conn.exec("INSERT INTO member_detail (card_id, goods_id, sold) VALUES (?,?,?)", u.card_id, u.goods_id,
              u.sold);
  tx.commit();
}

namespace {

// What the steps of one case work on.
struct CaseRun {
  // settings and engine refer to RunCase's locals, which outlive the run.
  const TillSettings& settings;
  SaleEngine& engine;
  PricingData& data;
  UsedBook& book;
  // The sale is owned by the run, and every step changes it in place.
  Sale sale;
  // Each engine call is given this clock. The "now" key of a step moves it.
  QDateTime now;
  std::string message;  // the last message a step gave
};

void ScanStep(CaseRun& r, const Json& step) {
  // The scan code's message is kept even when a pick or a price entry follows.
  ScanOutcome o = r.engine.Scan(r.sale, step["scan"].get<std::string>(), r.now);
  r.message = o.code.message;
  // When the scan offers several rows, "pick" chooses one by index, and at() throws on an index
  // out of range. The outcome o is replaced so that a picked row needing a price reaches the
  // branch below.
  if (o.code.kind == CodeResult::Kind::Pick && step.contains("pick")) {
    o = r.engine.AddGoods(r.sale, o.code.rows.at(step["pick"].get<size_t>()), r.now);
  }
  // A price entry is made only when the engine asks for one and the step supplies a price. A
  // missing quantity is passed as empty text.
  if (o.needsPrice && step.contains("price")) {
    r.engine.AddGoods(r.sale, o.code.rows.front(), r.now,
                      ReadPriceEntry(Str(step, "price"), Str(step, "quantity")));
  }
}

void AppStep(CaseRun& r, const Json& step) {
  r.engine.AddAppGoods(r.sale, static_cast<int64_t>(Num(step["app"], "goods_id")),
                       static_cast<int64_t>(Num(step["app"], "amount")), r.now);
}

void QuantityStep(CaseRun& r, const Json& step) {
  const Json& q = step["quantity"];
  // The check is passed to ChangeQuantity even when it fails. The engine decides what a failed
  // check does.
  const QuantityCheck check = CheckQuantityText(Str(q, "text"));
  r.message = check.message;
  r.engine.ChangeQuantity(r.sale, static_cast<int>(Num(q, "line")), check, r.now);
}

void DeleteStep(CaseRun& r, const Json& step) { r.engine.Delete(r.sale, step["delete"].get<int>(), r.now); }

void LineDiscountStep(CaseRun& r, const Json& step) {
  const Json& d = step["lineDiscount"];
  const int index = static_cast<int>(Num(d, "line"));
  // Opening the dialog can refuse. Its message is then kept and the pay text is never checked.
  const DiscountOpen open = OpenLineDiscount(r.sale, index, r.settings);
  r.message = open.message;
  if (!open.ok) return;
  // The pay check's message replaces the open's message, so "expect.message" sees the later one.
  const PayCheck check = CheckDiscountAtOk(open.context, Str(d, "pay"));
  r.message = check.message;
  if (check.ok) r.engine.ApplyLineDiscount(r.sale, index, check, r.now);
}

void WholeDiscountStep(CaseRun& r, const Json& step) {
  const DiscountOpen open = OpenWholeOrderDiscount(r.sale, r.settings);
  // Only the pay check's message is recorded here, not the open's.
  const PayCheck check = CheckDiscountAtOk(open.context, Str(step["wholeDiscount"], "pay"));
  r.message = check.message;
  if (check.ok) r.engine.ApplyWholeOrderDiscount(r.sale, check, r.now);
}

void ApplyMemberStep(CaseRun& r, const Json&) { r.engine.ApplyMember(r.sale, r.now); }

void RecountStep(CaseRun& r, const Json& step) {
  // Recounts as many times as the step says. A value of 0 or less does nothing.
  for (int i = 0; i < step["recount"].get<int>(); ++i) r.engine.Recount(r.sale, r.now);
}

void MoneyOptStep(CaseRun& r, const Json&) { MoneyOpt(r.sale, r.settings); }

// Points are computed for the date part of the run's clock.
void PointsStep(CaseRun& r, const Json&) { ComputeSalePoints(r.sale, r.settings, r.now.date()); }

// What the order saving books for the free units, then the next sale with
// the same card.
void SaveStep(CaseRun& r, const Json&) {
  // Each line with free units is booked against the sale's card. The next sale with that card then
  // sees those units through the pricing data.
  for (const SaleLine& l : r.sale.lines)
    if (l.giftUnits > 0) r.book.add(r.sale.card_id, l.goods_id, l.giftUnits);
  // Clearing the lines and the selection starts an empty sale that keeps the same member, payment
  // and clock.
  r.sale.lines.clear();
  r.sale.selected = -1;
}

using StepHandler = void (*)(CaseRun&, const Json&);

// A step does at most one of these, after its settings below.
const std::map<std::string, StepHandler>& StepActions() {
  // Built once, on first use, and looked up by StepActionOf.
  static const std::map<std::string, StepHandler> m = {
      {"scan", ScanStep},
      {"app", AppStep},
      {"quantity", QuantityStep},
      {"delete", DeleteStep},
      {"lineDiscount", LineDiscountStep},
      {"wholeDiscount", WholeDiscountStep},
      {"applyMember", ApplyMemberStep},
      {"recount", RecountStep},
      {"moneyopt", MoneyOptStep},
      {"points", PointsStep},
      {"save", SaveStep},
  };
  return m;
}

// Keys that set something before the step's action.
const std::set<std::string> kStepSettings = {"now", "member", "cash"};
// What a scan step may say about the dialogs it opens.
const std::set<std::string> kScanOptions = {"pick", "price", "quantity"};

// The step's one action; a key the runner does not know fails the case.
std::optional<StepHandler> StepActionOf(const Json& step) {
  // "pick", "price" and "quantity" count as scan options only beside "scan". Without a scan,
  // "quantity" is the quantity action.
  const bool scan = step.contains("scan");
  std::optional<StepHandler> action;
  for (const auto& [key, value] : step.items()) {
    // {"scan":"123","quantity":"2"} skips quantity as an option, while {"quantity":{...}} alone
    // selects QuantityStep.
    if (kStepSettings.count(key) || (scan && key != "scan" && kScanOptions.count(key))) continue;
    auto it = StepActions().find(key);
    // An unknown key records a failure, and the loop goes on so that the other keys are still
    // checked.
    if (it == StepActions().end()) {
      ADD_FAILURE() << "unknown step key " << key;
      continue;
    }
    // A second action is reported, but the later key in document order still replaces the first.
    if (action) ADD_FAILURE() << "a second action in one step: " << key;
    action = it->second;
  }
  // Returns nullopt for a step that holds only settings, such as {"now": "..."}, which just moves
  // the clock.
  return action;
}

void ExpectLines(const Sale& sale, const Json& lines) {
  // ASSERT_EQ returns from this function on a count mismatch, so the indexing below stays in
  // range.
  ASSERT_EQ(sale.lines.size(), lines.size()) << "number of lines";
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i));
    const SaleLine& l = sale.lines[i];
    // Cells are compared as the text SaleLineCells renders.
    const SaleLineCellList cells = SaleLineCells(l);
    for (const auto& [key, value] : lines[i].items()) {
      if (key == "lineMark") {
        EXPECT_EQ(l.lineMark, value.get<int>()) << key;
      } else if (key == "rate") {
        // The rate is compared as a double, within 1e-9.
        EXPECT_NEAR(l.rate, value.get<double>(), 1e-9) << key;
      } else if (key == "memberPrice") {
        EXPECT_EQ(MemberPriceText(l.memberPrice), value.get<std::string>()) << key;
      } else {
        auto it = CellsByName().find(key);
        // ASSERT_NE returns from ExpectLines, so the checks of every later line are skipped.
        ASSERT_NE(it, CellsByName().end()) << "unknown line key " << key;
        // Expected cell values must be JSON strings, because get<std::string> throws on a number.
        EXPECT_EQ(cells[it->second], value.get<std::string>()) << key;
      }
    }
  }
}

void ExpectTotals(const Sale& sale, const Json& t) {
  const SaleTotals& s = sale.totals;
  // Money totals are compared through their text2 rendering.
  const std::map<std::string, Money> money = {{"due", s.due},
                                              {"unitTotal", s.unitTotal},
                                              {"listTotal", s.listTotal},
                                              {"noDiscount", s.noDiscount},
                                              {"specialSum", s.specialSum}};
  for (const auto& [key, value] : t.items()) {
    if (money.count(key)) {
      EXPECT_EQ(money.at(key).text2(), value.get<std::string>()) << key;
    } else if (key == "quantity") {
      EXPECT_EQ(s.quantityText, value.get<std::string>()) << key;
    } else if (key == "change") {
      // An absent change and a JSON null both read as "none", so a case writes null to expect no
      // change.
      EXPECT_EQ(s.change ? s.change->text2() : "none", value.is_null() ? "none" : value.get<std::string>())
          << key;
    } else if (key == "bankCardBoxEnabled") {
      EXPECT_EQ(s.bankCardBoxEnabled, value.get<bool>()) << key;
    } else {
      ADD_FAILURE() << "unknown total " << key;
    }
  }
}

using ExpectHandler = void (*)(const CaseRun&, const Json&);

// Each expect key maps to a checker that reads the finished CaseRun.
const std::map<std::string, ExpectHandler>& Expectations() {
  static const std::map<std::string, ExpectHandler> m = {
      {"lines", [](const CaseRun& r, const Json& v) { ExpectLines(r.sale, v); }},
      {"totals", [](const CaseRun& r, const Json& v) { ExpectTotals(r.sale, v); }},
      {"points", [](const CaseRun& r,
                    const Json& v) { EXPECT_NEAR(r.sale.jf_addup, v.get<double>(), 1e-9) << "points"; }},
      {"cost",
       [](const CaseRun& r, const Json& v) {
         EXPECT_EQ(SaleCostTotal(r.sale).text2(), v.get<std::string>()) << "cost";
       }},
      {"message",
       [](const CaseRun& r, const Json& v) { EXPECT_EQ(r.message, v.get<std::string>()) << "message"; }},
  };
  return m;
}

}  // namespace

// The run writes to data and book through the references it keeps, so both must outlive the call.
void RunCase(const GoldenCase& gc, PricingData& data, UsedBook& book) {
  const Json& c = gc.json;
  const TillSettings settings = CaseSettings(c);
  SaleEngine engine(data, settings);
  CaseRun run{settings, engine, data,
              book,     Sale{}, ParseNow(c.value("now", std::string("2024-05-01T15:00:00+08:00"))),
              {}};
  // The member and the starting lines are set before any step runs.
  if (c.contains("member")) SetMember(run.sale, c["member"]);
  for (const Json& l : c.value("lines", Json::array())) run.sale.lines.push_back(LineFromJson(l));

  int stepNo = 0;
  for (const Json& step : c.value("steps", Json::array())) {
    // The step's number and its JSON appear in every failure message raised while it runs.
    SCOPED_TRACE("step " + std::to_string(stepNo++) + ": " + step.dump());
    // The action is found first but run last, so the same step's "now", "member" and "cash"
    // already apply to it.
    const std::optional<StepHandler> action = StepActionOf(step);
    if (step.contains("now")) run.now = ParseNow(step["now"].get<std::string>());
    if (step.contains("member")) SetMember(run.sale, step["member"]);
    // Cash is stored as text on the sale's payment.
    if (step.contains("cash")) run.sale.pay.cash = Str(step, "cash");
    if (action) (*action)(run, step);
  }

  // A case that expects nothing proves nothing.
  if (!c.contains("expect") || !c["expect"].is_object() || c["expect"].empty()) {
    ADD_FAILURE() << "the case expects nothing";
    return;
  }
  // Every key of the expect block is checked. An unknown key fails, and the loop goes on.
  for (const auto& [key, value] : c["expect"].items()) {
    auto it = Expectations().find(key);
    if (it == Expectations().end()) {
      ADD_FAILURE() << "unknown expect key " << key;
      continue;
    }
    it->second(run, value);
  }
}

}  // namespace shop::till::test
