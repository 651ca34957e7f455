// The receipt cases of tests/data/receipt/text: a sale and the till's
// settings in, the bytes of output.txt out.
#include <gtest/gtest.h>

#include <QFile>

#include "cashier/receipt/receipt_text.h"
#include "common/core/text/numbers.h"
#include "tests/support/core/temp_shop.h"
#include "tests/till/receipt/golden_files.h"

namespace shop::till::test {
namespace {

using Json = nlohmann::ordered_json;

// Money goes through JStr, so a case may give it as a number or as a string; ParseMoneyValue then
// reads the text.
Money JMoney(const Json& j, const char* key) { return ParseMoneyValue(JStr(j, key).toStdString()); }

// Builds the receipt input from a case. sale is required, since at() throws without it, while
// shop, settings and member are optional. User, order number and time fall back to fixed values,
// so an expected file depends only on its case.
ReceiptInput CaseInput(const Json& c) {
  ReceiptInput in;
  const Json& sale = c.at("sale");
  for (const Json& l : sale.value("lines", Json::array()))
    in.lines.push_back({JStr(l, "name"), JStr(l, "quantity"), JStr(l, "price"), JStr(l, "subtotal")});
  in.totalText = JStr(sale, "total");
  in.dueText = JStr(sale, "due");
  in.stored = JMoney(sale, "stored");
  in.other = JMoney(sale, "other");
  in.cash = JMoney(sale, "cash");
  in.changeText = JStr(sale, "change");
  in.salesName = JStr(sale, "salesperson");
  // Member fields are set only when the sale has a member object; otherwise they keep
  // ReceiptInput's defaults.
  if (sale.contains("member")) {
    const Json& m = sale["member"];
    in.cardNo = JStr(m, "card");
    in.cardClass = JStr(m, "class");
    in.availablePoints = JNum(m, "available");
    in.balance = JMoney(m, "balance");
  }
  in.salePoints = JNum(sale, "points");
  in.CurrentUser = JStr(sale, "user", QStringLiteral("收银员"));
  in.OrderNo = JStr(sale, "order", QStringLiteral("24050110203"));
  // The time must match this pattern; any other form parses to an invalid QDateTime.
  in.now = QDateTime::fromString(JStr(sale, "now", QStringLiteral("2024-05-01 10:20:30")),
                                 QStringLiteral("yyyy-MM-dd hh:mm:ss"));
  const Json shopJson = c.value("shop", Json::object());
  in.PrintTitle = JStr(shopJson, "title", QStringLiteral("欢迎光临"));
  in.WelcomeText = JStr(shopJson, "welcome", QStringLiteral("谢谢惠顾"));
  in.extraText = JLines(shopJson, "extra");
  const Json settings = c.value("settings", Json::object());
  in.bigtitle = JBool(settings, "bigtitle");
  // bianju defaults to 3 and is truncated to an int, so 2.7 gives 2.
  in.bianju = static_cast<int>(JNum(settings, "bianju", 3));
  return in;
}

// template is either one of the two built-in names or a list of lines joined with CR LF.
QString CaseTemplate(const Json& c) {
  const Json& t = c.at("template");
  if (t.is_string() && t.get<std::string>() == "builtin") return BuiltInReceiptTemplate();
  if (t.is_string() && t.get<std::string>() == "editor") return EditorReceiptTemplate();
  return JLines(c, "template");
}

class ReceiptGolden : public ::testing::TestWithParam<GoldenFile> {};

TEST_P(ReceiptGolden, WritesTheFile) {
  shop::test::TempShop shop;
  // The text is written through WriteReceiptFile and the file's bytes are compared, so the on-disk
  // encoding is tested as well as the text.
  const QString text = BuildReceiptText(CaseTemplate(GetParam().json), CaseInput(GetParam().json));
  const QString path = shop.file(QStringLiteral("output.txt"));
  ASSERT_TRUE(WriteReceiptFile(path.toStdString(), text));
  ExpectGoldenBytes(GetParam(), shop.readFile(QStringLiteral("output.txt")));
}

// Cases are read when the suite is instantiated, and each test is named after its case's stem.
INSTANTIATE_TEST_SUITE_P(Cases, ReceiptGolden,
                         ::testing::ValuesIn(LoadGoldenFiles(QStringLiteral("text"), QStringLiteral(".out"))),
                         [](const ::testing::TestParamInfo<GoldenFile>& i) { return i.param.name; });

// Catches an empty or misplaced data folder, which would otherwise leave the parameterised suite
// running nothing.
TEST(ReceiptGoldenFiles, AreThere) {
  EXPECT_FALSE(LoadGoldenFiles(QStringLiteral("text"), QStringLiteral(".out")).empty());
}

}  // namespace
}  // namespace shop::till::test
