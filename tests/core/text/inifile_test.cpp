/*
 * Tests an INI reader and writer over files stored as GBK. A fixture writes text into a fresh
 * temporary directory, IniFile loads it, and lookups ignore the case of section and key names and
 * trim spaces around values. Writes change a value in place, add a new key after the last key of
 * its section, or add a new section at the end. Comments, blank lines and the spelling of existing
 * names stay as they were. A missing file reads as empty and is created by the first Save.
 */
#include "common/core/text/inifile.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "common/core/text/textfile.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own QTemporaryDir, which is removed with the fixture, so files from one test
// never reach another.
class IniFileTest : public ::testing::Test {
 protected:
  fs::path File(const char* name = "Tallowin.ini") const {
    return fs::path(dir_.path().toStdString()) / name;
  }
  // Writes in binary mode so that the CRLF line ends in the fixtures reach the disk byte for byte.
  void PutGbk(const fs::path& p, std::string_view utf8) {
    const std::string b = shop::Utf8ToGbk(utf8);
    std::ofstream(p, std::ios::binary).write(b.data(), static_cast<std::streamsize>(b.size()));
  }
  std::string Disk(const fs::path& p) {
    std::string b;
    // A missing file reads as empty, which is what the checks compare.
    (void)shop::ReadFileBytes(p, &b);
    return b;
  }
  QTemporaryDir dir_;
};

// Shared text that exercises the parser: a leading comment, spaces around a key and after its
// value, a GBK-only value, and a value that itself holds a comma and an equals sign.
constexpr const char* kTill =
    "; terminal settings\r\n"
    "[cash]\r\n"
    "dazheK = 109 \r\n"
    "printer=收银打印机\r\n"
    "Width=990\r\n"
    "sms=hello, world = yes\r\n"
    "\r\n"
    "; display\r\n"
    "[Other]\r\n"
    "x=1\r\n";

}  // namespace

TEST_F(IniFileTest, CaseInsensitiveTrimmedLookups) {
  PutGbk(File(), kTill);
  shop::IniFile ini(File());
  EXPECT_EQ(ini.ReadString("CASH", "DAZHEK", "?"), "109");
  EXPECT_EQ(ini.ReadString("cash", "printer", ""), "收银打印机");
  EXPECT_EQ(ini.ReadInteger("cash", "width", 0), 990);
  // Only the first equals sign splits key from value, so everything after it is the value.
  EXPECT_EQ(ini.ReadString("cash", "sms", ""), "hello, world = yes");
  EXPECT_EQ(ini.ReadString("cash", "absent", "dflt"), "dflt");
  EXPECT_EQ(ini.ReadString("nosection", "x", "dflt"), "dflt");
  EXPECT_EQ(ini.ReadString("other", "x", ""), "1");
  EXPECT_TRUE(ini.SectionExists("Cash"));
  EXPECT_FALSE(ini.SectionExists("print"));
  EXPECT_TRUE(ini.ValueExists("cash", "Printer"));
  EXPECT_FALSE(ini.ValueExists("other", "printer"));
  // Keys come back in file order and spelled as written, not as they were looked up.
  EXPECT_EQ(ini.Keys("cash"), (std::vector<std::string>{"dazheK", "printer", "Width", "sms"}));
}

TEST_F(IniFileTest, ReadIntegerAndBoolFallBack) {
  PutGbk(File(),
         "[cash]\r\nn1=42\r\nn2=-7\r\nbad=4x\r\nempty=\r\nbig=99999999999\r\nb0=0\r\nb2=2\r\n"
         "bt=true\r\nf=2.5\r\n");
  shop::IniFile ini(File());
  struct IntRow {
    const char* key;
    int want;
  } ints[] = {{"n1", 42}, {"n2", -7}, {"bad", 5}, {"empty", 5}, {"big", 5}, {"absent", 5}, {"f", 5}};
  for (const auto& r : ints) EXPECT_EQ(ini.ReadInteger("cash", r.key, 5), r.want) << r.key;
  struct BoolRow {
    const char* key;
    bool def;
    bool want;
  } bools[] = {{"b0", true, false}, {"b2", false, true},   {"n2", false, true},   {"bt", false, false},
               {"bt", true, true},  {"empty", true, true}, {"absent", true, true}};
  for (const auto& r : bools) EXPECT_EQ(ini.ReadBool("cash", r.key, r.def), r.want) << r.key;
  EXPECT_DOUBLE_EQ(ini.ReadFloat("cash", "f", 0), 2.5);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("cash", "bad", 1.5), 1.5);
  EXPECT_EQ(ini.ReadString("cash", "empty", "dflt"), "") << "a present empty value is not the default";
}

