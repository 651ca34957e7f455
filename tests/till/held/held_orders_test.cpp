// Held sales in the program folder: the index and the lines files, each hold
// and recall all or nothing.
#include "cashier/held/held_orders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdint>
#include <cstring>
#include <functional>
#include <nlohmann/json.hpp>

#include "cashier/sale/sale_engine.h"
#include "common/core/text/textfile.h"
#include "tests/support/till/fake_pricing_data.h"

using namespace shop::till;

namespace {

const QDateTime kNoon(QDate(2026, 3, 2), QTime(12, 0, 5));

// Builds a one-line sale whose unit price is subtotal divided by quantity, so Line("A", 2, 4)
// gives price 2.00 and subtotal 4.00. A quantity of 0 divides by 1 instead, so Line("A", 0, 0)
// gets price 0 rather than a division by zero. The goods id and rate are fixed at 7 and 100.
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

// With a card id the header is a member's: ismember true, jifen "120" and zhekou "90". Without
// one, all three stay empty or false. The sum is always "4.00", whatever lines are held with it.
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

// Each test gets a fresh temporary directory that is removed when the fixture ends, so holds,
// indexes and litter never carry from one test to the next.
class HeldFolder : public ::testing::Test {
 protected:
  // The trailing slash matters because every helper and call joins names by plain concatenation,
  // as in folder() + "60302120005.txt".
  QString folder() const { return dir.path() + "/"; }
  QByteArray read(const QString& name) const {
    QFile f(folder() + name);
    // A file that cannot be opened reads as empty bytes, so a missing file compares equal to an
    // empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  void write(const QString& name, const QByteArray& bytes) const {
    QFile f(folder() + name);
    // An ASSERT inside a void helper returns only from the helper, so a failed open here ends the
    // write and the test carries on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  QString hold(const QDateTime& at, const std::string& barcode = "A", const QString& card = {}) {
    // Holds one line of quantity 2 and subtotal 4 with two column names. A failed hold is reported
    // through EXPECT, and its number is still returned for the caller to use.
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
  // The number follows from kNoon. With no earlier hold in the folder, the first number made in
  // that second is the one expected.
  EXPECT_EQ(r.no, "60302120005");
  const QByteArray xml = read(kHeldIndexName);
  // The whole item is matched as one substring, so the ten attributes must come out in exactly
  // this order and with these spellings. Swapping two attributes in the writer fails the test even
  // when every value is right.
  EXPECT_TRUE(xml.contains(
      R"(<item no="60302120005" date="2026-03-02 12:00" sum="4.00" by="收银员" card_id="8001" jifen="120" )"
      R"(zhekou="90" ismember="true" sales_id="3" sales_no="01"/>)"))
      << xml.toStdString();
  EXPECT_TRUE(QFile::exists(folder() + "60302120005.txt"));
}

// A count card's uses are kept beside the ten attributes, only on such a
// sale; an index written before (no mark, or one that does not read) comes
// back with none.
TEST_F(HeldFolder, ACountCardUseKeepsItsUsesInTheIndex) {
  HeldHeader h = Header("8003");
  h.cika = 2;
  const HoldResult r = HoldSale(folder(), h, {Line("次卡消费", 2, 0)}, {}, kNoon);
  ASSERT_TRUE(r.ok);
  (void)hold(kNoon.addSecs(10), "A", "8001");
  const QByteArray xml = read(kHeldIndexName);
  // sales_id -1 and an empty sales_no are what an entry carries when the header leaves them unset,
  // as Header() does.
  EXPECT_TRUE(xml.contains(R"(sales_id="-1" sales_no="" cika="2"/>)")) << xml.toStdString();
  EXPECT_EQ(xml.count("cika="), 1) << "only on the count card's sale";
  const TakeResult t = TakeHeldSale(folder(), r.no);
  ASSERT_TRUE(t.ok) << t.message.toStdString();
  EXPECT_EQ(t.header.cika, 2);

  // The three marks cover no attribute at all, one that is not a number, and a negative one. Each
  // must read back as 0 uses rather than failing the whole index.
  for (const char* mark : {"", R"( cika="x")", R"( cika="-3")"}) {
    write(kHeldIndexName,
          QByteArray(R"(<list><item no="60302120009" card_id="8003" ismember="true" sales_id="-1")") + mark +
              "/></list>");
    const HeldIndex index = ReadHeldIndex(folder());
    ASSERT_EQ(index.items.size(), 1u) << mark;
    EXPECT_EQ(index.items[0].cika, 0) << mark;
  }
}

TEST_F(HeldFolder, ThreeHoldsRecallTheMiddleLeavesTheOthers) {
  // The holds are ten seconds apart so each gets its own number and lines file.
  const QString a = hold(kNoon, "A");
  const QString b = hold(kNoon.addSecs(10), "B");
  const QString c = hold(kNoon.addSecs(20), "C");
  const TakeResult t = TakeHeldSale(folder(), b);
  ASSERT_TRUE(t.ok) << t.message.toStdString();
  ASSERT_EQ(t.lines.size(), 1u);
  EXPECT_EQ(t.lines[0].barcode, "B");
  // The take has already dropped b's index entry, as the save-failure test shows by restoring the
  // index after a take. RemoveHeldLines then deletes only b's file, and a and c keep both their
  // entries and their files in their original order.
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
  // A second hold in the same second gets the next number up instead of overwriting the first.
  // Each number then recalls its own line.
  EXPECT_EQ(second, "60302120006");
  EXPECT_EQ(TakeHeldSale(folder(), first).lines.at(0).barcode, "A");
  EXPECT_EQ(TakeHeldSale(folder(), second).lines.at(0).barcode, "B");
}

TEST_F(HeldFolder, ABrokenIndexRefusesTheHoldAndStaysUntouched) {
  // The root element is never closed, so the index cannot be parsed.
  const QByteArray broken = "<hlist><item no=\"1\"";
  write(kHeldIndexName, broken);
  const HoldResult r = HoldSale(folder(), Header(), {Line("A", 1, 2)}, {}, kNoon);
  EXPECT_FALSE(r.ok);
  // The refusal reason is kHeldIndexBroken followed by a detail.
  EXPECT_TRUE(r.message.startsWith(kHeldIndexBroken));
  // The reason in our own words, not the XML parser's English.
  EXPECT_FALSE(r.message.mid(kHeldIndexBroken.size()).contains(QRegularExpression("[A-Za-z]")))
      << r.message.toStdString();
  EXPECT_EQ(read(kHeldIndexName), broken);
  // No .txt file appears, which shows the index is read and judged before any lines file is
  // written.
  EXPECT_EQ(QDir(folder()).entryList({"*.txt"}).size(), 0);
}

TEST_F(HeldFolder, ASaveFailureAtEachStepLeavesEverythingAsItWas) {
  const QString kept = hold(kNoon, "A");
  const QByteArray index = read(kHeldIndexName);
  struct Row {
    const char* name;
    const char* failing;  // the file name part whose save fails
  };
  // The lines-file row runs first, then the index row. Each row's saver fails only the save whose
  // path ends in its suffix.
  const Row rows[] = {{"lines file", ".txt"}, {"index", ".xml"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Every other save goes through to SaveFileAtomically, so a row fails exactly one step of the
    // hold and lets the rest proceed as normal.
    const HeldSaver failAt = [&](const QString& path, std::string_view bytes) {
      if (path.endsWith(row.failing)) return false;
      return shop::SaveFileAtomically(path.toStdString(), bytes);
    };
    // The hold is made 60 s after kept's so it would get a different number if it went through.
    const HoldResult h = HoldSale(folder(), Header(), {Line("B", 1, 2)}, {}, kNoon.addSecs(60), failAt);
    EXPECT_FALSE(h.ok);
    EXPECT_EQ(h.message, std::string(row.failing) == ".txt" ? kHeldLinesNotSaved : kHeldIndexNotSaved);
    // Both checks must pass in both rows. When the index save fails after the lines file was
    // written, that lines file must be gone again, leaving only kept's file.
    EXPECT_EQ(read(kHeldIndexName), index);
    EXPECT_EQ(QDir(folder()).entryList({"*.txt"}), QStringList{kept + ".txt"});

    // The take of kept reuses the same saver. Taking and deleting both rewrite the index, so only
    // the index row makes them fail. In that row both must also leave the entry and its file in
    // place.
    const TakeResult t = TakeHeldSale(folder(), kept, failAt);
    if (std::string(row.failing) == ".xml") {
      EXPECT_FALSE(t.ok);
      EXPECT_EQ(t.message, kHeldRecallNotSaved);
      QString message;
      EXPECT_FALSE(DeleteHeldSale(folder(), kept, &message, failAt));
      EXPECT_EQ(message, kHeldDeleteNotSaved);
    } else {
      EXPECT_TRUE(t.ok);  // taking back writes no lines file
      // In the lines-file row the take succeeded and dropped kept's entry. Writing the saved index
      // back restores kept for the checks below and for the next row.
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
  // The rows cover a missing file, bytes that are not JSON, a wrong format name, an unsupported
  // version, and a row with a single cell. Each of these is refused.
  const Row rows[] = {
      {"missing", std::nullopt},
      {"not json", QByteArray("garbage")},
      {"other format", QByteArray(R"({"format":"x","version":1,"lines":[]})")},
      {"newer version", QByteArray(R"({"format":"tallowin-held-lines","version":2,"lines":[]})")},
      {"short row", QByteArray(R"({"format":"tallowin-held-lines","version":1,"lines":[{"cells":["a"]}]})")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The folder is rebuilt for each row, so every row starts from a single fresh hold.
    QDir(folder()).removeRecursively();
    QDir().mkpath(folder());
    const QString no = hold(kNoon);
    if (row.bytes)
      write(no + ".txt", *row.bytes);
    else
      QFile::remove(HeldLinesPath(folder(), no));
    const TakeResult t = TakeHeldSale(folder(), no);
    EXPECT_FALSE(t.ok);
    EXPECT_FALSE(t.message.isEmpty());
    // A refused recall leaves the entry in the index, so the sale can still be deleted or recalled
    // once its file is readable.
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
  // The line goes through bytes and back without the folder, so only the lines format is under
  // test here.
  const std::string bytes = HeldLinesBytes({l}, {});
  QString why;
  const auto back = ParseHeldLines(bytes, &why);
  ASSERT_TRUE(back) << why.toStdString();
  ASSERT_EQ(back->size(), 1u);
  const SaleLine& r = (*back)[0];
  EXPECT_EQ(r.kind, LineKind::ReturnOrder);
  EXPECT_EQ(r.lineMark, kMarkReturn);
  EXPECT_EQ(r.returnOf, "60301100000");
  // A rate of 33.3 is not a whole number, so this checks that it is stored as a double and not
  // rounded.
  EXPECT_DOUBLE_EQ(r.rate, 33.3);
  EXPECT_EQ(r.memberPrice, l.memberPrice);
  // Comparing the cells covers every shown column, on top of the fields checked one by one above.
  EXPECT_EQ(SaleLineCells(r), SaleLineCells(l));
}

TEST_F(HeldFolder, ANumberThatIsNotElevenDigitsIsListedButNeverAPath) {
  // The index names a sale "../x". A file of that name is put one directory up, outside the
  // temporary folder, so joining the number into a path would reach it.
  write(kHeldIndexName, R"(<?xml version="1.0"?><list><item no="../x" date="" sum="1.00" by="a" card_id="" )"
                        R"(jifen="" zhekou="" ismember="false" sales_id="-1" sales_no=""/></list>)");
  write("../x.txt", "{}");
  const HeldIndex index = ReadHeldIndex(folder());
  ASSERT_EQ(index.items.size(), 1u);
  // The take refuses the number because it is not eleven digits, so the outside file is never read
  // as held lines.
  EXPECT_FALSE(TakeHeldSale(folder(), "../x").ok);
  QString message;
  // Deleting still removes the entry from the index, and the rewritten index keeps the root name
  // it was read with, "list".
  EXPECT_TRUE(DeleteHeldSale(folder(), "../x", &message));
  EXPECT_TRUE(ReadHeldIndex(folder()).items.empty());
  EXPECT_EQ(ReadHeldIndex(folder()).rootName, "list");
  EXPECT_TRUE(QFile::exists(folder() + "../x.txt"));
  // The outside file sits beyond the temporary directory, so it is removed by hand.
  QFile::remove(folder() + "../x.txt");
}

TEST_F(HeldFolder, ADeleteThatCannotSaveTheIndexKeepsTheEntry) {
  const QString no = hold(kNoon);
  // After a good hold the index is overwritten with bytes that do not parse, so the delete cannot
  // read the index it would have to rewrite.
  write(kHeldIndexName, "<broken");
  QString message;
  EXPECT_FALSE(DeleteHeldSale(folder(), no, &message));
  EXPECT_EQ(message, kHeldIndexUnreadable);
  // The refused delete leaves the lines file in place.
  EXPECT_TRUE(QFile::exists(HeldLinesPath(folder(), no)));
}

namespace {

using json = nlohmann::ordered_json;

// A held lines file as the till writes it, then changed as a hostile or
// damaged file would be.
std::string Edited(const std::function<void(json&)>& edit) {
  // The starting file is one the till writes itself: one line with a cost price and one column
  // name. Each row then changes a single thing in it.
  SaleLine l = Line("A", 2, 4);
  l.costprice = shop::Money::FromDouble(1);
  // Parsing as ordered_json keeps the key order, so the dumped file differs from the written one
  // only by the edit.
  json doc = json::parse(HeldLinesBytes({l}, {"条码"}));
  edit(doc);
  return doc.dump();
}
std::function<void(json&)> Cell(int cell, const char* text) {
  // Overwrites one cell of the first line with a text, the way a typed value is stored.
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
  // Each expected message is kHeldLinesBroken followed by the reason, which names the row as 第1行
  // for the first line.
  const auto broken = [](const char* why) { return kHeldLinesBroken + QString::fromUtf8(why); };
  const HostileFile rows[] = {
      {"a quantity of 1e15", [] { return Edited(Cell(kCellQuantity, "1000000000000000")); },
       broken("第1行的数量无效")},
      {"a quantity of 99,999,999", [] { return Edited(Cell(kCellQuantity, "99999999")); },
       broken("第1行的数量无效")},
      {"a quantity that is no number", [] { return Edited(Cell(kCellQuantity, "1e5")); },
       broken("第1行的数量无效")},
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
      {"a goods id that is a path", [] { return Edited(Cell(kCellGoodsId, "../7")); },
       broken("第1行的商品编号无效")},
      {"typed values whose recount passes the money bound",
       [] {
         return Edited([](json& d) {
           d["lines"][0]["cells"][kCellPrice] = "999999999999.00";
           // Each value on its own is within its bounds, and a quantity of 99999 is accepted in
           // the next test. Their product, about 999,999,999,999 × 99,999 ≈ 1.0e17, is far past
           // the 1,000,000,000,000.01 already refused as an amount. The recount must therefore
           // refuse the line.
           d["lines"][0]["cells"][kCellQuantity] = "99999";
         });
       },
       broken(kLineAmountBeyondBound)},
      {"2,001 lines",
       [] {
         return Edited([](json& d) {
           const json line = d["lines"][0];
           // The 2,000 copies plus the original line make 2,001 lines.
           for (int i = 0; i < 2000; ++i) d["lines"].push_back(line);
         });
       },
       broken("商品行过多")},
      {"nested a million deep", [] { return std::string(1000000, '['); }, broken("不是挂单文件")},
      {"a sold line of quantity -5",
       [] {
         return Edited([](json& d) {
           d["lines"][0]["cells"][kCellQuantity] = "-5";
           // The quantity and amount agree with each other (-5 at 3.00 is -15.00), but a negative
           // quantity is refused for this kind of line.
           d["lines"][0]["cells"][kCellSubtotal] = "-15.00";
         });
       },
       broken("第1行的数量无效")},
      {"a return of a receipt with a positive amount",
       [] {
         return Edited([](json& d) {
           d["lines"][0]["cells"][kCellLineKind] = "2";
           // The kind and mark make this a return, so the positive 4.00 amount left in place is
           // refused.
           d["lines"][0]["cells"][kCellQuantity] = "-2";
           d["lines"][0]["lineMark"] = kMarkReturn;
         });
       },
       broken("第1行的金额无效")},
      {"a return by code with a positive quantity",
       [] {
         return Edited([](json& d) {
           d["lines"][0]["cells"][kCellLineKind] = "3";
           // Only the amount is made negative, so the quantity of 2 keeps the wrong sign for this
           // kind and is refused.
           d["lines"][0]["cells"][kCellSubtotal] = "-4.00";
         });
       },
       broken("第1行的数量无效")},
      {"a mark of 2^32 + 1", [] { return Edited([](json& d) { d["lines"][0]["lineMark"] = 4294967297LL; }); },
       broken("第1行的标记无效")},
      {"a mark of 2^64 - 1",
       [] { return Edited([](json& d) { d["lines"][0]["lineMark"] = 18446744073709551615ULL; }); },
       broken("第1行的标记无效")},
      {"a mark of -1", [] { return Edited([](json& d) { d["lines"][0]["lineMark"] = -1; }); },
       broken("第1行的标记无效")},
      {"a mark of 1.5", [] { return Edited([](json& d) { d["lines"][0]["lineMark"] = 1.5; }); },
       broken("第1行的标记无效")},
      {"a version of 2^32 + 1", [] { return Edited([](json& d) { d["version"] = 4294967297LL; }); },
       broken("挂单文件的版本不支持")},
      {"a version as a text", [] { return Edited([](json& d) { d["version"] = "1"; }); },
       broken("挂单文件的版本不支持")},
      {"goods id -1 on goods", [] { return Edited(Cell(kCellGoodsId, "-1")); },
       broken("第1行的商品编号无效")},
      {"the card fee's goods id -2", [] { return Edited(Cell(kCellGoodsId, "-2")); },
       broken("第1行的商品编号无效")},
      {"the recharge's goods id -3", [] { return Edited(Cell(kCellGoodsId, "-3")); },
       broken("第1行的商品编号无效")},
      {"a goods id past 64 bits", [] { return Edited(Cell(kCellGoodsId, "9223372036854775808")); },
       broken("第1行的商品编号无效")},
      {"free units of -1", [] { return Edited(Cell(kCellGiftUnits, "-1")); }, broken("第1行的赠送数量无效")},
      // What a fuzzer found: a number too big for its type where a text belongs.
      {"a format that is a huge number",
       [] { return std::string(R"({"format":)") + std::string(400, '5') + "}"; }, broken("不是挂单文件")},
      {"a format that is a number", [] { return std::string(R"({"format":5555})"); }, broken("不是挂单文件")},
      {"lines that are an object", [] { return Edited([](json& d) { d["lines"] = json::object(); }); },
       broken("缺少商品行")},
      {"a file of 50 MB",
       [] {
         std::string big = Edited([](json&) {});
         // The spaces keep the file valid JSON. 50u << 20 is 52,428,800 bytes, so the refusal can
         // only come from the file's size.
         big.append(50u << 20, ' ');
         return big;
       },
       broken("文件过大")},
  };
  // The recount the till does, on an engine of its own.
  shop::till::test::FakePricingData data;
  const TillSettings settings;
  SaleEngine engine(data, settings);
  // A real SaleEngine on fake pricing data recounts the lines, as the till would, without touching
  // any sale in progress.
  const HeldLinesCheck recounts = RecountOnScratchSale(engine, kNoon);
  for (const HostileFile& row : rows) {
    SCOPED_TRACE(row.name);
    QDir(folder()).removeRecursively();
    QDir().mkpath(folder());
    const QString no = hold(kNoon);
    const std::string bytes = row.bytes();
    // WriteRawFile puts the bytes down exactly as given and bypasses the saver the held code uses.
    ASSERT_TRUE(shop::WriteRawFile(HeldLinesPath(folder(), no).toStdString(), bytes));
    // The index is read only after the hold, so the checks below compare against the index as it
    // stands with this sale's entry in it.
    const QByteArray index = read(kHeldIndexName);

    // CheckHeldSale must give the same reason the take gives, without taking anything.
    EXPECT_EQ(CheckHeldSale(folder(), no, recounts), row.message);
    const TakeResult t = TakeHeldSale(folder(), no, {}, recounts);
    EXPECT_FALSE(t.ok);
    EXPECT_EQ(t.message, row.message);
    EXPECT_TRUE(t.lines.empty());
    EXPECT_EQ(read(kHeldIndexName), index);
    // The file keeps its size, so the refusal did not rewrite or truncate it.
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

// Lines the till itself makes read back whatever their sign, as long as it is
// their kind's: a count-card use (goods id -1), a sold line a reduction took
// below 0, a sold line of quantity 0, the returns' negatives.
TEST_F(HeldFolder, LinesOfEveryKindTheTillMakesReadBack) {
  struct Case {
    const char* name;
    std::function<SaleLine()> line;
  };
  const Case cases[] = {
      {"a count-card use",
       [] {
         SaleLine l = MakeCountCardLine("3", shop::Money::FromYuan(6));
         return l;
       }},
      {"a sold line a reduction took below 0",
       [] {
         SaleLine l = Line("A", 1, 2);
         // A quantity of 1 at 2.00 whose subtotal a reduction took to -5 must still read back.
         l.subtotal = shop::Money::FromYuan(-5);
         return l;
       }},
      {"a sold line of quantity 0", [] { return Line("A", 0, 0); }},
      {"a return of a receipt",
       [] {
         SaleLine l = Line("R", -2, -6);
         l.kind = LineKind::ReturnOrder;
         l.lineMark = kMarkReturn;
         // A rate of 150 is above 100 and must survive the round trip.
         l.rate = 150;
         return l;
       }},
      {"a return by code at a special price",
       [] {
         SaleLine l = Line("R", -1, -3);
         l.kind = LineKind::ReturnCode;
         l.lineMark = kMarkSpecial;
         return l;
       }},
      {"the largest goods id",
       [] {
         SaleLine l = Line("A", 1, 2);
         // INT64_MAX is accepted as a goods id, while 9223372036854775808, one more, is refused in
         // the hostile rows.
         l.goods_id = INT64_MAX;
         return l;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SaleLine l = c.line();
    QString why;
    const auto back = ParseHeldLines(HeldLinesBytes({l}, {}), &why);
    ASSERT_TRUE(back) << why.toStdString();
    ASSERT_EQ(back->size(), 1u);
    // Both the visible cells and the mark must come back equal, not only the line being accepted.
    EXPECT_EQ(SaleLineCells((*back)[0]), SaleLineCells(l));
    EXPECT_EQ((*back)[0].lineMark, l.lineMark);
  }
}

// Whatever the bytes, the reader answers with lines or a reason.
TEST_F(HeldFolder, NoBytesMakeTheReaderThrow) {
  // Each input is malformed in a different way: a number too big for any integer where the format
  // belongs, a version past the double range, cells that are null or numbers, a negative version,
  // the format given as an array, raw bytes with a NUL, and nothing at all.
  const std::string inputs[] = {
      std::string(R"({"format":)") + std::string(400, '5') + "}",
      R"({"format":"tallowin-held-lines","version":1e400})",
      R"({"format":"tallowin-held-lines","version":1,"lines":[{"cells":null}]})",
      R"({"format":"tallowin-held-lines","version":1,"lines":[{"cells":[1,2]}]})",
      R"({"format":"tallowin-held-lines","version":-1,"lines":[]})",
      R"({"format":["tallowin-held-lines"]})",
      std::string("\xff\xfe\x00{", 4),
      "",
  };
  for (const std::string& bytes : inputs) {
    SCOPED_TRACE(bytes.substr(0, 60));
    QString why;
    std::optional<std::vector<SaleLine>> lines;
    // The reader must turn every failure into an empty result with a non-empty reason. An
    // exception escaping here fails the test.
    EXPECT_NO_THROW(lines = ParseHeldLines(bytes, &why));
    EXPECT_FALSE(lines);
    EXPECT_FALSE(why.isEmpty());
  }
}

namespace {

// Repeats one item under an hlist root. Reserving the full size up front keeps 200,000 appends
// from reallocating again and again.
QByteArray IndexOf(std::size_t items, const char* item) {
  QByteArray xml = R"(<?xml version="1.0"?><hlist>)";
  xml.reserve(static_cast<qsizetype>(items * std::strlen(item) + 64));
  for (std::size_t i = 0; i < items; ++i) xml += item;
  return xml + "</hlist>";
}

}  // namespace

// An index far beyond what a till holds is refused whole, by its size before
// it is read or by its count while it is read, and a hold never makes one.
TEST_F(HeldFolder, AnIndexBeyondItsBoundsIsRefused) {
  const char* small = R"(<item no="60302120005"/>)";
  struct Case {
    const char* name;
    QByteArray bytes;
    HeldIndex::State state;
    QString error;
  };
  // The item used is 24 bytes. 200,000 copies make about 4.8 MB and are refused by size before
  // parsing. 1,001 copies make about 24 KB, which passes the size check and is refused by count
  // while reading.
  const Case cases[] = {
      {"200,000 items", IndexOf(200000, small), HeldIndex::State::Broken, "文件过大"},
      {"1,001 items within the size", IndexOf(1001, small), HeldIndex::State::Broken, "挂单超过1000笔"},
      {"a file of blanks past the size",
       QByteArray(R"(<hlist>)") + QByteArray(kHeldIndexMaxBytes, ' ') + "</hlist>", HeldIndex::State::Broken,
       "文件过大"},
      {"1,000 items", IndexOf(1000, small), HeldIndex::State::Ok, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write(kHeldIndexName, c.bytes);
    const HeldIndex index = ReadHeldIndex(folder());
    EXPECT_EQ(index.state, c.state);
    EXPECT_EQ(index.error, c.error);
    if (c.state == HeldIndex::State::Broken) {
      EXPECT_TRUE(index.items.empty());
      const HoldResult r = HoldSale(folder(), Header(), {Line("A", 1, 2)}, {}, kNoon);
      EXPECT_FALSE(r.ok);
      // The hold refuses with the same reason the read gave, after kHeldIndexBroken, and leaves
      // the file byte for byte as written.
      EXPECT_EQ(r.message, kHeldIndexBroken + c.error);
      EXPECT_EQ(read(kHeldIndexName), c.bytes);
    }
  }
  // A full index takes no more: the next hold would make one that no longer reads.
  write(kHeldIndexName, IndexOf(kHeldIndexMaxItems, small));
  const HoldResult full = HoldSale(folder(), Header(), {Line("A", 1, 2)}, {}, kNoon);
  EXPECT_FALSE(full.ok);
  EXPECT_EQ(full.message, kHeldIndexFull);
  EXPECT_EQ(read(kHeldIndexName), IndexOf(kHeldIndexMaxItems, small));
  // No lines file: only the index and the lock beside it.
  EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
            (QStringList{kHeldIndexName, kHeldIndexName + ".lock"}));
}

namespace {

// The modification time is what the litter sweep judges age by. setFileTime works only on an open
// file, hence the ReadWrite open.
void Age(const QString& path, const QDateTime& when) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

}  // namespace

// What kills during holds and recalls leave: lines files no entry names and
// the temporaries of atomic writes. Only the till's own names, in its own
// folder, old enough not to be another till's hold under way.
TEST_F(HeldFolder, ACrashesLitterIsClearedAndNothingElse) {
  const QDateTime now(QDate(2026, 3, 2), QTime(12, 0));
  // Old files are an hour before now and fresh ones 30 s before. The sweep gets now passed in, so
  // ages are measured against this moment and not the clock.
  const QDateTime old = now.addSecs(-3600);
  const QString kept = hold(old);
  QTemporaryDir outside;
  // This file has a held-lines name but lives outside the folder. It is reached only through the
  // symlink made below, which the sweep must leave alone, along with its target.
  const QString outsideFile = outside.path() + "/60302110009.txt";
  {
    QFile f(outsideFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
  }
  struct File {
    const char* name;
    QByteArray bytes;
    bool fresh;
    bool removed;
  };
  const std::string readable = HeldLinesBytes({Line("B", 1, 2)}, {});
  // Three entries are removable: the readable, old file that no index entry names, and the two old
  // temporaries whose names follow the writers' pattern with a lower-case hex part. Everything
  // else is kept, whether for being fresh, for a near-miss name, or for content that is not held
  // lines.
  const File files[] = {
      {"60302110001.txt", QByteArray::fromStdString(readable), false,
       true},                                                               // a hold killed before its entry
      {"60302110002.txt", "not held lines", false, false},                  // not held lines: kept
      {"13800138000.txt", "13800138000\r\n13911112222\r\n", false, false},  // the owner's phone list
      {"60302110003.txt", QByteArray::fromStdString(readable), true, false},  // another till's hold under way
      {".hlist.xml.0a1b2c3d.tmp", "<hlist>", false, true},
      {".60302110004.txt.deadbeef.tmp", "{", false, true},
      {".hlist.xml.0a1b2c3e.tmp", "<hlist>", true, false},
      {".hlist.xml.tmp", "x", false, false},                 // not a name our writes make
      {".Tallowin.ini.0a1b2c3d.tmp", "x", false, false},     // another file's temporary
      {".60302110004.txt.DEADBEEF.tmp", "x", false, false},  // our hex is lower case
      {"6030211000.txt", "x", false, false},                 // ten digits
      {"60302110005.txt.bak", "x", false, false},
      {"notes.txt", "x", false, false},
  };
  for (const File& f : files) {
    write(f.name, f.bytes);
    Age(folder() + f.name, f.fresh ? now.addSecs(-30) : old);
  }
  ASSERT_TRUE(QDir().mkpath(folder() + "sub"));
  // A file in a subfolder must survive, as the sweep looks only at the folder itself.
  write("sub/60302110006.txt", "x");
  Age(folder() + "sub/60302110006.txt", old);
  ASSERT_TRUE(QFile::link(outsideFile, folder() + "60302110007.txt"));
  // kept's file and the index are aged too, so only the index entry protects kept's lines from
  // being swept.
  Age(HeldLinesPath(folder(), kept), old);
  Age(folder() + kHeldIndexName, old);

  const HeldLitter litter = RemoveHeldLitter(folder(), now);

  for (const File& f : files) EXPECT_EQ(QFileInfo::exists(folder() + f.name), !f.removed) << f.name;
  EXPECT_TRUE(QFileInfo::exists(HeldLinesPath(folder(), kept)));
  EXPECT_TRUE(QFileInfo::exists(folder() + kHeldIndexName));
  EXPECT_TRUE(QFileInfo::exists(folder() + "sub/60302110006.txt"));
  EXPECT_TRUE(QFileInfo(folder() + "60302110007.txt").isSymLink());
  EXPECT_TRUE(QFileInfo::exists(outsideFile));
  // The three removals match the table.
  EXPECT_EQ(litter.removed.size(), 3);
  QStringList notHeldLines = litter.kept;
  notHeldLines.sort();
  // Only eleven-digit .txt files that do not read as held lines are reported as kept. Fresh files
  // and files with other names are passed over without being listed.
  EXPECT_EQ(notHeldLines, (QStringList{"13800138000.txt", "60302110002.txt"}));
  EXPECT_EQ(read("13800138000.txt"), "13800138000\r\n13911112222\r\n");
  // What was held is still there to be taken back.
  EXPECT_TRUE(TakeHeldSale(folder(), kept).ok);
  // The link is removed by hand, and the temporary outside directory removes its own file when it
  // goes.
  QFile::remove(folder() + "60302110007.txt");
}

TEST_F(HeldFolder, WithAnIndexThatDoesNotReadNoLinesFileIsAnOrphan) {
  const QDateTime now(QDate(2026, 3, 2), QTime(12, 0));
  const QString no = hold(now.addSecs(-3600));
  // With the index broken, no entry can be checked, so the old lines file cannot be told apart
  // from a held sale.
  write(kHeldIndexName, "<broken");
  write(".hlist.xml.0a1b2c3d.tmp", "<hlist>");
  for (const QString& name : {HeldLinesPath(folder(), no), folder() + ".hlist.xml.0a1b2c3d.tmp"})
    Age(name, now.addSecs(-3600));
  const HeldLitter litter = RemoveHeldLitter(folder(), now);
  // The index temporary is still removed, being litter whatever the index says, but the lines file
  // is neither removed nor reported as kept.
  EXPECT_EQ(litter.removed, QStringList{".hlist.xml.0a1b2c3d.tmp"});
  EXPECT_TRUE(QFileInfo::exists(HeldLinesPath(folder(), no)));
  EXPECT_TRUE(litter.kept.isEmpty());
}
