// The SMS windows' rules without a window: the number check, the counters,
// the gateway's status texts, the password checks and the dx row.
#include <gtest/gtest.h>

#include "common/services/messaging/sms_messaging.h"
#include "tests/support/core/temp_shop.h"

namespace shop::test {
namespace {

namespace sms = bo::sms;

// line is the text checked, and mobile says whether IsMobileNumber must accept it.
struct NumberCase {
  const char* name;
  const char* line;
  bool mobile;
};

class NumberCheckTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberCheckTest, Line) {
  EXPECT_EQ(sms::IsMobileNumber(QString::fromUtf8(GetParam().line)), GetParam().mobile) << GetParam().line;
}

// Of the second digits tried, only 3 and 5 pass. A space, a letter, a leading zero or ten digits
// fails.
INSTANTIATE_TEST_SUITE_P(Numbers, NumberCheckTest,
                         ::testing::Values(NumberCase{"StartsWith13", "13812345678", true},
                                           NumberCase{"StartsWith15", "15912345678", true},
                                           NumberCase{"SecondDigit2", "12812345678", false},
                                           NumberCase{"SecondDigit0", "10812345678", false},
                                           NumberCase{"SecondDigit6", "16812345678", false},
                                           NumberCase{"SecondDigit9", "19812345678", false},
                                           NumberCase{"TenDigits", "1381234567", false},
                                           NumberCase{"WithASpace", "138 2345678", false},
                                           NumberCase{"EndsWithALetter", "1381234567a", false},
                                           NumberCase{"LeadingZero", "01381234567", false},
                                           NumberCase{"Empty", "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// NumberLines splits on CRLF too, giving three lines. FirstBadNumber returns the zero-based index
// 1 of the first bad line, although the third is bad as well. SpanOfLine counts in the original
// text, CRLF included: the line at index 1 starts at 13 (eleven digits plus CR and LF) and is 11
// long.
TEST(NumberCheck, TheFirstBadLineStopsTheCheckAndIsSelectable) {
  const QString text = QStringLiteral("13812345678\r\n12812345678\r\n1381234567");
  const QStringList lines = sms::NumberLines(text);
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(sms::FirstBadNumber(lines), 1);
  const sms::LineSpan span = sms::SpanOfLine(text, 1);
  EXPECT_EQ(text.mid(span.start, span.length), QStringLiteral("12812345678"));
  // A list with no bad number gives nullopt, not an index.
  EXPECT_EQ(sms::FirstBadNumber({"13812345678", "15912345678"}), std::nullopt);
}

TEST(Counters, NumbersAndCharactersLeft) {
  // A trailing newline adds no counted line: two numbers give 2.
  EXPECT_EQ(sms::NumberCountText(static_cast<int>(sms::NumberLines("13812345678\n13912345678\n").size())),
            QStringLiteral("共:2个手机号"));
  // An empty text leaves 60, and 61 characters leave -1.
  EXPECT_EQ(sms::CharsLeftText(QString()), QStringLiteral("还可以输入60个字"));
  EXPECT_EQ(sms::CharsLeftText(QString(61, QChar(u'字'))), QStringLiteral("还可以输入-1个字"));
  EXPECT_EQ(sms::MemberCountText(3), QStringLiteral("共:3个会员"));
}

struct StatusCase {
  const char* name;
  int code;
  const char* text;
};

class StatusTextTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusTextTest, Code) {
  EXPECT_EQ(sms::GatewayStatusText(GetParam().code), QString::fromUtf8(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(
    Codes, StatusTextTest,
    ::testing::Values(StatusCase{"Sent", 0, "发送返回状态码：0,发送成功"},
                      StatusCase{"Refused", 7061, "发送返回状态码：7061,部分号码或全部号码群发被拒绝"},
                      StatusCase{"DataCheck", 7001, "发送返回状态码：7001,数据校验错误"},
                      StatusCase{"Empty", -2, "发送返回状态码：-2,号码为空或发送内容为空"},
                      // A code the gateway does not document still names itself.
                      StatusCase{"Unknown", 99, "发送返回状态码：99"}),
    [](const auto& info) { return std::string(info.param.name); });

// refusal is the expected text, empty when accepted; box is the value the refusal carries beside
// its text.
struct SmsPasswordCase {
  const char* name;
  const char* old;
  const char* fresh;
  const char* confirm;
  const char* refusal;  // "" when accepted
  int box;
};

class PasswordCheckTest : public ::testing::TestWithParam<SmsPasswordCase> {};

// The stored password is "secret" in every case.
TEST_P(PasswordCheckTest, InOrder) {
  const SmsPasswordCase& c = GetParam();
  const auto r = sms::CheckNewPassword("secret", c.old, c.fresh, c.confirm);
  // An empty refusal string marks an accepted case, which must return no refusal.
  if (!*c.refusal) {
    EXPECT_FALSE(r.has_value());
    return;
  }
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->text, QString::fromUtf8(c.refusal));
  EXPECT_EQ(r->box, c.box);
}

// ConfirmDiffersFirst also has a wrong old password, yet gets the mismatch text, so the
// confirmation is compared before the old password.
INSTANTIATE_TEST_SUITE_P(
    Passwords, PasswordCheckTest,
    ::testing::Values(SmsPasswordCase{"Accepted", "secret", "new1", "new1", "", 0},
                      SmsPasswordCase{"ConfirmDiffersFirst", "wrong", "new1", "new2",
                                      "两次输入的密码不相同，请重新输入", 1},
                      SmsPasswordCase{"WrongOld", "wrong", "new1", "new1", "原密码不正确，请重新输入", 0},
                      SmsPasswordCase{"EmptyNew", "secret", "", "", "新密码不能为空，请重新输入", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// With dx empty, SaveSmsAccount adds the row and SaveSmsPassword updates that same row, leaving
// one row with the new password.
TEST(SmsAccountRow, SavedIntoTheOneRowOrAddedWhenNone) {
  TempShop shop;
  auto& c = shop.conn();
  c.exec("DELETE FROM dx");
  EXPECT_EQ(sms::SaveSmsAccount(c, "shop1", "pw").user, QStringLiteral("shop1"));
  EXPECT_EQ(sms::SaveSmsPassword(c, "pw2").pass, QStringLiteral("pw2"));
  EXPECT_EQ(std::get<int64_t>(*c.scalar("SELECT count(*) FROM dx")), 1);
  EXPECT_EQ(c.scalarText("SELECT user || '/' || pass FROM dx"), "shop1/pw2");
}

// Only A1 qualifies: A2's number starts with 0, A3's has 12 digits and A4's status is 0. Its
// points come out as 101 from addup 120.7 and exchange 20, that is 100.7 rounded.
TEST(SmsMembers, OnlyValidCardsWithAMobileNumber) {
  TempShop shop;
  auto& c = shop.conn();
  c.exec(
      "INSERT INTO member (card_id, name, tel, status, addup, exchange, balance) VALUES "
      "('A1', '甲', '13812345678', -1, 120.7, 20, 5), ('A2', '乙', '03812345678', -1, 0, 0, 0), "
      "('A3', '丙', '138123456789', -1, 0, 0, 0), ('A4', '丁', '13912345678', 0, 0, 0, 0)");
  const auto m = sms::SmsMembers(c);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].cardId, QStringLiteral("A1"));
  EXPECT_EQ(m[0].points, QStringLiteral("101"));  // available points, rounded whole
  EXPECT_EQ(m[0].balance, Money::FromDouble(5));
}

}  // namespace
}  // namespace shop::test
