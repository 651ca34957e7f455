/*
 * Tests building receipt files. ReceiptFileBytes puts GBK text between the kReceiptDrawerBytes
 * line and a cut line, with CRLF line ends. ReceiptTextBytes converts UTF-8 to GBK and keeps
 * control bytes as they are. ReceiptFileText strips the wrapping for a readable preview.
 * WriteReceiptBytes replaces the file and reports failure.
 */
#include "common/core/text/receipt_file.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "common/core/text/textfile.h"

namespace shop {
namespace {

TEST(ReceiptFile, ControlLinesAreRawBytes) {
  // The explicit length keeps the embedded zero byte, where a plain C string would stop.
  EXPECT_EQ(kReceiptDrawerBytes, std::string_view("\x1B\x70\x00\x3C\xFF", 5));
  EXPECT_EQ(kReceiptCutBytes, "\x1Bi");
}

TEST(ReceiptFile, WholeFile) {
  const std::string bytes = ReceiptFileBytes("小票\r\nA\n");
  // The lone LF after A becomes CRLF, and a blank CRLF line separates the text from the cut line.
  EXPECT_EQ(bytes, std::string("\x1B\x70\x00\x3C\xFF\r\n", 7) + Utf8ToGbk("小票") + "\r\nA\r\n\r\n\x1Bi\r\n");
}

TEST(ReceiptFile, TextInGbkWithQuestionMarksForWhatItLacks) {
  // A character GBK lacks, here the emoji, becomes a single question mark, while control bytes,
  // even a zero byte, pass through unchanged.
  EXPECT_EQ(ReceiptTextBytes("好🍺\x1C!\x0C"), "\xBA\xC3?\x1C!\x0C");
  EXPECT_EQ(ReceiptTextBytes(std::string("\x1C!\0x", 4)), std::string("\x1C!\0x", 4));
}

TEST(ReceiptFile, ThePreviewTextLeavesOutTheDrawerAndCutLines) {
  // What a person should read of the test receipt: no "p<ÿ" above it, no "i" below.
  EXPECT_EQ(ReceiptFileText(ReceiptFileBytes("小票测试\r\n合计：1.00\n")), "小票测试\r\n合计：1.00\r\n\r\n");
  // The preview drops the control sequence and the trailing \x07 byte but keeps the printable text
  // around them.
  EXPECT_EQ(ReceiptFileText(std::string("A\x1B\x70\x00\x3C\xFF B\x07", 9)), "A B");
  EXPECT_EQ(ReceiptFileText(""), "");
}

TEST(ReceiptFile, WrittenAtomically) {
  QTemporaryDir dir;
  const std::filesystem::path p = (dir.path() + "/output.txt").toStdString();
  ASSERT_TRUE(WriteReceiptBytes(p, "one"));
  ASSERT_TRUE(WriteReceiptBytes(p, "two"));
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(p, &bytes));
  EXPECT_EQ(bytes, "two");
  // A write into a missing folder reports false.
  EXPECT_FALSE(WriteReceiptBytes("/nonexistent-folder/output.txt", "x"));
}

}  // namespace
}  // namespace shop
