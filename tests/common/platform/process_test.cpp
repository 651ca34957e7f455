/*
 * Checks that IsProcessRunning finds the test's own executable name, read from /proc/self/exe, in
 * any letter case and with or without .exe. It must refuse an empty name, a bare ".exe", the name
 * with one extra letter, and an unknown name.
 */
#include "platform/process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

using namespace shop;

TEST(IsProcessRunning, OwnNameInAnyCaseWithOrWithoutExe) {
  const std::string own = std::filesystem::read_symlink("/proc/self/exe").filename().string();
  std::string upper = own;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  for (const std::string& name : {own, upper, own + ".exe", upper + ".EXE"})
    EXPECT_TRUE(IsProcessRunning(name)) << name;
  for (const std::string& name :
       {std::string(), std::string(".exe"), own + "x", std::string("no_such_program_here")})
    EXPECT_FALSE(IsProcessRunning(name)) << name;
}
