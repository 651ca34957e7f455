// The WeChat card query, the head picture and the member sheet file.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>

#include "cashier/member_card/member_card.h"
#include "common/core/text/textfile.h"
#include "common/ui/head_picture.h"
#include "tests/support/core/fake_web_api.h"
#include "tests/support/till/member_fixture.h"

namespace shop::till::test {
namespace {

using shop::till::test::PrintTo;

using namespace std::chrono_literals;

// The route the fake API answers on, and the route whose recorded requests are checked, so the
// canned reply and the request check always name the same path.
constexpr const char* kQueryPath = "/wx/card/query_card_detail";

// One table row: a name used as the gtest parameter suffix, the canned reply the fake API serves,
// and whether QueryWxCardDetail should yield a value.
struct QueryRow {
  const char* name;
  FakeReply reply;
  bool found;
};

class WxQueryTable : public ::testing::TestWithParam<QueryRow> {};

// Each row points the fake server's query route at its reply and calls QueryWxCardDetail online,
// with a shop id, a card code and a 300 ms limit, then compares the outcome with the row.
TEST_P(WxQueryTable, Answers) {
  FakeWebApi api;
  api.useAsApi();
  api.setReply(kQueryPath, GetParam().reply);
  const auto d = QueryWxCardDetail(true, "shop1", "WX123", 300ms);
  EXPECT_EQ(d.has_value(), GetParam().found);
  // Only the "found" row carries both fields, so the field checks run only when a value came back.
  if (d) {
    EXPECT_EQ(d->nickname, "小明");
    EXPECT_EQ(d->headimgurl, "http://127.0.0.1/h.jpg");
  }
  const auto sent = api.requestsTo(kQueryPath);
  ASSERT_EQ(sent.size(), 1u);  // a POST goes out once, whatever comes back
  EXPECT_EQ(sent[0].method, "POST");
  // The body holds just the card code as JSON; the shop id passed to the call does not appear in
  // it.
  EXPECT_EQ(sent[0].body, R"({"code":"WX123"})");
  api.stop();
}

// The rows are a good JSON reply, success given as the string "false", a non-JSON body, an empty
// body, and a reply that stalls, which must still end with no value. The lambda uses each row's
// name as the test suffix, so names may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, WxQueryTable,
    ::testing::Values(
        QueryRow{"found",
                 FakeReply{R"({"success":"true","nickname":"小明","headimgurl":"http://127.0.0.1/h.jpg"})"},
                 true},
        QueryRow{"success_false", FakeReply{R"({"success":"false","nickname":"小明"})"}, false},
        QueryRow{"not_json", FakeReply{"<html>502</html>"}, false}, QueryRow{"empty", FakeReply{""}, false},
        QueryRow{"stalled", FakeReply::Stall(), false}),
    [](const auto& info) { return std::string(info.param.name); });

// Either guard, the offline flag or an empty shop id, makes the query return no value before any
// request goes out, which a request count of zero confirms.
TEST(WxQuery, OfflineOrWithoutShopIdAsksNothing) {
  FakeWebApi api;
  api.useAsApi();
  EXPECT_FALSE(QueryWxCardDetail(false, "shop1", "WX1", 300ms));
  EXPECT_FALSE(QueryWxCardDetail(true, "", "WX1", 300ms));
  EXPECT_EQ(api.requestCount(), 0u);
}

// ---- the head picture ----

QByteArray Jpeg(int w, int h) {
  // Builds a solid, strongly red JPEG of the given size in memory through a QBuffer, so the red
  // check after lossy JPEG coding and scaling has a wide margin.
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(QColor(200, 30, 30));
  QByteArray bytes;
  QBuffer b(&bytes);
  b.open(QIODevice::WriteOnly);
  img.save(&b, "JPEG");
  return bytes;
}

// HeadPictureBmp turns image bytes into BMP bytes. "BM" is the BMP file signature, a 120x80 source
// comes back as 32x32, the centre pixel keeps red above 150, and bytes that are no image yield no
// value.
TEST(HeadPicture, JpegBecomesA32x32Bitmap) {
  const auto bmp = ui::HeadPictureBmp(Jpeg(120, 80));
  ASSERT_TRUE(bmp);
  EXPECT_TRUE(bmp->startsWith("BM"));
  QImage back;
  ASSERT_TRUE(back.loadFromData(*bmp, "BMP"));
  EXPECT_EQ(back.size(), QSize(32, 32));
  EXPECT_GT(qRed(back.pixel(16, 16)), 150);
  EXPECT_FALSE(ui::HeadPictureBmp("garbage bytes"));
}

// Download table row: the reply the fake server gives for the picture path, and whether the
// download should succeed with a bitmap.
struct PictureRow {
  const char* name;
  FakeReply reply;
  bool ok;
};

class HeadPictureDownload : public ::testing::TestWithParam<PictureRow> {};

TEST_P(HeadPictureDownload, Downloads) {
  FakeWebApi api;
  api.setReply("/h.jpg", GetParam().reply);
  const ui::HeadPicture p = ui::DownloadHeadPicture(api.url("/h.jpg"));
  // ok() and the presence of bmp must agree with the row; the error text is streamed so that a
  // failing row shows why.
  EXPECT_EQ(p.ok(), GetParam().ok) << p.error.toStdString();
  EXPECT_EQ(p.bmp.has_value(), GetParam().ok);
  api.stop();
}

// Wraps raw bytes as a JPEG-typed reply with status 200 by default, so the rows differ only in
// body and status.
FakeReply Bytes(QByteArray b, int status = 200) {
  FakeReply r;
  r.body = b.toStdString();
  r.status = status;
  r.contentType = "image/jpeg";
  return r;
}

// The 404 row fails even with an image content type. The last row sends ten bytes over
// kHeadPictureMaxBytes, so it is refused for its size alone.
INSTANTIATE_TEST_SUITE_P(Rows, HeadPictureDownload,
                         ::testing::Values(PictureRow{"jpeg", Bytes(Jpeg(64, 64)), true},
                                           PictureRow{"garbage", Bytes("not a picture at all"), false},
                                           PictureRow{"not_found", Bytes("", 404), false},
                                           PictureRow{"over_the_cap",
                                                      Bytes(QByteArray(ui::kHeadPictureMaxBytes + 10, 'x')),
                                                      false}),
                         [](const auto& info) { return std::string(info.param.name); });

// An empty address counts as "no picture": ok() stays true and no bitmap is made, unlike the
// failing download rows.
TEST(HeadPicture, NoAddressIsNoPictureAndNoError) {
  const ui::HeadPicture p = ui::DownloadHeadPicture("");
  EXPECT_TRUE(p.ok());
  EXPECT_FALSE(p.bmp);
}

// ---- the member sheet ----

TEST(MemberSheet, TextLinesAndFile) {
  // Each row is a label and a value, and MemberInfoText sets them between two rules of 32 dashes.
  const std::vector<DetailRow> rows{{"姓名", "王五"}, {"余额", "￥5.00"}};
  const std::string text = MemberInfoText(rows, QDate(2026, 3, 7));
  // Expected layout: a title line, a rule, each row as label, full-width colon, two spaces and
  // value, a second rule, the print date as yyyy-MM-dd, then five lines holding a single space
  // each.
  EXPECT_EQ(text, "会员信息\n" + std::string(32, '-') + "\n姓名：  王五\n余额：  ￥5.00\n" +
                      std::string(32, '-') + "\n打印日期：2026-03-07\n \n \n \n \n \n");
  shop::test::TempShop shop;
  QString printed;
  std::string bytes;
  // PrintMemberInfo writes the sheet as memberinfo.txt in the shop folder, hands the path to the
  // print callback and returns true. The callback reads the file while it still exists.
  ASSERT_TRUE(PrintMemberInfo(shop.dir(), rows, QDate(2026, 3, 7), false, [&](const QString& path) {
    printed = path;
    EXPECT_TRUE(ReadFileBytes(path.toStdString(), &bytes));
  }));
  EXPECT_EQ(printed, shop.file("memberinfo.txt"));
  EXPECT_EQ(bytes, EncodeTextBytes(text));  // GBK with CRLF
  EXPECT_NE(bytes.find("\r\n"), std::string::npos);
  EXPECT_FALSE(QFile::exists(printed));  // gone after printing
}

TEST(MemberSheet, SkippedWithNoPrintAndGoneAfterAFailedPrint) {
  shop::test::TempShop shop;
  bool called = false;
  // With the no-print flag set, the call still returns true, but the printer callback never runs
  // and no file is left behind.
  ASSERT_TRUE(
      PrintMemberInfo(shop.dir(), {}, QDate(2026, 3, 7), true, [&](const QString&) { called = true; }));
  EXPECT_FALSE(called);
  EXPECT_FALSE(QFile::exists(shop.file("memberinfo.txt")));
  // An exception thrown by the print callback passes out of PrintMemberInfo, and the file is still
  // removed on that path, as the next check shows.
  EXPECT_THROW((void)PrintMemberInfo(shop.dir(), {}, QDate(2026, 3, 7), false,
                                     [](const QString&) { throw std::runtime_error("printer on fire"); }),
               std::runtime_error);
  EXPECT_FALSE(QFile::exists(shop.file("memberinfo.txt")));
}

}  // namespace
}  // namespace shop::till::test
