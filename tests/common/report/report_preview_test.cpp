// A long report laid out page by page: the layout in steps, and the preview
// that lays it out on the task pool and shows each page as it comes.
#include "common/report/report_preview.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>

#include "common/core/background.h"
#include "common/report/report_document.h"
#include "common/report/report_template.h"
#include "tests/support/scripted_prompter.h"

namespace shop::test {
namespace {

using namespace report;

const char* const kLong = R"(<report name="long" margin="10">
  <band type="title" height="10"><text x="0" y="0" width="100" height="10">长报表</text></band>
  <band type="pageHeader" height="8"><text x="0" y="1" width="40" height="6">序号</text></band>
  <band type="masterData" dataset="Dataset1" height="6">
    <text x="0" y="0" width="40" height="6">[Dataset1."n"][gate]</text>
  </band>
  <band type="summary" height="6"><text x="0" y="0" width="80" height="6">共[SUM(Dataset1."n")]</text></band>
  <band type="pageFooter" height="6"><text x="0" y="0" width="80" height="6">[Page#]/[TotalPages#]</text></band>
</report>)";

// The variable [gate] of every row: it holds the layout at one row until
// opened, and counts where it was asked for.
struct Gate {
  int holdAt = -1;
  std::atomic<bool> open{false};
  std::atomic<bool> held{false};
  std::atomic<int> calls{0};
  std::atomic<int> onWindowThread{0};
  void letGo() {
    open.store(true);
    open.notify_all();
  }
};

ReportData Rows(int n, const std::shared_ptr<Gate>& gate) {
  ReportData d;
  ReportDataset rows{"Dataset1", {"n"}, {}};
  for (int i = 0; i < n; ++i) rows.addRow({i});
  d.add(std::move(rows));
  d.variables = [gate](const QString& name, const ReportCursor& at) -> std::optional<QVariant> {
    if (name.compare("gate", Qt::CaseInsensitive) != 0) return std::nullopt;
    if (!gate) return QString();
    ++gate->calls;
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) ++gate->onWindowThread;
    if (at.value("Dataset1", "n").toInt() == gate->holdAt) {
      gate->held.store(true);
      gate->open.wait(false);
    }
    return QString();
  };
  return d;
}

ReportTemplate Long() {
  TemplateResult t = ParseTemplate(kLong, "long.xrpt");
  EXPECT_TRUE(t.ok()) << t.error.text().toStdString();
  return *t.tmpl;
}

std::vector<QStringList> Texts(const std::vector<ReportPage>& pages) {
  std::vector<QStringList> out;
  for (const ReportPage& p : pages) out.push_back(p.texts());
  return out;
}

TEST(ReportLayoutInSteps, OnePageAtATimeGivesTheWholeReport) {
  const ReportTemplate t = Long();
  const ReportData data = Rows(300, nullptr);
  const PrepareResult whole = Prepare(t, data);
  ASSERT_TRUE(whole.ok());
  ASSERT_GE(whole.doc->pages.size(), 5u);
  ReportLayout layout(t, data);
  ASSERT_FALSE(layout.check());
  std::vector<ReportPage> pages;
  bool more = true;
  while (more) {
    more = layout.layOut(1);
    std::vector<ReportPage> got = layout.takePages();
    // One page a call; the last call may close two (the summary starts a page).
    ASSERT_TRUE(got.size() == 1u || (!more && got.size() == 2u)) << got.size() << " after " << pages.size();
    // The count is not known before the last page.
    if (more) {
      EXPECT_TRUE(got[0].texts().last().endsWith(TotalPagesMark())) << got[0].texts().last().toStdString();
    }
    for (ReportPage& p : got) pages.push_back(std::move(p));
    EXPECT_EQ(layout.pagesLaidOut(), static_cast<int>(pages.size()));
  }
  EXPECT_TRUE(layout.done());
  for (ReportPage& p : pages) ResolveTotalPages(p, static_cast<int>(pages.size()));
  EXPECT_EQ(Texts(pages), Texts(whole.doc->pages));
}

TEST(ReportLayoutInSteps, ABindingFaultLaysOutNothing) {
  ReportData data;
  data.add({"Dataset1", {"m"}, {}});
  const ReportTemplate t = Long();
  ReportLayout layout(t, data);
  const std::optional<TemplateError> e = layout.check();
  ASSERT_TRUE(e);
  EXPECT_TRUE(e->text().contains("没有字段“n”")) << e->text().toStdString();
  EXPECT_FALSE(layout.layOut(1));
  EXPECT_TRUE(layout.takePages().empty());
}

TEST(ReportPreviewTest, PagesShowWhileTheRestIsLaidOutOffTheWindowsThread) {
  auto gate = std::make_shared<Gate>();
  gate->holdAt = 250;  // on the sixth page
  const int rows = 600;
  ReportPreview preview(Long(), Rows(rows, gate));
  EXPECT_EQ(preview.objectName(), "longPreview");
  preview.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return gate->held.load(); }));
  ASSERT_TRUE(QTest::qWaitFor([&] { return preview.pageCount() >= 1; }));
  // The first pages are on show while the layout waits at the gate.
  QCoreApplication::processEvents();
  EXPECT_FALSE(preview.laidOut());
  EXPECT_LT(preview.pageCount(), 6);
  EXPECT_EQ(preview.document().pages[0].texts().mid(0, 3), QStringList({"长报表", "序号", "0"}));
  EXPECT_TRUE(preview.findChild<QLabel*>("layoutLbl")->text().startsWith("正在排版"));
  EXPECT_FALSE(preview.findChild<QPushButton*>("printBtn")->isEnabled());
  // Drawn with the count still open.
  const QImage shot = preview.findChild<QAbstractScrollArea*>("previewPages")->viewport()->grab().toImage();
  EXPECT_FALSE(shot.isNull());
  gate->letGo();
  ASSERT_TRUE(QTest::qWaitFor([&] { return preview.laidOut(); }));
  EXPECT_EQ(gate->onWindowThread.load(), 0);
  EXPECT_EQ(gate->calls.load(), rows);
  // The same pages as the whole layout, the count resolved.
  const PrepareResult whole = Prepare(Long(), Rows(rows, nullptr));
  ASSERT_TRUE(whole.ok());
  EXPECT_EQ(Texts(preview.document().pages), Texts(whole.doc->pages));
  EXPECT_EQ(preview.document().pages[0].texts().last(), "1/" + QString::number(preview.pageCount()));
  EXPECT_TRUE(preview.findChild<QPushButton*>("printBtn")->isEnabled());
  EXPECT_EQ(preview.findChild<QLabel*>("pageLbl")->text(),
            "第 1 页 / 共 " + QString::number(preview.pageCount()) + " 页");
}

