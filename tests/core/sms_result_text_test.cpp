// The status text of a gateway send: one table, a column per program.
#include <gtest/gtest.h>

#include "common/core/sms_gateway.h"

namespace shop {
namespace {

// In every row the back-office column keeps the status-code prefix. The till column drops it only
// for success and otherwise matches, and an unknown code such as 42 gets just the prefix and the
// number.
TEST(SmsResultText, EachProgramWordsTheCodeItsOwnWay) {
  struct Row {
    const char* name;
    int code;
    const char* backOffice;
    const char* till;
  } rows[] = {
      {"sent", kSmsOk, "发送返回状态码：0,发送成功", "发送成功"},
      {"refused", kSmsNumbersRefused, "发送返回状态码：7061,部分号码或全部号码群发被拒绝",
       "发送返回状态码：7061,部分号码或全部号码群发被拒绝"},
      {"data check", kSmsDataCheckError, "发送返回状态码：7001,数据校验错误",
       "发送返回状态码：7001,数据校验错误"},
      {"empty", kSmsEmptyInput, "发送返回状态码：-2,号码为空或发送内容为空",
       "发送返回状态码：-2,号码为空或发送内容为空"},
      {"not connected", kSmsNotConnected, "发送返回状态码：-1", "发送返回状态码：-1"},
      {"unknown", 42, "发送返回状态码：42", "发送返回状态码：42"},
  };
  for (const Row& r : rows) {
    // The expected texts are UTF-8 literals, so fromUtf8 is needed to compare them with the
    // returned QString.
    EXPECT_EQ(SmsResultText(r.code, SmsTextFor::BackOffice), QString::fromUtf8(r.backOffice)) << r.name;
    EXPECT_EQ(SmsResultText(r.code, SmsTextFor::Till), QString::fromUtf8(r.till)) << r.name;
  }
}

}  // namespace
}  // namespace shop
