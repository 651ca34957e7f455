// Pushed messages read whole: each action well-formed, malformed in every way
// the checks know, for another shop and without an action.
#include "common/core/net/push_messages.h"

#include <gtest/gtest.h>

using namespace shop;

namespace {

// Both stages run here. ParsePushMessage decides whether the message is for shop S1, and
// ReadPushAction turns it into a typed action. A refusal at either stage gives nullopt.
std::optional<PushAction> Read(const std::string& text) {
  const auto m = ParsePushMessage(text, "S1");
  if (!m) return std::nullopt;
  return ReadPushAction(*m);
}

// These builders fix the shop S1 and the action, so each case varies only the members or rows it
// is testing.
std::string Member(const std::string& members) {
  return R"({"shopid":"S1","action":"pc_wx_member",)" + members + "}";
}
std::string Goods(const std::string& rows) {
  return R"({"shopid":"S1","action":"app_goods","rows":)" + rows + "}";
}
std::string NewGoods(const std::string& row) {
  return R"({"shopid":"S1","action":"app_goods_add","rows":)" + row + "}";
}
std::string Count(const std::string& rows) {
  return R"({"shopid":"S1","action":"pc_check_goods","rows":)" + rows + "}";
}

}  // namespace

TEST(PushMessages, WhatIsTakenAndWhatIsDropped) {
  // longText is 101 characters and nick65 is 65. The cases below expect both lengths to be
  // refused.
  const std::string longText(101, 'a');
  const std::string nick65 = std::string(64, 'n') + "x";
  // A member's card id is taken as a number or as a string of up to 20 characters, counted as
  // characters since twenty CJK ones pass. An empty card, 21 characters, a line break, outer
  // blanks or true drops the message. new must be a string, and openid may not hold a quote. A
  // file: picture or one given as an object is refused, while an upper-case HTTPS address is
  // taken.
  struct Case {
    const char* name;
    std::string text;
    bool taken;
  };
  // For a sale's goods, rows must be a list of objects. A bad id or a fractional amount skips only
  // that row, but a null amount drops the message. New goods need a name and an object as rows. A
  // price that is not a number is still taken, while a negative one, 1e300 or 1e999 (infinite once
  // parsed) is refused, as is a list given as a barcode.
  const Case cases[] = {
      {"member", Member(R"("new":"true","card_id":"W1","openid":"o_A-1","nickname":"小明","headimgurl":"")"),
       true},
      {"member with a picture", Member(R"("card_id":"W1","headimgurl":"HTTPS://p.example/a.jpg")"), true},
      {"member card as a number", Member(R"("card_id":8001)"), true},
      {"member card of 20 characters", Member(R"("card_id":"一二三四五六七八九十一二三四五六七八九十")"),
       true},
      {"member without a card", Member(R"("new":"true","openid":"o1")"), false},
      {"member card empty", Member(R"("card_id":"")"), false},
      {"member card of 21 characters", Member(R"("card_id":"123456789012345678901")"), false},
      {"member card with a line break", Member(R"("card_id":"W1\n")"), false},
      {"member card with outer blanks", Member(R"("card_id":" W1")"), false},
      {"member card as true", Member(R"("card_id":true)"), false},
      {"member new as a literal", Member(R"("card_id":"W1","new":true)"), false},
      {"member openid with a quote", Member(R"("card_id":"W1","openid":"o'1")"), false},
      {"member openid of 65", Member(R"("card_id":"W1","openid":")" + std::string(65, 'o') + "\""), false},
      {"member nickname of 65", Member(R"("card_id":"W1","nickname":")" + nick65 + "\""), false},
      {"member picture by file", Member(R"("card_id":"W1","headimgurl":"file:///etc/passwd")"), false},
      {"member picture as an object", Member(R"("card_id":"W1","headimgurl":{})"), false},
      {"goods", Goods(R"([{"goods_id":"12","amount":"3"},{"goods_id":1,"amount":2}])"), true},
      {"goods with rows to skip", Goods(R"([{"goods_id":"x","amount":"3"},{"goods_id":"1","amount":"1.5"}])"),
       true},
      {"goods with an empty list", Goods("[]"), true},
      {"goods rows not a list", Goods(R"({"goods_id":"1","amount":"1"})"), false},
      {"goods row not an object", Goods(R"(["1"])"), false},
      {"goods amount as null", Goods(R"([{"goods_id":"1","amount":null}])"), false},
      {"goods without rows", R"({"shopid":"S1","action":"app_goods"})", false},
      {"new goods", NewGoods(R"({"barcode":"69","name":"梨","price":"3.5","price2":2,"amount":"10"})"), true},
      {"new goods price not a number", NewGoods(R"({"barcode":"69","name":"梨","price":"abc"})"), true},
      {"new goods without a name", NewGoods(R"({"barcode":"69","price":"1"})"), false},
      {"new goods name of 101", NewGoods(R"({"name":")" + longText + "\"}"), false},
      {"new goods negative price", NewGoods(R"({"name":"梨","price":"-1"})"), false},
      {"new goods price beyond money", NewGoods(R"({"name":"梨","price":1e300})"), false},
      {"new goods price infinite", NewGoods(R"({"name":"梨","price":1e999})"), false},
      {"new goods rows as a list", NewGoods(R"([{"name":"梨"}])"), false},
      {"new goods barcode as a list", NewGoods(R"({"name":"梨","barcode":["69"]})"), false},
      {"count", Count(R"([{"goods_id":"1","amount":"7"},{"goods_id":2,"amount":0.5}])"), true},
      {"count with an empty list", Count("[]"), true},
      {"count second amount x", Count(R"([{"goods_id":"1","amount":"7"},{"goods_id":"2","amount":"x"}])"),
       false},
      {"count negative amount", Count(R"([{"goods_id":"1","amount":-1}])"), false},
      {"count of eight nines", Count(R"([{"goods_id":"1","amount":"99999999"}])"), true},
      {"count with a fraction at the top", Count(R"([{"goods_id":"1","amount":99999998.5}])"), true},
      {"count past eight digits", Count(R"([{"goods_id":"1","amount":"100000000"}])"), false},
      {"count of 1e308", Count(R"([{"goods_id":"1","amount":1e308}])"), false},
      {"count goods id 0", Count(R"([{"goods_id":"0","amount":1}])"), false},
      {"count goods id 1.5", Count(R"([{"goods_id":"1.5","amount":1}])"), false},
      {"count without an amount", Count(R"([{"goods_id":"1"}])"), false},
      {"another shop", R"({"shopid":"S2","action":"pc_check_goods","rows":[]})", false},
      {"no action", R"({"shopid":"S1","rows":[]})", false},
      {"an action nobody knows", R"({"shopid":"S1","action":"pc_reboot"})", false},
  };
  // A stock count is taken whole, so one bad row drops it. Amounts up to eight digits pass,
  // 99999998.5 included, while 100000000, 1e308, a negative amount, a missing amount or a goods id
  // of 0 or 1.5 do not. A message for S2, one without an action and an unknown action are all
  // dropped.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Read(c.text).has_value(), c.taken);
  }
}

TEST(PushMessages, WhyAMessageIsDropped) {
  struct Case {
    const char* name;
    std::string text;
    std::string reason;
  };
  const Case cases[] = {
      {"member malformed", Member(R"("card_id":"")"), "malformed member"},
      {"goods rows not a list", Goods(R"({"goods_id":"1","amount":"1"})"), "malformed rows"},
      {"new goods malformed", NewGoods(R"({"barcode":"69"})"), "malformed goods"},
      {"count with a row refused", Count(R"([{"goods_id":"1","amount":"7"},{"goods_id":"2","amount":"x"}])"),
       "a row refused; a count is taken whole"},
      {"count without rows", R"({"shopid":"S1","action":"pc_check_goods"})", "malformed rows"},
      {"an action nobody knows", R"({"shopid":"S1","action":"pc_reboot"})", "unknown action"},
  };
  // Every case parses as S1's, so the drop comes from ReadPushAction, which fills PushDrop with
  // the message's action and a fixed reason.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto m = ParsePushMessage(c.text, "S1");
    ASSERT_TRUE(m);
    PushDrop dropped;
    EXPECT_FALSE(ReadPushAction(*m, &dropped));
    EXPECT_EQ(dropped.action, m->action);
    EXPECT_EQ(dropped.reason, c.reason);
  }
  // Rows left out of a sale's goods are counted; the others are taken.
  const auto some = Read(Goods(R"([{"goods_id":"x","amount":"1"},{"goods_id":"1","amount":"2"}])"));
  ASSERT_TRUE(some);
  EXPECT_EQ(std::get<AppGoodsPush>(*some).refused, 1u);
  // Both rows fail here, one on id 0 and one on the fractional amount. The message is still taken
  // with no rows and refused at 2, which is unlike a stock count.
  const auto none = Read(Goods(R"([{"goods_id":"0","amount":"1"},{"goods_id":"1","amount":"1.5"}])"));
  ASSERT_TRUE(none);
  EXPECT_TRUE(std::get<AppGoodsPush>(*none).rows.empty());
  EXPECT_EQ(std::get<AppGoodsPush>(*none).refused, 2u);
}

TEST(PushMessages, AnActionAsTheLogShowsIt) {
  EXPECT_EQ(PushActionForLog("pc_check_goods"), "pc_check_goods");
  EXPECT_EQ(PushActionForLog("a.b-c_1"), "a.b-c_1");
  // A line break or a name from the message never reaches the log as it is.
  EXPECT_EQ(PushActionForLog("x\ny 小"), "x?y????");
  // A name longer than 40 characters is cut to 40 and marked with "...".
  EXPECT_EQ(PushActionForLog(std::string(41, 'a')), std::string(40, 'a') + "...");
}

TEST(PushMessages, ValuesAsRead) {
  auto member =
      Read(Member(R"("new":"true","card_id":8001,"openid":"o1","nickname":"小明","headimgurl":"")"));
  ASSERT_TRUE(member);
  const auto& m = std::get<WeChatMemberPush>(*member);
  EXPECT_TRUE(m.isNew);
  // A numeric card_id is read as its decimal text.
  EXPECT_EQ(m.cardId, "8001");
  EXPECT_EQ(m.nickname, "小明");
  // Only the exact lowercase string "true" marks a member as new, so "TRUE" reads as not new.
  EXPECT_FALSE(std::get<WeChatMemberPush>(*Read(Member(R"("new":"TRUE","card_id":"1")"))).isNew);

  auto goods = Read(Goods(
      R"([{"goods_id":"12","amount":"3"},{"goods_id":"12","amount":"1"},{"goods_id":"1","amount":"1.5"},)"
      R"({"goods_id":"-2","amount":"1"},{"goods_id":"2","amount":"0"},{"goods_id":"3","amount":"99999"},)"
      R"({"goods_id":"4","amount":"100000"},{"goods_id":"5"}])"));
  ASSERT_TRUE(goods);
  const auto& rows = std::get<AppGoodsPush>(*goods).rows;
  // Three of the eight rows remain: both goods 12 rows, which are kept apart and not merged, and
  // goods 3 at 99999. The fraction, the negative id, the zero amount, 100000 and the missing
  // amount are refused.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].goodsId, 12);
  EXPECT_EQ(rows[0].quantity, 3);
  EXPECT_EQ(rows[1].quantity, 1);
  EXPECT_EQ(rows[2].goodsId, 3);
  EXPECT_EQ(rows[2].quantity, 99999);

  auto added =
      Read(NewGoods(R"({"barcode":690,"name":"梨","price":"abc","price2":2.5,"amount":"10","guige":"1kg"})"));
  ASSERT_TRUE(added);
  const auto& g = std::get<AppGoodsAddPush>(*added);
  EXPECT_EQ(g.barcode, "690");
  // A price that is not a number reads as 0. The numeric barcode becomes the text "690", and the
  // absent goods_no gives an empty string.
  EXPECT_EQ(g.price, 0);
  EXPECT_EQ(g.price2, 2.5);
  EXPECT_EQ(g.amount, 10);
  EXPECT_EQ(g.guige, "1kg");
  EXPECT_EQ(g.goodsNo, "");

  auto count = Read(Count(R"([{"goods_id":"1","amount":"7"},{"goods_id":2,"amount":0.5}])"));
  ASSERT_TRUE(count);
  const auto& c = std::get<StockCountPush>(*count).rows;
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[1].goodsId, 2);
  // Counts keep fractional amounts such as 0.5, which a sale's goods rows refuse.
  EXPECT_EQ(c[1].amount, 0.5);
}