TEST_F(IniFileTest, WritesKeepEverythingElse) {
  PutGbk(File(), kTill);
  shop::IniFile ini(File());
  ini.WriteString("CASH", "PRINTER", "前台");  // changed in place, spelling kept
  ini.WriteBool("cash", "yinlian", false);     // new key: after the last key of [cash]
  ini.WriteInteger("cash", "color", 175);
  ini.WriteString("print", "title", "a=b, c");  // new section at the end
  ASSERT_TRUE(ini.Save());
  // The new keys sit after sms, before the blank line and comment that close the [cash] block. The
  // new section is appended at the end, and every line ends in CRLF.
  EXPECT_EQ(Disk(File()), shop::Utf8ToGbk("; terminal settings\r\n"
                                          "[cash]\r\n"
                                          "dazheK = 109 \r\n"
                                          "printer=前台\r\n"
                                          "Width=990\r\n"
                                          "sms=hello, world = yes\r\n"
                                          "yinlian=0\r\n"
                                          "color=175\r\n"
                                          "\r\n"
                                          "; display\r\n"
                                          "[Other]\r\n"
                                          "x=1\r\n"
                                          "[print]\r\n"
                                          "title=a=b, c\r\n"));
  // A fresh IniFile reads back what was saved: WriteBool wrote 0, and the value holding = and ,
  // comes back whole.
  shop::IniFile again(File());
  EXPECT_EQ(again.ReadString("print", "title", ""), "a=b, c");
  EXPECT_FALSE(again.ReadBool("cash", "yinlian", true));
  EXPECT_EQ(again.ReadInteger("cash", "color", 0), 175);
}

TEST_F(IniFileTest, MissingFileIsCreatedByTheFirstSave) {
  shop::IniFile ini(File("cash.ini"));
  EXPECT_FALSE(ini.SectionExists("cash"));
  EXPECT_TRUE(ini.ReadBool("cash", "yinlian", true));
  ini.WriteBool("cash", "dayin", true);
  ini.WriteString("cash", "printer", "");
  ASSERT_TRUE(ini.Save());
  // Even an empty value is written as key=, and a new file starts directly with its section
  // header.
  EXPECT_EQ(Disk(File("cash.ini")), "[cash]\r\ndayin=1\r\nprinter=\r\n");
}

TEST_F(IniFileTest, EraseKeyAndSection) {
  PutGbk(File(), kTill);
  shop::IniFile ini(File());
  // Erasing matches names in any case. EraseSection removes the section together with its keys,
  // while the comment above [cash] stays in Text.
  ini.EraseKey("Cash", "WIDTH");
  EXPECT_FALSE(ini.ValueExists("cash", "Width"));
  EXPECT_EQ(ini.ReadInteger("cash", "Width", 700), 700);
  ini.EraseSection("other");
  EXPECT_FALSE(ini.SectionExists("Other"));
  EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"cash"}));
  EXPECT_NE(ini.Text().find("; terminal settings\r\n"), std::string::npos);
}

TEST_F(IniFileTest, ValueLineBreaksCannotAddKeys) {
  shop::IniFile ini(File());
  // Each CR or LF inside a value turns into a space, as the two spaces in the readback show. The
  // value therefore stays on one line and cannot create a printer key when the file is loaded
  // again.
  ini.WriteString("cash", "mobile", "138\r\nprinter=evil");
  EXPECT_FALSE(ini.ValueExists("cash", "printer"));
  ASSERT_TRUE(ini.Save());
  shop::IniFile again(File());
  EXPECT_FALSE(again.ValueExists("cash", "printer"));
  EXPECT_EQ(again.ReadString("cash", "mobile", ""), "138  printer=evil");
}

TEST_F(IniFileTest, Utf8BomFileIsReadAndSavedAsGbk) {
  // The UTF-8 byte-order mark is dropped on load, and bare LF lines still parse. Save writes the
  // text as GBK with CRLF and no mark.
  const std::string text = "\xEF\xBB\xBF[cash]\nlogo=/商标.png\n";
  std::ofstream(File(), std::ios::binary) << text;
  shop::IniFile ini(File());
  EXPECT_EQ(ini.ReadString("cash", "logo", ""), "/商标.png");
  ASSERT_TRUE(ini.Save());
  EXPECT_EQ(Disk(File()), shop::Utf8ToGbk("[cash]\r\nlogo=/商标.png\r\n"));
}
