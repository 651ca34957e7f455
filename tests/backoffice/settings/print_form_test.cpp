// The test receipt handed to the print-form plug-in when the program folder
// has one, else to our own preview.
#include "platform/print_form.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "tests/support/core/env_guard.h"
#include "tests/support/core/temp_shop.h"

namespace shop::test {
namespace {

// Runs three cases against one shop folder: no plug-in library, a plain text file under the
// library's name, and the built test plug-in copied there. The environment is set so the plug-in
// logs what it receives into the shop folder. A text-preview hook records what the fallback shows.
// Each case expects ShowExternalPrintForm to report which path it took, and checks that only that
// path saw the receipt file.
TEST(PrintForm, ThePluginGetsTheFullPathElseThePreviewShowsIt) {
  TempShop shop;
  EnvGuard env;
  env.set("SHOP_PRINTFORM_LIB", "printform");
  env.set("SHOP_TEST_PRINTFORM_LOG", shop.file("printed.log").toStdString());
  QStringList previewed;
  platform::SetTextPreview([&](const QString& f) { previewed << f; });
  shop.writeFile("output.txt", "x");

  struct Row {
    const char* name;
    const char* library;
    platform::PrintFormShown want;
  } rows[] = {
      {"no plug-in", nullptr, platform::PrintFormShown::Preview},
      {"a file that is no library", "", platform::PrintFormShown::Preview},
      {"the plug-in", SHOP_TEST_PRINTFORM_PLUGIN, platform::PrintFormShown::Plugin},
  };
  for (const auto& r : rows) {
    previewed.clear();
    // The log and the library are removed on each pass so one case's file never carries into the
    // next.
    QFile::remove(shop.file("printed.log"));
    const QString lib = platform::PrintFormLibraryPath(shop.dir());
    QFile::remove(lib);
    if (r.library && *r.library) {
      ASSERT_TRUE(QFile::copy(QString::fromUtf8(r.library), lib)) << r.name;
    }
    // An empty library string means a plain text file sits at the library path, so loading must
    // fail and fall back to the preview.
    if (r.library && !*r.library) shop.writeFile(QFileInfo(lib).fileName(), "not a library");
    EXPECT_EQ(platform::ShowExternalPrintForm(shop.dir(), shop.file("output.txt")), r.want) << r.name;
    if (r.want == platform::PrintFormShown::Plugin) {
      const QByteArray got = shop.readFile("printed.log");
      // The plug-in writes the path as raw 16-bit units with no terminator, so half the byte count
      // is the character count; the expected text is the absolute path.
      EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(got.constData()), got.size() / 2),
                QFileInfo(shop.file("output.txt")).absoluteFilePath())
          << r.name;
      EXPECT_TRUE(previewed.isEmpty()) << r.name;
    } else {
      EXPECT_EQ(previewed, QStringList{shop.file("output.txt")}) << r.name;
    }
  }
  // Clearing the hook keeps the lambda, which captures the local list, from being called after the
  // test returns.
  platform::SetTextPreview({});
}

}  // namespace
}  // namespace shop::test