TEST(PushMessages, GoodsUploadBody) {
  GoodsRowTexts row;
  row.columns = {{"goods_id", "7"}, {"barcode", "69"}, {"name", "梨"},
                 {"price", "3.5"},  {"ifaddup", "-1"}, {"in_date", "2026-03-02 15:00:00"},
                 {"hide", "0"},     {"ifdis", "-1"}};
  EXPECT_EQ(AddOneGoodsBody("S1", row, "0"),
            R"({"shopid":"S1","fendian":"0","goods_id":"7","barcode":"69","goods_no":"","name":"\u68a8",)"
            R"("costprice":"","price":"3.5","guige":"","amount":"","class_name":"","price2":"","sold":"",)"
            R"("ifaddup":"0","ifdis":"-1","in_date":"2026-03-02 15:00:00","hide":"0"})");
}

// A message that names its shop is that shop's alone: the shop-id member
// decides, under any of its names and in any letter case, and our id in
// another member (a card number, a phone number) never makes it ours. A
// message that names no shop keeps the older rule.
TEST(PushMessages, TheShopIdMemberDecidesWhoseMessageItIs) {
  struct Case {
    const char* name;
    std::string members;  // before "action"
    bool taken;
    std::string reason;  // why it is dropped
  };
  const std::string other = "for another shop";
  // Any letter case of shopid, with or without an underscore, counts as a shop-id member, and its
  // value must equal the whole id, so "S10" does not match. When there are several, all must
  // match. An empty value, a list or another type drops the message. Only with no such member does
  // the id anywhere else count, and "shop" or "shopids" do not count as such members.
  const Case cases[] = {
      {"shopid", R"("shopid":"S1")", true, ""},
      {"shop_id", R"("shop_id":"S1")", true, ""},
      {"shopId", R"("shopId":"S1")", true, ""},
      {"SHOPID", R"("SHOPID":"S1")", true, ""},
      {"Shop_Id", R"("Shop_Id":"S1")", true, ""},
      {"sHoPiD", R"("sHoPiD":"S1")", true, ""},
      {"shopid as a number", R"("shopid":1)", false, other},  // our id here is "S1"
      {"another shop's id, ours as the card", R"("shopid":"S2","card_id":"S1")", false, other},
      {"another shop's id in shop_id, ours as the phone", R"("shop_id":"S2","tel":"S1")", false, other},
      {"another shop's id in SHOPID, ours in a note", R"("note":"S1","SHOPID":"S2")", false, other},
      {"ours in one shop-id member, another's in the next", R"("shopid":"S1","shop_id":"S2")", false, other},
      {"ours in both shop-id members", R"("shopid":"S1","shopId":"S1")", true, ""},
      {"a shop-id member that is empty", R"("shopid":"","card_id":"S1")", false, other},
      {"a shop-id member that is a list", R"("shopid":["S1"])", false, other},
      {"an id that contains ours", R"("shopid":"S10")", false, other},
      {"no shop-id member, ours elsewhere", R"("to":"S1")", true, ""},
      {"no shop-id member, ours as a card", R"("card_id":"S1")", true, ""},
      {"no shop-id member, a name only like one", R"("shop":"S2","shopids":"S2","to":"S1")", true, ""},
      {"no id at all", R"("card_id":"S2")", false, "no member carries this shop's id"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The action and an empty row list are fixed, so only ownership decides each case. A dropped
    // message must still report its action.
    const std::string text = "{" + c.members + R"(,"action":"pc_check_goods","rows":[]})";
    PushDrop dropped;
    const auto m = ParsePushMessage(text, "S1", &dropped);
    EXPECT_EQ(m.has_value(), c.taken);
    if (!c.taken) {
      EXPECT_EQ(dropped.reason, c.reason);
      EXPECT_EQ(dropped.action, "pc_check_goods");
    }
  }
  // A number id in a shop-id member, as the server may send it.
  EXPECT_TRUE(ParsePushMessage(R"({"ShopId":1001,"action":"x"})", "1001"));
  EXPECT_FALSE(ParsePushMessage(R"({"ShopId":1002,"card_id":1001,"action":"x"})", "1001"));
}

// Each row left out of an app's goods says why and where, never what.
TEST(PushMessages, EveryRowLeftOutOfATakenMessageHasItsReason) {
  const auto goods = Read(Goods(R"([{"goods_id":"7","amount":"2"},{"goods_id":"x","amount":"1"},)"
                                R"({"goods_id":"8","amount":"1.5"},{"goods_id":"9","amount":"100000"}])"));
  ASSERT_TRUE(goods);
  const auto& g = std::get<AppGoodsPush>(*goods);
  ASSERT_EQ(g.rows.size(), 1u);
  // Positions count from 1 in list order over all rows. The one row kept is the first, and refused
  // equals the size of refusedRows.
  EXPECT_EQ(g.rows[0].position, 1u);
  ASSERT_EQ(g.refusedRows.size(), 3u);
  EXPECT_EQ(g.refused, 3u);
  EXPECT_EQ(g.refusedRows[0].position, 2u);
  // Each reason names the check that failed, never the value that was sent.
  EXPECT_EQ(g.refusedRows[0].reason, "goods id not a whole number above 0");
  EXPECT_EQ(g.refusedRows[1].position, 3u);
  EXPECT_EQ(g.refusedRows[1].reason, "quantity not a whole number above 0");
  EXPECT_EQ(g.refusedRows[2].position, 4u);
  EXPECT_EQ(g.refusedRows[2].reason, "quantity above 99999");
}
