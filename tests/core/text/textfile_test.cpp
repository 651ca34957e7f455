/*
 * Tests the text-file layer. It covers UTF-8↔GBK conversion with replacement of what cannot be
 * converted, decoding by byte order mark, line splitting, and the writers. WriteTextFile stores
 * GBK with CRLF line ends and ReadTextFile returns UTF-8. WriteRawFile keeps bytes unchanged.
 * SaveFileAtomically replaces a file through a temporary file beside it and narrows its mode. Each
 * fixture test works in its own temporary folder.
 */
#include "common/core/text/textfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

std::string FileBytes(const fs::path& p) {
  std::string b;
  // A missing file reads as empty, which is what the checks compare.
  (void)shop::ReadFileBytes(p, &b);
  return b;
}

// Writes exact bytes without going through the converters, to set up files as another program
// would leave them.
void PutBytes(const fs::path& p, std::string_view b) {
  std::ofstream(p, std::ios::binary).write(b.data(), static_cast<std::streamsize>(b.size()));
}

class TextFileTest : public ::testing::Test {
 protected:
  // Every path lies inside dir_, which is removed together with the fixture.
  fs::path File(const char* name) const { return fs::path(dir_.path().toStdString()) / name; }
  QTemporaryDir dir_;
};

// "会员卡￥12" in GBK: 会 BBE1, 员 D4B1, 卡 BFA8, ￥ A3A4.
constexpr std::string_view kGbk =
    "\xBB\xE1\xD4\xB1\xBF\xA8\xA3\xA4"
    "12";
constexpr std::string_view kUtf8 = "会员卡￥12";

}  // namespace

TEST(Gbk, RoundTripOfChineseText) {
  EXPECT_EQ(shop::Utf8ToGbk(kUtf8), kGbk);
  EXPECT_EQ(shop::GbkToUtf8(kGbk), kUtf8);
  const std::string mixed = "打印模板 Receipt 小票自定义\r\n第二行：１２３，。";
  EXPECT_EQ(shop::GbkToUtf8(shop::Utf8ToGbk(mixed)), mixed);
}

