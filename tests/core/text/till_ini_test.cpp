// The till's settings file as both programs read it: its own keys, and those
// an older back office left in cash.ini for the keys it lacks.
#include "common/core/text/till_ini.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>

#include "common/core/text/textfile.h"

namespace fs = std::filesystem;
using namespace shop;

namespace {

class TillIniTest : public ::testing::Test {
 protected:
  fs::path File(const char* name) const { return fs::path(dir_.path().toStdString()) / name; }
  void Put(const char* name, std::string_view utf8) {
    ASSERT_TRUE(SaveFileAtomically(File(name), Utf8ToGbk(utf8)));
  }
  std::string Disk(const char* name) const {
    std::string b;
    // A missing file reads as empty, which is what the checks compare.
    (void)ReadFileBytes(File(name), &b);
    return b;
  }
  QTemporaryDir dir_;
};

}  // namespace

TEST(TillIniPath, InTheProgramFolder) {
  EXPECT_EQ(TillIniPath("/opt/shop/"), "/opt/shop/Tallowin.ini");
  EXPECT_EQ(TillIniPath("/opt/shop"), "/opt/shop/Tallowin.ini");
}

TEST_F(TillIniTest, KeysTheTillsFileLacksComeFromCashIni) {
  Put("Tallowin.ini", "[cash]\r\ndayin=0\r\ncolor=12\r\n");
  Put("cash.ini", "; 旧后台\r\n[CASH]\r\nDAYIN=1\r\nprinter=前台打印机\r\n[other]\r\ncolor=99\r\n");
  const std::string cashBefore = Disk("cash.ini");
  IniFile ini = LoadTillIni(File("Tallowin.ini"));
  EXPECT_FALSE(ini.ReadBool("cash", "dayin", true));           // the till's own value wins
  EXPECT_EQ(ini.ReadString("cash", "printer"), "前台打印机");  // taken from cash.ini
  EXPECT_EQ(ini.ReadInteger("cash", "color", 0), 12);  // another section of cash.ini is not the till's
  // Saving writes the till's file; cash.ini is left as it was.
  ASSERT_TRUE(ini.Save());
  EXPECT_EQ(IniFile(File("Tallowin.ini")).ReadString("cash", "printer"), "前台打印机");
  EXPECT_EQ(Disk("cash.ini"), cashBefore);
}

TEST_F(TillIniTest, WithoutCashIniOrWithoutTheTillsFile) {
  EXPECT_TRUE(LoadTillIni(File("Tallowin.ini")).Keys("cash").empty());
  Put("cash.ini", "[cash]\r\ndx=1\r\n");
  EXPECT_TRUE(LoadTillIni(File("Tallowin.ini")).ReadBool("cash", "dx", false));
  EXPECT_FALSE(fs::exists(File("Tallowin.ini")));  // reading writes nothing
  // A till whose own file is cash.ini reads just that.
  EXPECT_EQ(LoadTillIni(File("cash.ini")).Keys("cash"), std::vector<std::string>{"dx"});
  // A folder in the file's place reads as no file.
  fs::create_directory(File("Tallowin.ini"));
  EXPECT_TRUE(LoadTillIni(File("Tallowin.ini")).ReadBool("cash", "dx", false));
}
