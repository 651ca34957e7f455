// Every export says when it is done and where the file went, with its folder
// (or the file) to open through the host; a failure keeps its words. Pages
// made alone over the fake host.
#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>

#include "backoffice/main_window/page_registry.h"
#include "backoffice/shared/page_base.h"
#include "common/report/report_preview.h"
#include "tests/support/backoffice/fake_page_host.h"
#include "tests/support/backoffice/window_fixture.h"
#include "tests/support/core/fixed_clock.h"
#include "tests/support/core/order_fixture.h"

namespace shop::test {
namespace {

// Seeds one goods item and one order dated 2026-03-10 so the export pages have a row to write;
// every page built by show() is kept in pages until TearDown.
class ExportsTest : public CardWindowTest {
 protected:
  void SetUp() override {
    CardWindowTest::SetUp();
    // AddGoods returns the new goods id, which the order line below refers to.
    const int64_t tea = AddGoods(shop.conn(), {.barcode = "T1", .name = "红茶", .price = 10, .amount = 2});
    AddOrder(shop.conn(), {.orderId = "60310090000",
                           .date = "2026-03-10 09:00:00",
                           .seller = "管理员",
                           .totalCost = 12,
                           .lines = {{tea, "T1", 2, 20}}});
  }
  // The pages are destroyed before the base tear-down runs, so no page outlives the data module
  // and shop it was built over.
  void TearDown() override {
    pages.clear();
    CardWindowTest::TearDown();
  }
  // Builds a page by its registry name, logged in as a full administrator, calls pageActivated
  // when the page derives from PageBase, then waits until it has finished loading.
  QWidget* show(const char* name) {
    bo::TDM& d = openDm();
    d.state().IsLoggedIn = true;
    d.state().CurrentUser = "管理员";
    d.state().IsFullAdmin = true;
    bo::PageContext ctx{d, host};
    pages.emplace_back(bo::FindPageFactory(QLatin1String(name))(ctx, nullptr));
    QWidget* page = pages.back().get();
    // qobject_cast gives null for a page that does not derive from PageBase, and such a page gets
    // no activation call.
    if (auto* p = qobject_cast<bo::PageBase*>(page)) p->pageActivated();
    settle(page);
    return page;
  }
  // Finds the button by object name; a missing button fails the test with that name.
  void click(QWidget* page, const char* name) {
    QPushButton* b = page->findChild<QPushButton*>(QLatin1String(name));
    ASSERT_TRUE(b) << name;
    b->click();
    settle(page);
  }
  // Waits until the page's statsBusy property is false; a page that never sets it reads false at
  // once.
  static void settle(QWidget* page) {
    EXPECT_TRUE(WaitFor([page] { return !page->property("statsBusy").toBool(); }));
  }
  // The export messages show paths with native separators, so expected texts are converted the
  // same way.
  static QString Native(const QString& path) { return QDir::toNativeSeparators(path); }

  // The clock stands on the day of the seeded order.
  FixedClock clock{QDateTime(QDate(2026, 3, 10), QTime(18, 0))};
  FakePageHost host;
  std::vector<std::unique_ptr<QWidget>> pages;
};

TEST_F(ExportsTest, TheSheetSaysWhereItWentAndItsFolderOpens) {
  QWidget* page = show("yidongsheet");
  const QString file = shop.file("异动.xlsx");
  // The path is answered without an extension, yet 异动.xlsx must exist afterwards, so the export
  // adds the extension; the folder button is chosen in the message that follows.
  prompter.answerPath(shop.file("异动")).answerButton("打开文件夹");
  click(page, "exportYidongBtn");
  EXPECT_TRUE(QFileInfo::exists(file));
  EXPECT_EQ(prompter.last().kind, ui::BoxKind::Info);
  EXPECT_EQ(prompter.lastText(), "已导出到 " + Native(file));
  EXPECT_EQ(prompter.last().buttons, QStringList({"打开Excel文件", "打开文件夹", "关闭"}));
  // Choosing 打开文件夹 asks the host to open the file's folder, not the file itself.
  EXPECT_EQ(host.openedUrls, QStringList{QFileInfo(file).absolutePath()});

  // A place that cannot be written keeps its words, and nothing is offered.
  prompter.clear();
  // The parent folder does not exist, so writing the file fails.
  prompter.answerPath(shop.file("no-such-folder/异动.xlsx"));
  click(page, "exportYidongBtn");
  EXPECT_EQ(prompter.last().kind, ui::BoxKind::Error);
  EXPECT_EQ(prompter.lastText(), "无法写入文件：" + shop.file("no-such-folder/异动.xlsx"));
  EXPECT_EQ(prompter.count(ui::BoxKind::Info), 0);
  // Only the URL from the first export is there: the failed export offers nothing to open.
  EXPECT_EQ(host.openedUrls.size(), 1);
}

TEST_F(ExportsTest, AReportsPdfSaysWhereItWentAndOpensTheFileOrItsFolder) {
  struct Row {
    const char* name;
    const char* button;
    QString opens;
  };
  const QString pdf = shop.file("日报.pdf");
  for (const Row& r : {Row{"the file", "打开PDF文件", pdf},
                       Row{"its folder", "打开文件夹", QFileInfo(pdf).absolutePath()}}) {
    host.openedUrls.clear();
    prompter.clear();
    // The report preview reaches the host's dialog hook; the hook waits for layout, sets the
    // answers, clicks PDF and waits up to 20 s for the PDF button to be enabled again before
    // returning.
    host.onDialog = [&](QDialog& d) {
      auto* preview = qobject_cast<report::ReportPreview*>(&d);
      ASSERT_TRUE(preview);
      ASSERT_TRUE(WaitFor([&] { return preview->laidOut(); }));
      prompter.answerPath(pdf).answerButton(QString::fromUtf8(r.button));
      preview->pdfClick();
      auto* pdfBtn = preview->findChild<QPushButton*>("pdfBtn");
      ASSERT_TRUE(WaitFor([&] { return pdfBtn->isEnabled(); }, 20000));
    };
    QWidget* page = show("ritongjisheet");
    click(page, "ritongjiBtn");
    EXPECT_TRUE(QFileInfo::exists(pdf)) << r.name;
    EXPECT_EQ(prompter.lastText(), "已导出到 " + Native(pdf)) << r.name;
    // The button chosen in each row decides whether the file or its folder is opened.
    EXPECT_EQ(host.openedUrls, QStringList{r.opens}) << r.name;
  }
}

}  // namespace
}  // namespace shop::test
