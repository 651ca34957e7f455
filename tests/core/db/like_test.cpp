/*
 * Checks LikeContains: the typed text is wrapped in % for a contains match, with %, _ and
 * backslash escaped by a backslash, the same for std::string and QString.
 */
#include "common/core/db/like.h"

#include <gtest/gtest.h>

#include "common/core/db/connection.h"
#include "tests/support/core/temp_shop.h"

using namespace shop;

TEST(LikeContains, EscapesTheWildcards) {
  struct Row {
    const char* name;
    const char* typed;
    const char* pattern;
  } rows[] = {
      {"plain", "ab", "%ab%"},          {"empty_matches_all", "", "%%"},   {"percent", "5%", "%5\\%%"},
      {"underscore", "a_b", "%a\\_b%"}, {"backslash", "a\\b", "%a\\\\b%"}, {"chinese_kept", "可乐", "%可乐%"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(db::LikeContains(std::string(r.typed)), r.pattern) << r.name;
    EXPECT_EQ(db::LikeContains(QString::fromUtf8(r.typed)), r.pattern) << r.name;
  }
}

TEST(LikeContains, TypedWildcardsMatchOnlyThemselves) {
  test::TempShop shop;
  auto& c = shop.conn();
  // The SQL literal '\\' in C++ is one backslash, the escape LikeContains uses; scalar has a value
  // only when the row matches.
  auto matches = [&](const char* value, const char* typed) {
    return c
        .scalar("SELECT 1 WHERE ? LIKE ? ESCAPE '\\'", std::string(value),
                db::LikeContains(std::string(typed)))
        .has_value();
  };
  EXPECT_TRUE(matches("x5%y", "5%"));
  EXPECT_FALSE(matches("x55y", "5%"));
  EXPECT_TRUE(matches("a_b", "_"));
  EXPECT_FALSE(matches("ab", "_"));
  EXPECT_TRUE(matches("a\\b", "\\"));
  EXPECT_FALSE(matches("ab", "\\"));
}