TEST(Gbk, UnmappableAndBrokenInput) {
  struct Row {
    const char* name;
    std::string in;
    std::string want;
  } rows[] = {
      {"emoji has no GBK form",
       "a\xF0\x9F\x98\x80"
       "b",
       "a?b"},
      {"stray continuation byte",
       "a\x80"
       "b",
       "a?b"},
      {"cut sequence at the end", "a\xE4\xB8", "a?"},
      {"control bytes pass", std::string("\x1B@\x1D!\x11\0x", 7), std::string("\x1B@\x1D!\x11\0x", 7)},
  };
  // Utf8ToGbk writes one '?' for each character with no GBK form and for each broken sequence,
  // whatever its length; the four emoji bytes become a single '?'. Control bytes and an embedded
  // NUL are copied unchanged.
  for (const auto& r : rows) EXPECT_EQ(shop::Utf8ToGbk(r.in), r.want) << r.name;
  // In the other direction, an invalid byte becomes U+FFFD (EF BF BD), a lone 0x80 reads as the
  // euro sign, and a lead byte with nothing after it also gives U+FFFD.
  EXPECT_EQ(shop::GbkToUtf8("a\xFF"
                            "b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(shop::GbkToUtf8("\x80"), "€");
  EXPECT_EQ(shop::GbkToUtf8("a\xBB"), "a\xEF\xBF\xBD") << "lead byte cut off at the end";
}

// A BOM chooses UTF-8, UTF-16LE or UTF-16BE and is dropped from the result. Without a BOM the
// bytes are read as GBK. The two UTF-16 rows hold the same characters in opposite byte orders.
TEST(DecodeTextBytes, ByteOrderMarksDecide) {
  struct Row {
    const char* name;
    std::string in;
    std::string want;
  } rows[] = {
      {"utf-8 bom", "\xEF\xBB\xBF" + std::string(kUtf8), std::string(kUtf8)},
      {"utf-16le bom", std::string("\xFF\xFE\x1A\x4F\x58\x54", 6), "会员"},
      {"utf-16be bom", std::string("\xFE\xFF\x4F\x1A\x54\x58", 6), "会员"},
      {"no bom is gbk", std::string(kGbk), std::string(kUtf8)},
      {"empty", "", ""},
  };
  for (const auto& r : rows) EXPECT_EQ(shop::DecodeTextBytes(r.in), r.want) << r.name;
}

// "\r\n", "\n" and "\r" each end a line. An empty line between two ends is kept, a final line end
// adds no empty last line, and empty text gives no lines at all.
TEST(SplitLines, AnyLineEnd) {
  EXPECT_EQ(shop::SplitLines("a\r\nb\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(shop::SplitLines("a\r\n\r\nb\r\n"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_TRUE(shop::SplitLines("").empty());
}

TEST_F(TextFileTest, WritesGbkWithCrlf) {
  const fs::path p = File("生日短信.txt");
  // The bare "\n" becomes CRLF, the existing CRLF is not doubled, and the last line gets no line
  // end added. Reading the file back keeps the CRLFs.
  ASSERT_TRUE(shop::WriteTextFile(p, "第一行\n第二行\r\n末行"));
  EXPECT_EQ(FileBytes(p), shop::Utf8ToGbk("第一行\r\n第二行\r\n末行"));
  std::string back;
  ASSERT_TRUE(shop::ReadTextFile(p, &back));
  EXPECT_EQ(back, "第一行\r\n第二行\r\n末行");
}

// A UTF-8 file with a BOM is read as UTF-8, and the BOM does not appear in the text.
TEST_F(TextFileTest, ReadsBomFiles) {
  const fs::path p = File("utf8.txt");
  PutBytes(p,
           "\xEF\xBB\xBF"
           "店铺\r\n");
  std::string text;
  ASSERT_TRUE(shop::ReadTextFile(p, &text));
  EXPECT_EQ(text, "店铺\r\n");
}

// Besides returning false, a missing file clears whatever the output held before.
TEST_F(TextFileTest, MissingFileIsEmptyAndFalse) {
  std::string text = "old";
  EXPECT_FALSE(shop::ReadTextFile(File("none.txt"), &text));
  EXPECT_EQ(text, "");
}

// All 256 byte values, NUL and CR/LF included, must come back unchanged.
TEST_F(TextFileTest, RawBytesSurvive) {
  std::string raw;
  for (int i = 0; i < 256; ++i) raw += static_cast<char>(i);
  const fs::path p = File("output.txt");
  ASSERT_TRUE(shop::WriteRawFile(p, raw));
  EXPECT_EQ(FileBytes(p), raw);
}

// A rewrite keeps the owner's part of the old mode and never more: a file an
// older install left readable by all is closed by its first rewrite.
TEST_F(TextFileTest, AtomicSaveReplacesAndKeepsOnlyTheOwnersPartOfTheMode) {
  struct Case {
    const char* name;
    mode_t before;
    mode_t after;
  };
  // The expected mode is the old mode masked to the owner's bits: 0644 & 0700 = 0600, and 04755 &
  // 0700 = 0700, which also drops the set-id bit.
  const Case cases[] = {
      {"an older install's 0644", 0644, 0600}, {"group-readable 0640", 0640, 0600},
      {"open to all 0666", 0666, 0600},        {"the owner's read-only 0400", 0400, 0400},
      {"the owner's own 0700", 0700, 0700},    {"set-id bits 04755", 04755, 0700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path p = File("a.txt");
    PutBytes(p, "old");
    ASSERT_EQ(::chmod(p.c_str(), c.before), 0);
    ASSERT_TRUE(shop::SaveFileAtomically(p, "new"));
    EXPECT_EQ(FileBytes(p), "new");
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.after);
    // No temporary file is left beside it.
    int files = 0;
    // Only regular files are counted, so a temporary file left behind would raise the count above
    // 1.
    for (const auto& e : fs::directory_iterator(p.parent_path())) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);
    fs::remove(p);
  }
}

TEST_F(TextFileTest, FailedSaveLeavesTheOldFile) {
  const fs::path p = File("keep.txt");
  PutBytes(p, "old");
  // A folder that does not exist: nothing can be written there.
  EXPECT_FALSE(shop::SaveFileAtomically(File("no-such-folder") / "x.txt", "new"));
  // A target that is a folder: the rename fails, and the temporary file goes.
  fs::create_directory(File("sub"));
  PutBytes(File("sub") / "inner", "x");
  // Rename onto a non-empty folder fails; the folder must survive and the call must return false.
  EXPECT_FALSE(shop::SaveFileAtomically(File("sub"), "new"));
  EXPECT_TRUE(fs::is_directory(File("sub")));
  // keep.txt is the only regular file here (sub is a folder), so a count of 1 means no temporary
  // file was left behind.
  int files = 0;
  for (const auto& e : fs::directory_iterator(p.parent_path())) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1);
  EXPECT_EQ(FileBytes(p), "old");
}
