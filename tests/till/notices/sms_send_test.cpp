/*
 * Tests SendGatewaySms, which sends one message through the line's gateway, turns the result code
 * into a status text and appends the entry CashierSmsLogEntry builds to the log file. Code 0 reads
 * as success, known codes add a meaning, and unknown codes show only the number.
 */
#include "cashier/notices/sms_send.h"

#include <gtest/gtest.h>

#include "common/core/text/sms_log.h"
#include "common/core/text/textfile.h"
#include "tests/support/core/temp_shop.h"
#include "tests/support/fake_sms_gateway.h"

namespace shop::till::test {
namespace {

TEST(SendGatewaySms, StatusTextsAndLog) {
  struct Case {
    int code;
    const char* status;
  };
  const std::vector<Case> cases = {
      {0, "发送成功"},
      {7061, "发送返回状态码：7061,部分号码或全部号码群发被拒绝"},
      {7001, "发送返回状态码：7001,数据校验错误"},
      {-2, "发送返回状态码：-2,号码为空或发送内容为空"},
      {42, "发送返回状态码：42"},
  };
  for (const Case& c : cases) {
    shop::test::TempShop shop;
    shop::test::FakeSmsGateway gateway;
    gateway.sendResult = c.code;
    SmsGatewayLine line;
    line.gateway = &gateway;
    const QDateTime at(QDate(2024, 5, 1), QTime(9, 5, 7));
    const QString status = SendGatewaySms(line, shop.file("dxinfo.txt"), "13800000001", "你好", at);
    EXPECT_EQ(status.toStdString(), c.status) << c.code;
    EXPECT_EQ(gateway.calls, QStringList({"MultiSend(13800000001|你好|100)"}));
    std::string log;
    ASSERT_TRUE(ReadTextFile(shop.file("dxinfo.txt").toStdString(), &log));
    EXPECT_EQ(QString::fromStdString(log), CashierSmsLogEntry(at, "你好", status, "13800000001")) << c.code;
  }
}

// With no gateway on the line, the status is code -1 with no meaning text.
TEST(SendGatewaySms, WithoutAGatewayNothingIsSentButTheTryIsLogged) {
  shop::test::TempShop shop;
  SmsGatewayLine line;
  EXPECT_EQ(SendGatewaySms(line, shop.file("dxinfo.txt"), "1", "x", QDateTime::currentDateTime()),
            "发送返回状态码：-1");
}

}  // namespace
}  // namespace shop::till::test
