// The scan-payment bodies and what each reply means.
#include "cashier/settle/scan_pay.h"

#include <gtest/gtest.h>

#include "common/core/net/request_form.h"
#include "tests/support/till/settle_fixtures.h"

namespace shop::till::test {
namespace {

// gtest prints parameter rows through PrintTo, so any row type with a name member shows by that
// name instead of as raw bytes.
template <typename Row>
requires requires(const Row& r) { r.name; }
void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

// Each row holds one amount with its expected WeChat text, in whole fen, and its Alipay text, in
// yuan with no trailing zeros.
struct PriceRow {
  const char* name;
  const char* amount;
  const char* wechat;
  const char* alipay;
};

class ScanPrices : public ::testing::TestWithParam<PriceRow> {};

TEST_P(ScanPrices, WeChatInWholeFenAlipayInShortestYuan) {
  const PriceRow& r = GetParam();
  EXPECT_EQ(ScanPrice(kModeWeChatPay, Yuan(r.amount)), r.wechat);
  EXPECT_EQ(ScanPrice(kModeAlipay, Yuan(r.amount)), r.alipay);
}

// 8.00 gives 800 and 8, and 8.50 gives 850 and 8.5. The amounts 0.29 and 1.15 are ones whose
// binary double times 100 falls just under a whole fen, yet they must still give 29 and 115.
INSTANTIATE_TEST_SUITE_P(Table, ScanPrices,
                         ::testing::Values(PriceRow{"eight_fifty", "8.50", "850", "8.5"},
                                           PriceRow{"eight", "8.00", "800", "8"},
                                           PriceRow{"twenty_nine_fen", "0.29", "29", "0.29"},
                                           PriceRow{"one_fifteen", "1.15", "115", "1.15"},
                                           PriceRow{"large", "12345.67", "1234567", "12345.67"}),
                         [](const auto& i) { return std::string(i.param.name); });

// The keys must come out in this order, and the product text joins the shop name with the payment
// kind. fendian is sent as 0, an emptied card id goes as an empty string, and the price follows
// the WeChat or Alipay rule above.
TEST(ScanBody, CarriesTheFieldsInOrder) {
  ScanRequest r{kModeWeChatPay, "小店", Yuan("8.5"), "134567", "s1", "收银员", "8001"};
  const auto body = ApiJson::parse(ScanBody(r));
  std::vector<std::string> keys;
  for (auto it = body.begin(); it != body.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"product", "price", "auth_code", "shopid", "fendian", "seller",
                                            "card_id"}));
  EXPECT_EQ(body["product"], "小店的微信支付订单");
  EXPECT_EQ(body["price"], "850");
  EXPECT_EQ(body["fendian"], "0");
  r.mode = kModeAlipay;
  r.cardId.clear();
  const auto ali = ApiJson::parse(ScanBody(r));
  EXPECT_EQ(ali["product"], "小店的支付宝支付订单");
  EXPECT_EQ(ali["price"], "8.5");
  EXPECT_EQ(ali["card_id"], "");
  EXPECT_EQ(ScanPath(kModeAlipay), "/pay/ali/scan");
  EXPECT_EQ(QueryPath(kModeWeChatPay), "/pay/wx/query_order");
  EXPECT_EQ(PollBody("T1"), R"({"order_id":"T1"})");
}

// Only an unbroken run of at least 16 digits counts as a payment code, so a cash amount such as 20
// or 20.00 is never taken for one.
TEST(PaymentCode, DigitsOnlyAndAtLeastSixteen) {
  struct Row {
    const char* name;
    const char* code;
    bool sent;
  };
  const Row rows[] = {
      {"wechat, 18 digits", "134567890123456789", true},
      {"alipay, 16 digits", "2812345678901234", true},
      {"alipay, 24 digits", "281234567890123456789012", true},
      {"15 digits", "281234567890123", false},
      {"a cash amount", "20", false},
      {"an amount with a point", "20.00", false},
      {"a letter inside", "13456789012345678X", false},
      {"a blank inside", "134567890 123456789", false},
      {"empty", "", false},
  };
  for (const Row& r : rows) EXPECT_EQ(IsPaymentCode(r.code), r.sent) << r.name;
}

struct ReplyRow {
  const char* name;
  bool sent;
  const char* reply;
  ScanReply::Verdict verdict;
  const char* tradeNo;
};

class ScanReplies : public ::testing::TestWithParam<ReplyRow> {};

TEST_P(ScanReplies, AreDecided) {
  const ReplyRow& r = GetParam();
  const ScanReply got = DecideScanReply(r.sent, r.reply);
  EXPECT_EQ(got.verdict, r.verdict);
  EXPECT_EQ(got.tradeNo, r.tradeNo);
}

using V = ScanReply::Verdict;
// A paid reply and a reply needing confirmation both keep their trade number, while a refusal has
// none. An unsent request is Failed, but a sent request with a blank or non-JSON reply is Unknown
// rather than Failed.
INSTANTIATE_TEST_SUITE_P(
    Table, ScanReplies,
    ::testing::Values(ReplyRow{"paid", true, R"({"success":"true","out_trade_no":"T9"})", V::Paid, "T9"},
                      ReplyRow{"must_confirm", true,
                               R"({"success":"false","msg":"非免密","out_trade_no":"T1"})", V::MustConfirm,
                               "T1"},
                      ReplyRow{"refused", true, R"({"success":"false","msg":"余额不足"})", V::Failed, ""},
                      ReplyRow{"never_sent", false, "", V::Failed, ""},
                      ReplyRow{"sent_no_reply", true, "", V::Unknown, ""},
                      ReplyRow{"sent_not_json", true, "<html>502</html>", V::Unknown, ""}),
    [](const auto& i) { return std::string(i.param.name); });

// Any reply that is not JSON, the blank one included, is NoAnswer rather than NotPaid.
TEST(PollReplies, AreDecided) {
  EXPECT_EQ(DecidePollReply(R"({"success":"true"})"), PollVerdict::Paid);
  EXPECT_EQ(DecidePollReply(R"({"success":"false"})"), PollVerdict::NotPaid);
  EXPECT_EQ(DecidePollReply(""), PollVerdict::NoAnswer);
  EXPECT_EQ(DecidePollReply("busy"), PollVerdict::NoAnswer);
}

}  // namespace
}  // namespace shop::till::test
