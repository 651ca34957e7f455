// The back office's login and the forgotten-password reset.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

#include "backoffice/startup/login_form.h"
#include "common/core/net/request_form.h"
#include "common/core/settings.h"
#include "common/core/text/password.h"
#include "common/core/text/scrambler.h"
#include "tests/support/backoffice/bo_fixture.h"

namespace shop::test {
namespace {

using bo::LoginLogic;
using bo::LoginOutcome;

class LoginTest : public BoTest {
 protected:
  // Inserts a seller row with level written to admin; an empty optional writes SQL NULL into pass
  // rather than text, which the null_stored case in the password table depends on.
  void addUser(const char* name, const std::optional<std::string>& pass, int level) {
    if (pass)
      shop.conn().exec("INSERT INTO seller (seller, pass, admin) VALUES (?, ?, ?)", name, *pass, level);
    else
      shop.conn().exec("INSERT INTO seller (seller, pass, admin) VALUES (?, NULL, ?)", name, level);
  }
  // Reads the raw pass column, so a test can tell whether a login attempt rewrote the stored
  // password.
  std::string storedPass(const char* name) {
    return shop.conn().scalarText("SELECT pass FROM seller WHERE seller = ?", name);
  }
  // Adds n orderlist rows, each with total_money 1; the initial-password hint depends on how many
  // such rows exist.
  void addOrders(int n) {
    for (int i = 0; i < n; ++i)
      shop.conn().exec("INSERT INTO orderlist (order_id, total_money) VALUES (?, 1)",
                       "o" + std::to_string(i));
  }
};

// The expected list leaves out the admin-0 seller and keeps table order, with the fixture's own
// first seller ahead of the two added here.
TEST_F(LoginTest, UsersAreTheBackOfficeLevelsInTableOrder) {
  addUser("店长", HashPassword("1"), 1);
  addUser("收银2", HashPassword("1"), 0);
  addUser("老板", HashPassword("1"), 2);
  LoginLogic logic(openDm());
  EXPECT_EQ(logic.users(), (QStringList{"管理员", "店长", "老板"}));
}

// With every admin set to 0 there is no one to pick, so the empty-name attempt returns
// NothingSelected.
TEST_F(LoginTest, NoBackOfficeUserMeansNothingToPress) {
  shop.conn().exec("UPDATE seller SET admin = 0");
  LoginLogic logic(openDm());
  EXPECT_TRUE(logic.users().isEmpty());
  EXPECT_EQ(logic.attempt({}, "580").kind, LoginOutcome::NothingSelected);
  // passTime stays 0 because an attempt with no name is not counted as a wrong try.
  EXPECT_EQ(logic.passTime(), 0);
  EXPECT_FALSE(dm->state().IsLoggedIn);
}

// One row of the password table: stored is the value written to seller.pass, with nullopt meaning
// NULL; typed is the input; passes is the expected result.
struct PasswordCase {
  const char* name;
  std::optional<std::string> stored;  // as written to seller.pass
  int level;
  const char* typed;
  bool passes;
};

// Runs each PasswordCase as its own test on top of the LoginTest helpers.
class LoginPasswordTest : public LoginTest, public ::testing::WithParamInterface<PasswordCase> {};

TEST_P(LoginPasswordTest, Check) {
  const PasswordCase& c = GetParam();
  addUser("测试", c.stored, c.level);
  LoginLogic logic(openDm());
  // Only one attempt is made, so a failing case always carries the first-try message.
  const LoginOutcome r = logic.attempt("测试", QString::fromUtf8(c.typed));
  EXPECT_EQ(r.kind == LoginOutcome::Passed, c.passes);
  EXPECT_EQ(dm->state().IsLoggedIn, c.passes);
  if (c.passes) {
    EXPECT_EQ(dm->state().CurrentUser, "测试");
    // Only level 2 makes the user a full admin; level 1 logs in without it.
    EXPECT_EQ(dm->state().IsFullAdmin, c.level == 2);
    // Whatever the old form, the password is a hash from now on.
    EXPECT_TRUE(IsPasswordHash(storedPass("测试"))) << storedPass("测试");
  } else {
    // A failed attempt leaves the stored password as it was.
    EXPECT_EQ(r.message, "密码错误第1次，请重新输入");
    EXPECT_EQ(storedPass("测试"), c.stored.value_or(""));
  }
}

// Stored hashes, the ShowStr form and plain text are each tried. Plain "580" stored in pass is
// refused even when typed exactly, while its ShowStr form is accepted. A level-0 user fails even
// with the right password. The lambda names each instance after its name field.
INSTANTIATE_TEST_SUITE_P(
    Table, LoginPasswordTest,
    ::testing::Values(PasswordCase{"hash_right", HashPassword("abc123"), 2, "abc123", true},
                      PasswordCase{"hash_wrong", HashPassword("abc123"), 2, "abc124", false},
                      PasswordCase{"level_one", HashPassword("x"), 1, "x", true},
                      PasswordCase{"legacy_right", ShowStr("580"), 2, "580", true},
                      PasswordCase{"legacy_wrong", ShowStr("580"), 2, "581", false},
                      PasswordCase{"legacy_is_not_clear_text", std::string("580"), 2, "580", false},
                      PasswordCase{"empty_stored_empty_typed", std::string(""), 2, "", true},
                      PasswordCase{"null_stored_empty_typed", std::nullopt, 1, "", true},
                      PasswordCase{"empty_stored_something_typed", std::string(""), 2, "1", false},
                      PasswordCase{"till_only_user", HashPassword("1"), 0, "1", false}),
    [](const auto& info) { return std::string(info.param.name); });

// A name with no seller row gives Wrong and leaves the user logged out.
TEST_F(LoginTest, ANameWithoutARowFails) {
  LoginLogic logic(openDm());
  // Not even an empty password gets in for a name that has no row.
  EXPECT_EQ(logic.attempt("没有这个人", "").kind, LoginOutcome::Wrong);
  EXPECT_FALSE(dm->state().IsLoggedIn);
}

// The first pass with the ShowStr form rewrites pass as a hash, as the table checks. A second
// LoginLogic on the same data must still accept "580" against that hash and reject "58".
TEST_F(LoginTest, LegacyPasswordKeepsWorkingAfterItsRewrite) {
  shop.conn().exec("UPDATE seller SET pass = ? WHERE seller = '管理员'", ShowStr("580"));
  LoginLogic first(openDm());
  ASSERT_EQ(first.attempt("管理员", "580").kind, LoginOutcome::Passed);
  LoginLogic second(*dm);
  EXPECT_EQ(second.attempt("管理员", "580").kind, LoginOutcome::Passed);
  EXPECT_EQ(second.attempt("管理员", "58").kind, LoginOutcome::Wrong);
}

// The wrong-try counter lives in one LoginLogic. Tries one and two return Wrong with their number
// in the message; try three returns WrongAndClose.
TEST_F(LoginTest, ThirdWrongPasswordCloses) {
  LoginLogic logic(openDm());
  EXPECT_EQ(logic.attempt("管理员", "1").kind, LoginOutcome::Wrong);
  const LoginOutcome second = logic.attempt("管理员", "2");
  EXPECT_EQ(second.kind, LoginOutcome::Wrong);
  EXPECT_EQ(second.message, "密码错误第2次，请重新输入");
  const LoginOutcome third = logic.attempt("管理员", "3");
  EXPECT_EQ(third.kind, LoginOutcome::WrongAndClose);
  EXPECT_EQ(third.message, "密码错误第3次，请重新输入");
  EXPECT_FALSE(dm->state().IsLoggedIn);
}

// Two misses do not lock the user. A third try with the build's initial password passes, and the
// fixture's first seller comes out as a full admin.
TEST_F(LoginTest, TwoWrongThenRightLogsIn) {
  LoginLogic logic(openDm());
  EXPECT_EQ(logic.attempt("管理员", "1").kind, LoginOutcome::Wrong);
  EXPECT_EQ(logic.attempt("管理员", "2").kind, LoginOutcome::Wrong);
  EXPECT_EQ(logic.attempt("管理员", QString::fromStdString(Setting(BuildSetting::InitialPassword))).kind,
            LoginOutcome::Passed);
  EXPECT_TRUE(dm->state().IsFullAdmin);
}

// The hint is worked out on every call, not at construction. With three orders it shows the
// initial password; a fourth order makes it empty.
TEST_F(LoginTest, InitialPasswordHintWhileFewerThanFourOrders) {
  addOrders(3);
  LoginLogic logic(openDm());
  EXPECT_EQ(logic.initialPasswordHint(),
            "系统初始密码为" + QString::fromStdString(Setting(BuildSetting::InitialPassword)));
  addOrders(1);
  EXPECT_EQ(logic.initialPasswordHint(), "");
}

// The dialog version of the three-strike rule: the third press puts its message in the status
// label, rejects the dialog and hides it.
TEST_F(LoginTest, DialogThreeWrongPresses) {
  bo::TloginForm form(openDm());
  form.show();
  // The user box starts on the first back-office user.
  ASSERT_EQ(form.userCbx()->currentText(), "管理员");
  for (int i = 0; i < 3; ++i) {
    form.passwordEdit()->setText("wrong");
    form.loginBtnClick();
  }
  EXPECT_EQ(form.statusLabel()->text(), "密码错误第3次，请重新输入");
  EXPECT_EQ(form.result(), QDialog::Rejected);
  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(dm->state().IsLoggedIn);
}

// Return in the password box acts like the login button and accepts the dialog.
TEST_F(LoginTest, DialogEnterInPasswordBoxLogsIn) {
  bo::TloginForm form(openDm());
  form.show();
  form.passwordEdit()->setText(QString::fromStdString(Setting(BuildSetting::InitialPassword)));
  QTest::keyClick(form.passwordEdit(), Qt::Key_Return);
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_TRUE(dm->state().IsLoggedIn);
}

// The reset.

class ResetTest : public LoginTest {
 protected:
  // Each reset test starts with a shop id and an eleven-digit owner mobile in shop_info, the two
  // values the reset checks compare against.
  void SetUp() override {
    LoginTest::SetUp();
    shop.conn().exec("UPDATE shop_info SET shopid = 'S1', tel = '13800138000'");
  }
  // Sets IsOnline before any form is built on this state.
  bo::TDM& onlineDm() {
    bo::TDM& d = openDm();
    d.state().IsOnline = true;
    return d;
  }
};

// The one input box asks for the owner's mobile, and the typed answer must match shop_info.tel.
// The request then carries shopid, tel, username and a fresh six-digit password. After the success
// reply, pass holds a hash of that password.
TEST_F(ResetTest, SucceedsAndStoresTheNewPasswordAsAHash) {
  FakeWebApi fake;
  fake.setReply(bo::reset::kPath, {R"({"success":"true"})"});
  useFake(fake);
  const std::string before = storedPass("管理员");
  bo::TloginForm form(onlineDm());
  prompter.answerInput(QStringLiteral("13800138000"));
  form.getpwdClick();
  // The reset runs in the background; resetRunning is polled until it clears.
  ASSERT_TRUE(WaitFor([&] { return !form.resetRunning(); }));
  ASSERT_EQ(prompter.count(ui::BoxKind::Input), 1);
  EXPECT_EQ(prompter.boxes()[0].caption, "手机号码");
  EXPECT_EQ(prompter.boxes()[0].text, "请填写店主手机号码:");
  EXPECT_EQ(prompter.lastText(), "重置管理员密码已发送到管理员手机，请查收!");

  const auto sent = fake.requestsTo(bo::reset::kPath);
  ASSERT_EQ(sent.size(), 1u);
  const auto body = ParseReply(sent[0].body);
  ASSERT_TRUE(body);
  EXPECT_EQ((*body)["shopid"], "S1");
  EXPECT_EQ((*body)["tel"], "13800138000");
  EXPECT_EQ((*body)["username"], "管理员");
  const std::string pw = (*body)["password"];
  EXPECT_TRUE(QRegularExpression("^[0-9]{6}$").match(QString::fromStdString(pw)).hasMatch()) << pw;
  const std::string after = storedPass("管理员");
  EXPECT_NE(after, before);
  EXPECT_TRUE(IsPasswordHash(after));
  // The new password goes to the server in plain form, while the database keeps only its hash;
  // CheckPassword proves the two match.
  EXPECT_TRUE(CheckPassword(pw, after));
}

// A "false" reply sends the one request but changes no password and shows no info box.
TEST_F(ResetTest, RefusedReplyChangesNothingAndSaysNothing) {
  FakeWebApi fake;
  fake.setReply(bo::reset::kPath, {R"({"success":"false"})"});
  useFake(fake);
  const std::string before = storedPass("管理员");
  bo::TloginForm form(onlineDm());
  prompter.answerInput(QStringLiteral("13800138000"));
  form.getpwdClick();
  ASSERT_TRUE(WaitFor([&] { return !form.resetRunning(); }));
  EXPECT_EQ(fake.requestsTo(bo::reset::kPath).size(), 1u);
  EXPECT_EQ(storedPass("管理员"), before);
  EXPECT_EQ(prompter.count(ui::BoxKind::Info), 0);
}

// One refused reset: the online flag, the shop id and tel in shop_info (nullopt writes NULL), the
// typed answer (nullopt for cancel), the selected user, the number of input boxes expected, and
// the warning text.
struct RefusalCase {
  const char* name;
  bool online;
  const char* shopId;
  std::optional<std::string> tel;
  std::optional<QString> answer;
  const char* user;
  int inputBoxes;
  const char* warning;
};

class ResetRefusalTest : public ResetTest, public ::testing::WithParamInterface<RefusalCase> {};

// Every refusal happens before any background work starts: nothing is left running and no request
// is sent.
TEST_P(ResetRefusalTest, WarnsAndSendsNothing) {
  const RefusalCase& c = GetParam();
  FakeWebApi fake;
  useFake(fake);
  addUser("店长", HashPassword("1"), 1);
  if (c.tel)
    shop.conn().exec("UPDATE shop_info SET shopid = ?, tel = ?", c.shopId, *c.tel);
  else
    shop.conn().exec("UPDATE shop_info SET shopid = ?, tel = NULL", c.shopId);
  bo::TDM& d = openDm();
  d.state().IsOnline = c.online;
  bo::TloginForm form(d);
  form.userCbx()->setCurrentText(QString::fromUtf8(c.user));
  // answerInput takes the optional, so the cancel and empty-answer rows can both be scripted.
  prompter.answerInput(c.answer);
  form.getpwdClick();
  EXPECT_FALSE(form.resetRunning());
  EXPECT_EQ(prompter.count(ui::BoxKind::Input), c.inputBoxes);
  EXPECT_EQ(prompter.last().kind, ui::BoxKind::Warning);
  EXPECT_EQ(prompter.lastText(), QString::fromUtf8(c.warning));
  EXPECT_EQ(fake.requestCount(), 0u);
}

// inputBoxes shows the order of checks. Offline and a missing shop id give the network warning
// before any box. A stored tel of ten or twelve digits is refused before asking. A cancelled,
// empty or different answer is refused after the box. A level-1 user is refused only after the
// mobile has matched.
INSTANTIATE_TEST_SUITE_P(
    Steps, ResetRefusalTest,
    ::testing::Values(RefusalCase{"offline", false, "S1", "13800138000", "13800138000", "管理员", 0,
                                  "网络不通，无法取回密码!"},
                      RefusalCase{"no_shop_id", true, "", "13800138000", "13800138000", "管理员", 0,
                                  "网络不通，无法取回密码!"},
                      RefusalCase{"tel_null", true, "S1", std::nullopt, "13800138000", "管理员", 0,
                                  "未填写手机号码，无法取回密码!"},
                      RefusalCase{"tel_ten", true, "S1", "1380013800", "1380013800", "管理员", 0,
                                  "未填写手机号码，无法取回密码!"},
                      RefusalCase{"tel_twelve", true, "S1", "138001380000", "138001380000", "管理员", 0,
                                  "未填写手机号码，无法取回密码!"},
                      RefusalCase{"answer_cancelled", true, "S1", "13800138000", std::nullopt, "管理员", 1,
                                  "未填写手机号码，无法取回密码!"},
                      RefusalCase{"answer_empty", true, "S1", "13800138000", QString(), "管理员", 1,
                                  "未填写手机号码，无法取回密码!"},
                      RefusalCase{"answer_differs", true, "S1", "13800138000", "13800138001", "管理员", 1,
                                  "店主手机号码不正确，无法取回密码!"},
                      RefusalCase{"level_one_user", true, "S1", "13800138000", "13800138000", "店长", 1,
                                  "只能重置管理员密码!"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace shop::test
