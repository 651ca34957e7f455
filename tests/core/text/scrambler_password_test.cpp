/*
 * Tests two text helpers and password storage. The scrambler XORs the low byte of each UTF-16 code
 * unit with a byte read from the SHOP_SCRAMBLE_BYTE environment variable. HashPassword produces a
 * "pbkdf2$<iterations>$…" string with a new salt on each call. CheckPassword accepts that form and
 * also the older scrambled form, and reports through an optional flag which of the two matched.
 * EnvGuard sets the variable for one block only, so each block sees its own byte.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "common/core/text/password.h"
#include "common/core/text/scrambler.h"
#include "tests/support/core/env_guard.h"

TEST(ShowStr, TwiceIsIdentityBelowU0100) {
  // Scrambling twice returns the input only while every character is below U+0100, because the XOR
  // then keeps it below U+0100 and no high byte is lost. The rows reach the edge with ÿ (U+00FF)
  // and include the empty string.
  const char* rows[] = {"580", "admin", "Passw0rd!", "caf\xC3\xA9 \xC3\xBF", ""};
  for (const char* r : rows) EXPECT_EQ(shop::ShowStr(shop::ShowStr(r)), r) << r;
  EXPECT_EQ(shop::ShowStr(""), "");
}

TEST(ShowStr, XorsTheLowByteOfEachCodeUnit) {
  // 'A' (0x41) ^ 0x17 = 0x56 'V'; 0x41 ^ 0xC1 = 0x80, written as UTF-8 C2 80.
  EXPECT_EQ(shop::ShowStrWith("A", 0x17), "V");
  EXPECT_EQ(shop::ShowStrWith("A", 0xC1), "\xC2\x80");
  // "中" is U+4E2D: only 0x2D is kept, 0x2D ^ 0x17 = 0x3A ':'.
  EXPECT_EQ(shop::ShowStrWith("\xE4\xB8\xAD", 0x17), ":");
  // One character per UTF-16 unit: a character outside the BMP gives two.
  // U+1F600 is D83D DE00: the low bytes 3D and 00 give "=" and U+0000.
  EXPECT_EQ(shop::ShowStrWith("\xF0\x9F\x98\x80", 0), std::string("=\0", 2));
}

TEST(ShowStr, TheByteComesFromTheBuildSetting) {
  {
    // A byte of 0 leaves every code unit unchanged, so the text comes back as it went in.
    shop::test::EnvGuard e("SHOP_SCRAMBLE_BYTE", "0");
    EXPECT_EQ(shop::ShowStr("abc"), "abc");
  }
  {
    // Text that is not a number falls back to 23. So does "300" below, because it does not fit in
    // a byte.
    shop::test::EnvGuard e("SHOP_SCRAMBLE_BYTE", "not a number");
    EXPECT_EQ(shop::ScrambleByte(), 23);
  }
  {
    shop::test::EnvGuard e("SHOP_SCRAMBLE_BYTE", "300");
    EXPECT_EQ(shop::ScrambleByte(), 23);
  }
}

// The flag starts true, so the EXPECT_FALSE below shows that a pbkdf2 match clears it rather than
// leaving it untouched.
TEST(Password, HashRoundTrip) {
  const std::string stored = shop::HashPassword("580");
  // rfind(prefix, 0) == 0 checks that the stored string starts with "pbkdf2$" followed by
  // kPasswordIterations and a '$'.
  EXPECT_EQ(stored.rfind("pbkdf2$" + std::to_string(shop::kPasswordIterations) + "$", 0), 0u) << stored;
  bool legacy = true;
  EXPECT_TRUE(shop::CheckPassword("580", stored, &legacy));
  EXPECT_FALSE(legacy);
  EXPECT_FALSE(shop::CheckPassword("581", stored));
  EXPECT_FALSE(shop::CheckPassword("", stored));
  EXPECT_NE(shop::HashPassword("580"), stored) << "every hash has its own salt";
}

TEST(Password, ChineseAndEmptyPasswords) {
  const std::string stored = shop::HashPassword("密码");
  EXPECT_TRUE(shop::CheckPassword("密码", stored));
  EXPECT_FALSE(shop::CheckPassword("密", stored));
  // The empty password is hashed and checked like any other; it is not refused.
  EXPECT_TRUE(shop::CheckPassword("", shop::HashPassword("")));
}

TEST(Password, LegacyScrambledFormIsFlagged) {
  // The legacy stored form is the scrambled password itself. A match on it sets the flag so the
  // caller can tell it apart from a pbkdf2 hash.
  const std::string stored = shop::ShowStr("580");
  bool legacy = false;
  EXPECT_TRUE(shop::CheckPassword("580", stored, &legacy));
  EXPECT_TRUE(legacy);
  // A failed check clears the flag again, even though the previous call had set it.
  EXPECT_FALSE(shop::CheckPassword("58", stored, &legacy));
  EXPECT_FALSE(legacy);
  // The scrambled text itself is not the password.
  EXPECT_FALSE(shop::CheckPassword(stored, stored));
}

TEST(Password, MalformedHashesMatchNothing) {
  const std::string good = shop::HashPassword("x");
  // hashPart is the text after the last '$' of a real hash, so the empty-salt row below pairs a
  // genuine hash with no salt.
  const std::string hashPart = good.substr(good.rfind('$') + 1);
  // Each row breaks one field: missing fields, an iteration count that is not a number, zero
  // iterations with an empty hash, a count far above the usual one, and a salt of "zz".
  const char* rows[] = {"pbkdf2$",
                        "pbkdf2$20000$",
                        "pbkdf2$abc$00$00",
                        "pbkdf2$0$0011$",
                        "pbkdf2$99999999999$0011$0011",
                        "pbkdf2$1$zz$0011"};
  for (const char* r : rows) EXPECT_FALSE(shop::CheckPassword("x", r)) << r;
  EXPECT_FALSE(shop::CheckPassword("x", "pbkdf2$20000$$" + hashPart)) << "empty salt";
  // Dropping the last two characters leaves a shorter hash, which must not match.
  EXPECT_FALSE(shop::CheckPassword("x", good.substr(0, good.size() - 2))) << "truncated";
}

TEST(NewRandomPassword, DigitsOnlyAndVaried) {
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    const std::string p = shop::NewRandomPassword(6);
    ASSERT_EQ(p.size(), 6u);
    EXPECT_EQ(p.find_first_not_of("0123456789"), std::string::npos) << p;
    seen.insert(p);
  }
  // Twenty draws of six digits from a million possible values seldom repeat, so more than 15
  // distinct passwords shows the draws vary. A length of 0 gives the empty string.
  EXPECT_GT(seen.size(), 15u);
  EXPECT_EQ(shop::NewRandomPassword(0), "");
}
