/*
 * Checks the two seller accounts a new shop is made with: each password is a hash of the build's
 * initial password, and their salts and hashes differ.
 */
#include <gtest/gtest.h>

#include <set>

#include "common/core/db/connection.h"
#include "common/core/settings.h"
#include "common/core/text/password.h"
#include "tests/support/core/temp_shop.h"

using namespace shop;
using shop::test::TempShop;

TEST(Install, EachAccountHasItsOwnSaltAndHash) {
  TempShop shop;
  auto st = shop.conn().prepare("SELECT pass FROM seller ORDER BY rowid");
  std::set<std::string> salts, values;
  int rows = 0;
  while (st.step()) {
    const std::string pass = st.getString(0);
    ++rows;
    ASSERT_TRUE(IsPasswordHash(pass)) << pass;
    EXPECT_TRUE(CheckPassword(Setting(BuildSetting::InitialPassword), pass));
    // pbkdf2$<iterations>$<salt>$<hash>
    const size_t a = pass.find('$', 7), b = pass.rfind('$');
    salts.insert(pass.substr(a + 1, b - a - 1));
    values.insert(pass);
  }
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(salts.size(), 2u);
  EXPECT_EQ(values.size(), 2u);
}
