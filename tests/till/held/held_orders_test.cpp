// Held sales in the program folder: the index and the lines files, each hold
// and recall all or nothing.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <nlohmann/json.hpp>

#include "cashier/held/held_orders.h"
#include "cashier/sale/sale_engine.h"
#include "common/core/text/textfile.h"
#include "tests/support/till/fake_pricing_data.h"

using namespace shop::till;

namespace {

const QDateTime kNoon(QDate(2026, 3, 2), QTime(12, 0, 5));

SaleLine Line(const std::string& barcode, double quantity, double subtotal) {
  SaleLine l;
  l.barcode = barcode;
  l.name = "商品" + barcode;
  l.price = shop::Money::FromDouble(subtotal / (quantity == 0 ? 1 : quantity));
  l.quantity = quantity;
  l.subtotal = shop::Money::FromDouble(subtotal);
  l.goods_id = 7;
  l.rate = 100;
  return l;
}

HeldHeader Header(const QString& card = {}) {
  HeldHeader h;
  h.sum = "4.00";
  h.by = "收银员";
  h.card_id = card;
  h.ismember = !card.isEmpty();
  h.jifen = card.isEmpty() ? QString() : "120";
  h.zhekou = card.isEmpty() ? QString() : "90";
  return h;
}

class HeldFolder : public ::testing::Test {
 protected:
  QString folder() const { return dir.path() + "/"; }
  QByteArray read(const QString& name) const {
    QFile f(folder() + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  void write(const QString& name, const QByteArray& bytes) const {
    QFile f(folder() + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  QString hold(const QDateTime& at, const std::string& barcode = "A", const QString& card = {}) {
    const HoldResult r = HoldSale(folder(), Header(card), {Line(barcode, 2, 4)}, {"条码", "名称"}, at);
    EXPECT_TRUE(r.ok) << r.message.toStdString();
    return r.no;
  }
  QTemporaryDir dir;
};

}  // namespace

TEST_F(HeldFolder, AMissingIndexIsMadeAndTheEntryCarriesTheTenAttributesInOrder) {
  HeldHeader h = Header("8001");
  h.sales_id = 3;
  h.sales_no = "01";
  const HoldResult r = HoldSale(folder(), h, {Line("A", 1, 2)}, {}, kNoon);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.no, "60302120005");
  const QByteArray xml = read(kHeldIndexName);
  EXPECT_TRUE(xml.contains(
      R"(<item no="60302120005" date="2026-03-02 12:00" sum="4.00" by="收银员" card_id="8001" jifen="120" )"
      R"(zhekou="90" ismember="true" sales_id="3" sales_no="01"/>)"))
      << xml.toStdString();
  EXPECT_TRUE(QFile::exists(folder() + "60302120005.txt"));
}

TEST_F(HeldFolder, ThreeHoldsRecallTheMiddleLeavesTheOthers) {
  const QString a = hold(kNoon, "A");
  const QString b = hold(kNoon.addSecs(10), "B");
  const QString c = hold(kNoon.addSecs(20), "C");
  const TakeResult t = TakeHeldSale(folder(), b);
  ASSERT_TRUE(t.ok) << t.message.toStdString();
  ASSERT_EQ(t.lines.size(), 1u);
  EXPECT_EQ(t.lines[0].barcode, "B");
  RemoveHeldLines(folder(), b);
  const HeldIndex left = ReadHeldIndex(folder());
  ASSERT_EQ(left.items.size(), 2u);
  EXPECT_EQ(left.items[0].no, a);
  EXPECT_EQ(left.items[1].no, c);
  EXPECT_TRUE(QFile::exists(HeldLinesPath(folder(), a)));
  EXPECT_FALSE(QFile::exists(HeldLinesPath(folder(), b)));
  EXPECT_TRUE(QFile::exists(HeldLinesPath(folder(), c)));
}

TEST_F(HeldFolder, TwoHoldsInOneSecondGetTheirOwnNumbers) {
  const QString first = hold(kNoon, "A");
  const QString second = hold(kNoon, "B");
  EXPECT_EQ(first, "60302120005");
  EXPECT_EQ(second, "60302120006");
  EXPECT_EQ(TakeHeldSale(folder(), first).lines.at(0).barcode, "A");
  EXPECT_EQ(TakeHeldSale(folder(), second).lines.at(0).barcode, "B");
}

TEST_F(HeldFolder, ABrokenIndexRefusesTheHoldAndStaysUntouched) {
  const QByteArray broken = "<hlist><item no=\"1\"";
  write(kHeldIndexName, broken);
  const HoldResult r = HoldSale(folder(), Header(), {Line("A", 1, 2)}, {}, kNoon);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.message.startsWith(kHeldIndexBroken));
  // The reason in our own words, not the XML parser's English.
  EXPECT_FALSE(r.message.mid(kHeldIndexBroken.size()).contains(QRegularExpression("[A-Za-z]")))
      << r.message.toStdString();
  EXPECT_EQ(read(kHeldIndexName), broken);
  EXPECT_EQ(QDir(folder()).entryList({"*.txt"}).size(), 0);
}

TEST_F(HeldFolder, ASaveFailureAtEachStepLeavesEverythingAsItWas) {
  const QString kept = hold(kNoon, "A");
  const QByteArray index = read(kHeldIndexName);
  struct Row {
    const char* name;
    const char* failing;  // the file name part whose save fails
  };
  const Row rows[] = {{"lines file", ".txt"}, {"index", ".xml"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const HeldSaver failAt = [&](const QString& path, std::string_view bytes) {
      if (path.endsWith(row.failing)) return false;
      return shop::SaveFileAtomically(path.toStdString(), bytes);
    };
    const HoldResult h = HoldSale(folder(), Header(), {Line("B", 1, 2)}, {}, kNoon.addSecs(60), failAt);
    EXPECT_FALSE(h.ok);
    EXPECT_EQ(h.message, std::string(row.failing) == ".txt" ? kHeldLinesNotSaved : kHeldIndexNotSaved);
    EXPECT_EQ(read(kHeldIndexName), index);
    EXPECT_EQ(QDir(folder()).entryList({"*.txt"}), QStringList{kept + ".txt"});

    const TakeResult t = TakeHeldSale(folder(), kept, failAt);
    if (std::string(row.failing) == ".xml") {
      EXPECT_FALSE(t.ok);
      EXPECT_EQ(t.message, kHeldRecallNotSaved);
      QString message;
      EXPECT_FALSE(DeleteHeldSale(folder(), kept, &message, failAt));
      EXPECT_EQ(message, kHeldDeleteNotSaved);
    } else {
      EXPECT_TRUE(t.ok);  // taking back writes no lines file
      ASSERT_TRUE(shop::SaveFileAtomically((folder() + kHeldIndexName).toStdString(), index.toStdString()));
    }
    EXPECT_EQ(read(kHeldIndexName), index);
    EXPECT_TRUE(QFile::exists(HeldLinesPath(folder(), kept)));
  }
}

TEST_F(HeldFolder, RecallRefusesAMissingOrBrokenLinesFileAndKeepsTheEntry) {
  struct Row {
    const char* name;
    std::optional<QByteArray> bytes;  // none: the file removed
  };
  const Row rows[] = {
      {"missing", std::nullopt},
      {"not json", QByteArray("garbage")},
      {"other format", QByteArray(R"({"format":"x","version":1,"lines":[]})")},
      {"newer version", QByteArray(R"({"format":"tallowin-held-lines","version":2,"lines":[]})")},
      {"short row", QByteArray(R"({"format":"tallowin-held-lines","version":1,"lines":[{"cells":["a"]}]})")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    QDir(folder()).removeRecursively();
    QDir().mkpath(folder());
    const QString no = hold(kNoon);
    if (row.bytes) write(no + ".txt", *row.bytes);
    else QFile::remove(HeldLinesPath(folder(), no));
    const TakeResult t = TakeHeldSale(folder(), no);
    EXPECT_FALSE(t.ok);
    EXPECT_FALSE(t.message.isEmpty());
    EXPECT_EQ(ReadHeldIndex(folder()).items.size(), 1u);
  }
}

TEST_F(HeldFolder, AReturnLineKeepsItsLinkKindMarkAndRate) {
  SaleLine l = Line("R", -1, -3.33);
  l.kind = LineKind::ReturnOrder;
  l.lineMark = kMarkReturn;
  l.returnOf = "60301100000";
  l.rate = 33.3;
  l.memberPrice = shop::Money::FromDouble(9);
  l.ticheng = shop::Money::FromDouble(-1);
  const std::string bytes = HeldLinesBytes({l}, {});
  QString why;
  const auto back = ParseHeldLines(bytes, &why);
  ASSERT_TRUE(back) << why.toStdString();
  ASSERT_EQ(back->size(), 1u);
  const SaleLine& r = (*back)[0];
  EXPECT_EQ(r.kind, LineKind::ReturnOrder);
  EXPECT_EQ(r.lineMark, kMarkReturn);
  EXPECT_EQ(r.returnOf, "60301100000");
  EXPECT_DOUBLE_EQ(r.rate, 33.3);
  EXPECT_EQ(r.memberPrice, l.memberPrice);
  EXPECT_EQ(SaleLineCells(r), SaleLineCells(l));
}

TEST_F(HeldFolder, ANumberThatIsNotElevenDigitsIsListedButNeverAPath) {
  write(kHeldIndexName, R"(<?xml version="1.0"?><list><item no="../x" date="" sum="1.00" by="a" card_id="" )"
                        R"(jifen="" zhekou="" ismember="false" sales_id="-1" sales_no=""/></list>)");
  write("../x.txt", "{}");
  const HeldIndex index = ReadHeldIndex(folder());
  ASSERT_EQ(index.items.size(), 1u);
  EXPECT_FALSE(TakeHeldSale(folder(), "../x").ok);
  QString message;
  EXPECT_TRUE(DeleteHeldSale(folder(), "../x", &message));
  EXPECT_TRUE(ReadHeldIndex(folder()).items.empty());
  EXPECT_EQ(ReadHeldIndex(folder()).rootName, "list");
  EXPECT_TRUE(QFile::exists(folder() + "../x.txt"));
  QFile::remove(folder() + "../x.txt");
}

TEST_F(HeldFolder, ADeleteThatCannotSaveTheIndexKeepsTheEntry) {
  const QString no = hold(kNoon);
  write(kHeldIndexName, "<broken");
  QString message;
  EXPECT_FALSE(DeleteHeldSale(folder(), no, &message));
  EXPECT_EQ(message, kHeldIndexUnreadable);
  EXPECT_TRUE(QFile::exists(HeldLinesPath(folder(), no)));
}

namespace {

using json = nlohmann::ordered_json;

// A held lines file as the till writes it, then changed as a hostile or
// damaged file would be.
std::string Edited(const std::function<void(json&)>& edit) {
  SaleLine l = Line("A", 2, 4);
  l.costprice = shop::Money::FromDouble(1);
  json doc = json::parse(HeldLinesBytes({l}, {"条码"}));
  edit(doc);
  return doc.dump();
}
std::function<void(json&)> Cell(int cell, const char* text) {
  return [cell, text](json& d) { d["lines"][0]["cells"][cell] = text; };
}

struct HostileFile {
  const char* name;
  std::function<std::string()> bytes;
  QString message;  // what the recall says
};

}  // namespace

// Values no box could type, a file too big to read, a number that is a path:
// each refused with its reason, the index and the file left as they were.
TEST_F(HeldFolder, AHostileLinesFileIsRefusedAndChangesNothing) {
  const auto broken = [](const char* why) { return kHeldLinesBroken + QString::fromUtf8(why); };
  const HostileFile rows[] = {
      {"a quantity of 1e15", [] { return Edited(Cell(kCellQuantity, "1000000000000000")); }, broken("第1行的数量无效")},
      {"a quantity of 99,999,999", [] { return Edited(Cell(kCellQuantity, "99999999")); }, broken("第1行的数量无效")},
      {"a quantity that is no number", [] { return Edited(Cell(kCellQuantity, "1e5")); }, broken("第1行的数量无效")},
      {"a rate of 1e308", [] { return Edited([](json& d) { d["lines"][0]["rate"] = 1e308; }); },
       broken("第1行的折扣率无效")},
      {"a discount of 1000", [] { return Edited(Cell(kCellDiscount, "1000")); }, broken("第1行的折扣无效")},
      {"a price of 30 digits", [] { return Edited(Cell(kCellPrice, "123456789012345678901234567890")); },
       broken("第1行的单价无效")},
      {"a price of -3", [] { return Edited(Cell(kCellPrice, "-3")); }, broken("第1行的单价无效")},
      {"a price with letters", [] { return Edited(Cell(kCellPrice, "3元")); }, broken("第1行的单价无效")},
      {"an amount past the bound", [] { return Edited(Cell(kCellSubtotal, "1000000000000.01")); },
       broken("第1行的金额无效")},
      {"a member price of -1", [] { return Edited([](json& d) { d["lines"][0]["memberPrice"] = "-1"; }); },
       broken("第1行的会员价无效")},
      {"an unknown line kind", [] { return Edited(Cell(kCellLineKind, "9")); }, broken("第1行的行类型无效")},
      {"a goods id that is a path", [] { return Edited(Cell(kCellGoodsId, "../7")); }, broken("第1行的商品编号无效")},
      {"typed values whose recount passes the money bound",
       [] {
         return Edited([](json& d) {
           d["lines"][0]["cells"][kCellPrice] = "999999999999.00";
           d["lines"][0]["cells"][kCellQuantity] = "99999";
         });
       },
       broken(kLineAmountBeyondBound)},
      {"2,001 lines",
       [] {
         return Edited([](json& d) {
           const json line = d["lines"][0];
           for (int i = 0; i < 2000; ++i) d["lines"].push_back(line);
         });
       },
       broken("商品行过多")},
      {"nested a million deep", [] { return std::string(1000000, '['); }, broken("不是挂单文件")},
      {"a file of 50 MB",
       [] {
         std::string big = Edited([](json&) {});
         big.append(50u << 20, ' ');
         return big;
       },
       broken("文件过大")},
  };
  // The recount the till does, on an engine of its own.
  shop::till::test::FakePricingData data;
  const TillSettings settings;
  SaleEngine engine(data, settings);
  const HeldLinesCheck recounts = RecountOnScratchSale(engine, kNoon);
  for (const HostileFile& row : rows) {
    SCOPED_TRACE(row.name);
    QDir(folder()).removeRecursively();
    QDir().mkpath(folder());
    const QString no = hold(kNoon);
    const std::string bytes = row.bytes();
    ASSERT_TRUE(shop::WriteRawFile(HeldLinesPath(folder(), no).toStdString(), bytes));
    const QByteArray index = read(kHeldIndexName);

    EXPECT_EQ(CheckHeldSale(folder(), no, recounts), row.message);
    const TakeResult t = TakeHeldSale(folder(), no, {}, recounts);
    EXPECT_FALSE(t.ok);
    EXPECT_EQ(t.message, row.message);
    EXPECT_TRUE(t.lines.empty());
    EXPECT_EQ(read(kHeldIndexName), index);
    EXPECT_EQ(QFileInfo(HeldLinesPath(folder(), no)).size(), static_cast<qint64>(bytes.size()));
  }
}

TEST_F(HeldFolder, AFileWithinTheBoundsIsTakenBack) {
  shop::till::test::FakePricingData data;
  const TillSettings settings;
  SaleEngine engine(data, settings);
  const QString no = hold(kNoon);
  // At the edges of typing: a whole bound's worth, the largest quantity.
  SaleLine l = Line("A", 99999, 99999);
  l.price = shop::Money::FromYuan(1);
  l.rate = 100;
  ASSERT_TRUE(shop::WriteRawFile(HeldLinesPath(folder(), no).toStdString(), HeldLinesBytes({l}, {})));
  const TakeResult t = TakeHeldSale(folder(), no, {}, RecountOnScratchSale(engine, kNoon));
  ASSERT_TRUE(t.ok) << t.message.toStdString();
  ASSERT_EQ(t.lines.size(), 1u);
  EXPECT_DOUBLE_EQ(t.lines[0].quantity, 99999);
}
