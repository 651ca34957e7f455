/*
 * Tests four things: rendering text into QR bitmaps, reading the QR text out of a server reply,
 * choosing which QR a receipt gets, and fetching the two QR pictures through a fake web API.
 * SaveQrBitmap writes a 240x240 BMP and leaves the clipboard alone. QrTextOfReply gives an empty
 * string for any reply it cannot use. ChooseReceiptQr maps five input flags to a two-flag plan.
 * MakeWxCardQrImage, MakeMemberQrImage and MakeReceiptQrPicture ask for a QR text, save it under
 * the shop's qrcode folder and return its path and caption. The request fixture stops the fake API
 * and waits for background tasks before the temporary shop goes away.
 */
#include "cashier/notices/qr_pictures.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include "common/core/background.h"
#include "common/core/net/qr_reply.h"
#include "tests/support/core/fake_web_api.h"
#include "tests/support/core/temp_shop.h"

namespace shop::till::test {
namespace {

using shop::test::TempShop;

// A successful reply carrying a QR text; it is reused as the canned answer for both QR routes.
const char kGoodQr[] = R"({"success":"true","qrcode":"https://weixin.example/q/abc"})";

TEST(SaveQrBitmap, RendersA240SquareBmpAndLeavesTheClipboard) {
  TempShop shop;
  // The clipboard is seeded first, so the last check can show that rendering the QR leaves what
  // was already there.
  QGuiApplication::clipboard()->setText(QStringLiteral("用户的剪贴板"));
  const QString file = shop.file("q.bmp");
  ASSERT_TRUE(SaveQrBitmap(QStringLiteral("https://weixin.example/q/abc"), file));
  const QImage img(file, "BMP");
  ASSERT_FALSE(img.isNull());
  EXPECT_EQ(img.size(), QSize(240, 240));
  EXPECT_TRUE(shop.readFile("q.bmp").startsWith("BM"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("用户的剪贴板"));
}

TEST(SaveQrBitmap, NothingForAnEmptyText) {
  TempShop shop;
  EXPECT_FALSE(SaveQrBitmap({}, shop.file("q.bmp")));
  EXPECT_FALSE(QFile::exists(shop.file("q.bmp")));
  EXPECT_FALSE(SaveQrBitmap(QString(8000, 'x'), shop.file("q.bmp")));  // beyond what a QR code holds
}

TEST(QrTextOfReply, Table) {
  struct Case {
    const char* name;
    std::string reply;
    QString expected;
  };
  // A reply counts only when it parses as JSON, success is "true" (as a string or a JSON boolean)
  // and qrcode is non-empty. Every other case gives an empty string.
  const std::vector<Case> cases = {
      {"good", kGoodQr, "https://weixin.example/q/abc"},
      {"empty", "", ""},
      {"not json", "qrcode: abc", ""},
      {"not success", R"({"success":"false","qrcode":"abc"})", ""},
      {"no qrcode", R"({"success":"true"})", ""},
      {"empty qrcode", R"({"success":"true","qrcode":""})", ""},
      {"boolean success", R"({"success":true,"qrcode":"abc"})", "abc"},
  };
  for (const Case& c : cases) EXPECT_EQ(QrTextOfReply(c.reply), c.expected) << c.name;
}

TEST(ChooseReceiptQr, Table) {
  struct Case {
    const char* name;
    ReceiptQrInput in;
    ReceiptQrPlan expected;
  };
  // Read from the rows, the inputs are: online, card-QR printing on, member without a card, member
  // sale, and the fifth switch. The plan is card QR, then member QR. The card QR needs all of the
  // first four inputs. The member QR needs online, a member sale and the fifth switch. Offline
  // turns both off.
  const std::vector<Case> cases = {
      {"member without WeChat card, both on", {true, true, true, true, true}, {true, true}},
      {"member without WeChat card, 微信会员 off", {true, true, true, true, false}, {true, false}},
      {"card QR printing off", {true, false, true, true, true}, {false, true}},
      {"member with a WeChat card", {true, true, false, true, true}, {false, true}},
      {"anonymous sale", {true, true, false, false, true}, {false, false}},
      {"offline", {false, true, true, true, true}, {false, false}},
  };
  for (const Case& c : cases) EXPECT_EQ(ChooseReceiptQr(c.in), c.expected) << c.name;
}

// Routes API calls to the fake server. Teardown stops the server first, then waits up to 10 s for
// background tasks to drain.
class QrRequests : public ::testing::Test {
 protected:
  void SetUp() override { api.useAsApi(); }
  void TearDown() override {
    api.stop();
    WaitForTasks(10000);
  }
  TempShop shop;
  FakeWebApi api;
};

// The card QR text is fetched with a GET and saved as qrcodewxc.bmp in the qrcode folder, with its
// fixed caption.
TEST_F(QrRequests, WxCardPicture) {
  api.setReply("/wx/card/qrcode", {kGoodQr});
  const QrPicture p = MakeWxCardQrImage(shop.dir());
  EXPECT_EQ(p.path, shop.file("qrcode/qrcodewxc.bmp"));
  EXPECT_EQ(p.caption, "微信扫一扫获取微信会员卡");
  EXPECT_TRUE(QFile::exists(p.path));
  ASSERT_EQ(api.requestsTo("/wx/card/qrcode").size(), 1u);
  EXPECT_EQ(api.requestsTo("/wx/card/qrcode")[0].method, "GET");
}

// A stale picture is planted first. A refused reply deletes it, returns made() false and leaves
// the caption empty.
TEST_F(QrRequests, FailedRequestRemovesTheOldPicture) {
  ASSERT_TRUE(QDir(shop.dir()).mkpath("qrcode"));
  shop.writeFile("qrcode/qrcodewxc.bmp", "old");
  api.setReply("/wx/card/qrcode", {R"({"success":"false"})"});
  const QrPicture p = MakeWxCardQrImage(shop.dir());
  EXPECT_FALSE(p.made());
  EXPECT_EQ(p.caption, "");
  EXPECT_FALSE(QFile::exists(shop.file("qrcode/qrcodewxc.bmp")));
}

TEST_F(QrRequests, MemberPictureBody) {
  api.setReply("/wx/member/qrcode", {kGoodQr});
  // The card id is passed with surrounding spaces and sent trimmed; the body carries only shopid
  // and card_id.
  const QrPicture p = MakeMemberQrImage(shop.dir(), "s1", " 8001 ");
  EXPECT_EQ(p.path, shop.file("qrcode/qrcode.bmp"));
  EXPECT_EQ(p.caption, "扫一扫关注会员");
  ASSERT_EQ(api.requestsTo("/wx/member/qrcode").size(), 1u);
  EXPECT_EQ(api.requestsTo("/wx/member/qrcode")[0].body, R"({"shopid":"s1","card_id":"8001"})");
}

TEST_F(QrRequests, MemberPictureWhenTheCardPictureFails) {
  api.setReply("/wx/card/qrcode", {"not json"});
  api.setReply("/wx/member/qrcode", {kGoodQr});
  // With both plan flags set, the card picture is tried first. Its non-JSON reply makes it fail,
  // so the member picture is fetched and its caption is returned.
  const QrPicture p = MakeReceiptQrPicture({true, true}, shop.dir(), "s1", "8001");
  EXPECT_EQ(p.caption, "扫一扫关注会员");
  EXPECT_EQ(api.requestsTo("/wx/card/qrcode").size(), 1u);
}

// When the card picture succeeds, the member route is never asked.
TEST_F(QrRequests, CardPictureFirst) {
  api.setReply("/wx/card/qrcode", {kGoodQr});
  api.setReply("/wx/member/qrcode", {kGoodQr});
  EXPECT_EQ(MakeReceiptQrPicture({true, true}, shop.dir(), "s1", "8001").caption, "微信扫一扫获取微信会员卡");
  EXPECT_TRUE(api.requestsTo("/wx/member/qrcode").empty());
}

}  // namespace
}  // namespace shop::till::test
