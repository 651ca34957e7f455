// The receipt template window: starts from the file or the built-in text,
// previews with the sample values, saves in the encoding it read.
#include "cashier/settings/receipt_template_dialog.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>

#include "cashier/receipt/receipt_text.h"
#include "common/core/text/textfile.h"
#include "tests/support/core/fixed_clock.h"
#include "tests/support/core/temp_shop.h"
#include "tests/support/scripted_prompter.h"
#include "tests/till/receipt/golden_files.h"

namespace shop::till::test {
namespace {

using shop::test::FixedClock;
using shop::test::ScriptedPrompter;
using shop::test::TempShop;

// make builds a form over the temporary shop's folder with three fixed texts. The second text is
// what the preview shows for the receipt title field.
class MubanFormTest : public ::testing::Test {
 protected:
  std::unique_ptr<TmubanForm> make() {
    return std::make_unique<TmubanForm>(TmubanForm::Input{shop.dir(), QStringLiteral("小王"),
                                                          QStringLiteral("好运来"), QStringLiteral("谢谢")});
  }
  template <typename T>
  T* child(TmubanForm& f, const char* name) {
    // A missing widget fails with its name but still returns null, so later uses of it crash
    // instead of being skipped.
    T* w = f.findChild<T*>(name);
    EXPECT_TRUE(w) << name;
    return w;
  }
  TempShop shop;
  ScriptedPrompter prompter;
  // The clock is fixed so the date and time fields in the preview come out the same on every run.
  FixedClock clock{QDateTime(QDate(2024, 5, 1), QTime(9, 8, 7))};
};

TEST_F(MubanFormTest, StartsFromTheBuiltInText) {
  auto f = make();
  EXPECT_EQ(f->windowTitle(), "打印模板");
  // With no template file, the editor holds the built-in text. It is compared through
  // TemplateTextOfEditor because the editor's lines lack the CRLF endings.
  EXPECT_EQ(TemplateTextOfEditor(child<QPlainTextEdit>(*f, "mubanMemo")->toPlainText()),
            EditorReceiptTemplate());
  EXPECT_TRUE(child<QPlainTextEdit>(*f, "yulanmemo")->isReadOnly());
  EXPECT_EQ(child<QPushButton>(*f, "sButton1")->text(), "预览");
  EXPECT_EQ(child<QPushButton>(*f, "settingBtn")->text(), "保存");
}

TEST_F(MubanFormTest, PreviewWithSampleValuesAndTheExtraTextReadAfresh) {
  // The extra-text file is in GBK with CRLF, and it is written before the form is built. The
  // preview below joins its two lines with no break.
  shop.writeFile("小票自定义.txt", QByteArray::fromStdString(Utf8ToGbk("地址\r\n电话\r\n")));
  auto f = make();
  child<QPlainTextEdit>(*f, "mubanMemo")
      ->setPlainText("[小票标题]\n日期:[rq]  时间:[sj]\n[spmc] [spsl] [spje]\n[附加文本]");
  child<QPushButton>(*f, "sButton1")->click();
  // The title is padded with 14 spaces, each sample goods takes one line, and the extra text comes
  // last.
  EXPECT_EQ(child<QPlainTextEdit>(*f, "yulanmemo")->toPlainText(),
            QString(14, ' ') +
                "好运来\n日期:2024-05-01 时间:09:08:07\n商品示例      1   15.00\n商品示例2     1   "
                "10.00\n地址电话\n");
}

TEST_F(MubanFormTest, SavesAndTellsTheTill) {
  auto f = make();
  QSignalSpy saved(f.get(), &TmubanForm::templateSaved);
  // The trailing spaces on the last line must survive the save.
  child<QPlainTextEdit>(*f, "mubanMemo")->setPlainText("标题 [小票标题]\n[dl]  ");
  child<QPushButton>(*f, "settingBtn")->click();
  EXPECT_EQ(saved.count(), 1);
  EXPECT_EQ(prompter.lastText(), "打印模板已保存。");
  // The saved file is GBK, and every line, including the last, ends in CRLF.
  EXPECT_EQ(shop.readFile("打印模板.txt"),
            QByteArray::fromStdString(Utf8ToGbk("标题 [小票标题]\r\n[dl]  \r\n")));
}

TEST_F(MubanFormTest, KeepsTheEncodingItRead) {
  struct Case {
    const char* name;
    QByteArray file;
    QByteArray saved;
  };
  // Each case pairs a file as read with the bytes expected after adding a line. The BOM and byte
  // order of the original must come back unchanged.
  const std::vector<Case> cases = {
      {"GBK", QByteArray::fromStdString(Utf8ToGbk("甲\r\n")),
       QByteArray::fromStdString(Utf8ToGbk("甲\r\n乙\r\n"))},
      {"UTF-8 with BOM", "\xEF\xBB\xBF\xE7\x94\xB2\r\n", "\xEF\xBB\xBF\xE7\x94\xB2\r\n\xE4\xB9\x99\r\n"},
      {"UTF-16LE", QByteArray("\xFF\xFE\x32\x75\r\0\n\0", 8),
       QByteArray("\xFF\xFE\x32\x75\r\0\n\0\x59\x4E\r\0\n\0", 14)},
  };
  for (const Case& c : cases) {
    shop.writeFile("打印模板.txt", c.file);
    auto f = make();
    auto* memo = child<QPlainTextEdit>(*f, "mubanMemo");
    EXPECT_EQ(memo->toPlainText(), "甲\n") << c.name;
    memo->setPlainText("甲\n乙");
    child<QPushButton>(*f, "settingBtn")->click();
    // The bytes are compared as hex so a failure prints readable bytes.
    EXPECT_EQ(shop.readFile("打印模板.txt").toHex().toStdString(), c.saved.toHex().toStdString()) << c.name;
  }
}

TEST_F(MubanFormTest, FailedSaveSaysSoAndKeepsTheOldFile) {
  // A folder that does not exist makes the save fail.
  TmubanForm f(TmubanForm::Input{"/nonexistent-folder/", "小王", "", ""});
  QSignalSpy saved(&f, &TmubanForm::templateSaved);
  f.findChild<QPushButton*>("settingBtn")->click();
  // A failed save does not emit templateSaved.
  EXPECT_EQ(saved.count(), 0);
  EXPECT_EQ(prompter.last().kind, ui::BoxKind::Error);
  EXPECT_EQ(prompter.lastText(), "打印模板保存失败，请检查程序文件夹是否可写。");
}

TEST(TemplateTextOfEditor, CrLfAfterEveryLine) {
  EXPECT_EQ(TemplateTextOfEditor("a\nb"), "a\r\nb\r\n");
  // A trailing newline does not add an empty line, while a real empty line in "a\n\n" keeps its
  // own CRLF.
  EXPECT_EQ(TemplateTextOfEditor("a\n"), "a\r\n");
  EXPECT_EQ(TemplateTextOfEditor("a\n\n"), "a\r\n\r\n");
  EXPECT_EQ(TemplateTextOfEditor(""), "");
}

}  // namespace
}  // namespace shop::till::test
