// Layout cases of tests/data/receipt/layout: a file and picture sizes in,
// the draw list out (576 px wide at 203 dpi, widths of the monospaced model).
#include "cashier/receipt/receipt_layout.h"

#include <gtest/gtest.h>

#include "common/core/text/receipt_file.h"
#include "common/core/text/textfile.h"
#include "tests/till/receipt/golden_files.h"

namespace shop::till::test {
namespace {

using Json = nlohmann::ordered_json;

// A size is a two-element array [width, height]; an absent key means no picture.
std::optional<QSize> JSize(const Json& j, const char* key) {
  if (!j.contains(key)) return std::nullopt;
  return QSize(j[key][0].get<int>(), j[key][1].get<int>());
}

// With receipt true, the lines are encoded as a receipt file, otherwise as a plain text file, so
// both byte forms reach the layout.
std::string CaseFile(const Json& c) {
  const QString text = JLines(c, "file");
  if (JBool(c, "receipt")) return ReceiptFileBytes(text.toStdString());
  return EncodeTextBytes(text.toStdString());
}

platform::PageMetrics CasePage(const Json& c) {
  // The default page is 576 px wide, 4000 high at 203 dpi. A case may change only the height, for
  // example to make the layout break pages.
  platform::PageMetrics page{576, 4000, 203};
  if (c.contains("page")) page.height = c["page"].value("height", page.height);
  return page;
}

QByteArray Describe(const std::vector<ReceiptDrawOp>& ops) {
  QString out;
  for (const ReceiptDrawOp& op : ops) out += DescribeDrawOp(op) + QLatin1Char('\n');
  return out.toUtf8();
}

std::vector<ReceiptDrawOp> Layout(const Json& c) {
  const platform::PageMetrics page = CasePage(c);
  // Widths come from the monospaced model, so the draw lists do not depend on installed fonts.
  ReceiptLayout layout(page, [page](const QString& t, const platform::PrintFont& f) {
    return platform::ModelTextWidth(t, f, page.dpi);
  });
  ReceiptPictureSizes pics;
  const Json p = c.value("pictures", Json::object());
  pics.logo = JSize(p, "logo");
  pics.first = JSize(p, "first");
  pics.firstCaption = JStr(p, "firstCaption");
  pics.second = JSize(p, "second");
  pics.secondCaption = JStr(p, "secondCaption");
  return layout.layout(CaseFile(c), pics);
}

class LayoutGolden : public ::testing::TestWithParam<GoldenFile> {};

TEST_P(LayoutGolden, DrawList) { ExpectGoldenBytes(GetParam(), Describe(Layout(GetParam().json))); }

// Every op except NewPage must end at or above the page bottom: a picture by its height, and text
// by its font's line step.
TEST_P(LayoutGolden, NothingBelowThePageBottom) {
  const platform::PageMetrics page = CasePage(GetParam().json);
  for (const ReceiptDrawOp& op : Layout(GetParam().json)) {
    const int bottom =
        op.y + (op.kind == ReceiptDrawOp::Kind::Picture ? op.height : platform::LineStep(op.font, page.dpi));
    if (op.kind != ReceiptDrawOp::Kind::NewPage) {
      EXPECT_LE(bottom, page.height) << DescribeDrawOp(op).toStdString();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LayoutGolden,
                         ::testing::ValuesIn(LoadGoldenFiles(QStringLiteral("layout"),
                                                             QStringLiteral(".ops"))),
                         [](const ::testing::TestParamInfo<GoldenFile>& i) { return i.param.name; });

TEST(ReceiptLayoutRules, LineStepsAt203Dpi) {
  EXPECT_EQ(platform::LineStep(ReceiptTitleFont(), 203), 37);
  EXPECT_EQ(platform::LineStep(ReceiptBodyFont(), 203), 25);
  EXPECT_EQ(platform::LineStep(ReceiptDashedFont(), 203), 23);
}

TEST(ReceiptLayoutRules, PictureScaledTo258) {
  // Pictures are scaled to 258 wide, with height x 258 / width in integer division. 200 x 258 /
  // 516 is 100, and a zero width gives 0.
  EXPECT_EQ(ScaledPictureHeight(QSize(516, 200)), 100);
  EXPECT_EQ(ScaledPictureHeight(QSize(240, 240)), 258);
  EXPECT_EQ(ScaledPictureHeight(QSize(100, 33)), 85);  // 33 x 258 div 100
  EXPECT_EQ(ScaledPictureHeight(QSize(0, 10)), 0);
}

TEST(ReceiptLayoutRules, CenterTextX) {
  ReceiptLayout layout({576, 1000, 203}, [](const QString& t, const platform::PrintFont&) {
    return static_cast<int>(t.size()) * 10;
  });
  // The centred x is (576 - width) / 2. "abc" is 30 wide, giving 273; a 1000-wide text gives -212,
  // so a line too wide for the page is not clamped.
  EXPECT_EQ(layout.CenterTextX(QStringLiteral("abc"), ReceiptBodyFont()), 273);
  EXPECT_EQ(layout.CenterTextX(QString(100, 'x'), ReceiptBodyFont()), -212);
}

TEST(ReceiptLayoutRules, MonospacedModelCountsCjkTwice) {
  const platform::PrintFont& body = ReceiptBodyFont();
  // A Latin character counts as one column and a CJK character as two. At 203 dpi two columns are
  // 25 px, so 32 dashes are 16 x 25 = 400.
  EXPECT_EQ(platform::ModelTextWidth(QStringLiteral("ab"), body, 203), 25);
  EXPECT_EQ(platform::ModelTextWidth(QStringLiteral("好"), body, 203), 25);
  EXPECT_EQ(platform::ModelTextWidth(QString(32, '-'), body, 203), 400);
}

}  // namespace
}  // namespace shop::till::test