int PdfPageCount(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return -1;
  const QByteArray b = f.readAll();
  int n = 0;
  for (qsizetype i = b.indexOf("/Type /Page"); i >= 0; i = b.indexOf("/Type /Page", i + 1))
    if (b.mid(i + 11, 1) != "s") ++n;
  return n;
}

// The PDF of the whole report is written on the pool once the layout ended.
TEST(ReportPreviewTest, ThePdfTakesEveryPage) {
  ScriptedPrompter prompter;
  QTemporaryDir dir;
  ReportPreview preview(Long(), Rows(300, nullptr));
  ASSERT_TRUE(QTest::qWaitFor([&] { return preview.laidOut(); }));
  prompter.answerPath(dir.filePath("long.pdf"));
  preview.pdfClick();
  EXPECT_FALSE(preview.findChild<QPushButton*>("pdfBtn")->isEnabled());
  EXPECT_EQ(preview.findChild<QLabel*>("layoutLbl")->text(), "正在导出PDF……");
  ASSERT_TRUE(QTest::qWaitFor([&] { return preview.findChild<QPushButton*>("pdfBtn")->isEnabled(); }, 20000));
  EXPECT_EQ(PdfPageCount(dir.filePath("long.pdf")), preview.pageCount());
  EXPECT_EQ(prompter.count(ui::BoxKind::Error), 0);
  // Done, and where: in a box and on the bar, which no longer just clears.
  const QString done = "已导出到 " + QDir::toNativeSeparators(dir.filePath("long.pdf"));
  EXPECT_EQ(prompter.lastText(), done);
  EXPECT_EQ(prompter.last().buttons, QStringList({"打开PDF文件", "打开文件夹", "关闭"}));
  EXPECT_EQ(preview.findChild<QLabel*>("layoutLbl")->text(), done);
  // An unwritable place says so.
  prompter.answerPath(dir.filePath("no/such/folder/long.pdf"));
  preview.pdfClick();
  ASSERT_TRUE(QTest::qWaitFor([&] { return preview.findChild<QPushButton*>("pdfBtn")->isEnabled(); }, 20000));
  EXPECT_TRUE(prompter.lastText().contains("无法写入")) << prompter.lastText().toStdString();
}

// "打印到文件" of the print dialog is an export like the PDF: it says where it went.
TEST(ReportPreviewTest, APrintToAFileSaysWhereItWent) {
  ScriptedPrompter prompter;
  QTemporaryDir dir;
  ReportPreview preview(Long(), Rows(40, nullptr));
  ASSERT_TRUE(QTest::qWaitFor([&] { return preview.laidOut(); }));
  auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
  printer->setOutputFormat(QPrinter::PdfFormat);
  printer->setOutputFileName(dir.filePath("printed.pdf"));
  preview.printTo(printer);
  EXPECT_EQ(preview.findChild<QLabel*>("layoutLbl")->text(), "正在打印到文件……");
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return preview.findChild<QPushButton*>("printBtn")->isEnabled(); }, 20000));
  EXPECT_EQ(PdfPageCount(dir.filePath("printed.pdf")), preview.pageCount());
  EXPECT_EQ(prompter.lastText(), "已导出到 " + QDir::toNativeSeparators(dir.filePath("printed.pdf")));
  EXPECT_EQ(prompter.count(ui::BoxKind::Error), 0);
}

TEST(ReportPreviewTest, AClosedPreviewStopsItsLayout) {
  auto gate = std::make_shared<Gate>();
  gate->holdAt = 100;
  const int rows = 5000;
  {
    ReportPreview preview(Long(), Rows(rows, gate));
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate->held.load(); }));
  }
  gate->letGo();
  EXPECT_TRUE(WaitForTasks(20000));
  QCoreApplication::processEvents();
  EXPECT_LT(gate->calls.load(), rows);
}

}  // namespace
}  // namespace shop::test
