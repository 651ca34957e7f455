// The usage report's body and its sending.
#include "common/services/shop_analysis/usage_report.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/core/fake_web_api.h"
#include "tests/support/core/order_fixture.h"
#include "tests/support/core/temp_shop.h"

namespace shop::test {
namespace {

using bo::UsageReportInputs;

// The body is parsed as ordered_json so that the order of keys in the text is kept and can be
// compared.
nlohmann::ordered_json Body(TempShop& shop) {
  const UsageReportInputs in{"S100", "小店", "3.8", shop.dir()};
  return nlohmann::ordered_json::parse(bo::UsageReportBody(shop.conn(), in));
}

// An empty shop still yields every key, in a fixed order, with each value as text.
TEST(UsageReport, MembersInOrderForAnEmptyShop) {
  TempShop shop;
  const auto body = Body(shop);
  std::vector<std::string> keys;
  for (auto it = body.begin(); it != body.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"shopid", "fendian", "shopname", "ver", "tel", "address",
                                            "fromdate", "reged", "use_day", "order_number", "total_money",
                                            "goods_number", "goods_money", "print", "sms", "wx_msg", "wx_pay",
                                            "ali_pay", "yun_backup"}));
  // Even counts and money are sent as strings, never as JSON numbers.
  for (const auto& v : body) EXPECT_TRUE(v.is_string());
  EXPECT_EQ(body["use_day"], "0");
  EXPECT_EQ(body["order_number"], "0");
  EXPECT_EQ(body["total_money"], "0");
  // Without the till's settings file.
  EXPECT_EQ(body["print"], "1");
  EXPECT_EQ(body["sms"], "0");
  EXPECT_EQ(body["shopid"], "S100");
  EXPECT_EQ(body["fendian"], "0");
}

// Of the three goods rows, T3 is hidden. The four orders of 0.1 and one of 0.2 fall on 03-10,
// 03-11 and 03-12.
TEST(UsageReport, FiguresServicesAndSettings) {
  TempShop shop;
  auto& c = shop.conn();
  const int64_t tea =
      AddGoods(c, {.barcode = "T1", .name = "红茶", .price = 10, .costprice = 0.1, .amount = 3});
  AddGoods(c, {.barcode = "T2", .name = "空货", .price = 10, .costprice = 5, .amount = 0});
  AddGoods(c, {.barcode = "T3", .name = "藏起", .price = 10, .costprice = 5, .amount = 8, .hide = -1});
  int n = 0;
  for (const char* d :
       {"2026-03-10 09:00:00", "2026-03-10 18:00:00", "2026-03-11 09:00:00", "2026-03-12 23:59:59"})
    AddOrder(c, {.orderId = "6031000000" + std::to_string(n++), .date = d, .lines = {{tea, "T1", 1, 0.1}}});
  AddOrder(c, {.orderId = "60312000001", .date = "2026-03-12 10:00:00", .lines = {{tea, "T1", 1, 0.2}}});
  // isuse -1 shows a service as in use (1), and 0 as not in use (0).
  c.exec("INSERT INTO services (sername, isuse) VALUES ('微信支付', -1)");
  c.exec("INSERT INTO services (sername, isuse) VALUES ('支付宝支付', 0)");
  // dayin=1 turns print to 0 and dx=1 turns sms to 1, so print reads the opposite of its key.
  shop.writeFile("cash.ini", "[cash]\r\ndayin=1\r\ndx=1\r\n");
  const auto body = Body(shop);
  EXPECT_EQ(body["use_day"], "3");
  EXPECT_EQ(body["order_number"], "5");
  EXPECT_EQ(body["total_money"], "0.6");
  EXPECT_EQ(body["goods_number"], "2");  // hidden goods and the built-in rows left out
  // Cost price times stock over the visible goods: 0.1 x 3 + 5 x 0 = 0.3, with T3 hidden.
  EXPECT_EQ(body["goods_money"], "0.3");
  EXPECT_EQ(body["print"], "0");
  EXPECT_EQ(body["sms"], "1");
  EXPECT_EQ(body["wx_pay"], "1");
  EXPECT_EQ(body["ali_pay"], "0");
  EXPECT_EQ(body["yun_backup"], "0");
}

// Each key is looked up in Tallowin.ini first and falls back to cash.ini only when that file lacks
// it.
TEST(UsageReport, ReadsTheTillsSettingsFile) {
  struct Case {
    const char* name;
    const char* tillIni;  // null: none
    const char* cashIni;  // an older back office's file; null: none
    const char* print;
    const char* sms;
  };
  const Case cases[] = {
      {"the till's file", "[cash]\r\ndayin=1\r\ndx=1\r\n", nullptr, "0", "1"},
      {"the till's keys before cash.ini", "[cash]\r\ndayin=0\r\ndx=0\r\n", "[cash]\r\ndayin=1\r\ndx=1\r\n",
       "1", "0"},
      {"cash.ini for a key the till's file lacks", "[cash]\r\ndx=1\r\n", "[cash]\r\ndayin=1\r\n", "0", "1"},
      {"neither", nullptr, nullptr, "1", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempShop shop;
    if (c.tillIni) shop.writeFile("Tallowin.ini", c.tillIni);
    if (c.cashIni) shop.writeFile("cash.ini", c.cashIni);
    const auto body = Body(shop);
    EXPECT_EQ(body["print"], c.print);
    EXPECT_EQ(body["sms"], c.sms);
  }
}

// A 500 reply raises nothing out of ReportUsage and is not tried again, so exactly one POST is
// recorded.
TEST(UsageReport, PostsOnceAndIgnoresAFailingServer) {
  TempShop shop;
  FakeWebApi api;
  // Routes the report's requests to the fake, which records them and answers with the reply set
  // for the path.
  api.useAsApi();
  api.setReply(bo::kUsageReportPath, {"", 500});
  const UsageReportInputs in{"S100", "小店", "3.8", shop.dir()};
  bo::ReportUsage(shop.conn(), in);
  ASSERT_EQ(api.requestsTo(bo::kUsageReportPath).size(), 1u);
  EXPECT_EQ(api.requestsTo(bo::kUsageReportPath)[0].method, "POST");
}

}  // namespace
}  // namespace shop::test
