/*
 * Checks ValueText on each kind: NULL gives empty text, whole doubles lose their fraction, 0.1 +
 * 0.2 shows as 0.3 and -0.0 as 0.
 */
#include "common/core/db/connection.h"

#include <gtest/gtest.h>

using namespace shop::db;

TEST(ValueText, ColumnTextAsTheProgramsCompareIt) {
  struct Row {
    Value v;
    const char* want;
  } rows[] = {{Null{}, ""},       {int64_t(-1), "-1"},         {100.0, "100"}, {10.5, "10.5"},
              {0.1 + 0.2, "0.3"}, {std::string("abc"), "abc"}, {-0.0, "0"}};
  for (auto& r : rows) EXPECT_EQ(ValueText(r.v), r.want);
}
