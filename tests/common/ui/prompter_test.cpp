/*
 * Covers the prompter layer in two ways. ScriptedPrompter tests show that box, question, input and
 * save-file calls are recorded with their kind, caption and text, and answered from a queue: an
 * unscripted question gives no, and an unscripted input or file dialog gives nullopt. They also
 * show that a nested prompter hands back to the outer one when it ends. QtPrompterTest drives the
 * real QMessageBox from a zero-delay timer that runs inside the box's own event loop. The last
 * test checks Qt's non-native file dialog after FitFileDialogColumns.
 */
#include "common/ui/prompter.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "tests/support/scripted_prompter.h"

namespace shop::ui {
namespace {

using test::ScriptedPrompter;

// One row per box function, with the kind and caption it must record.
struct BoxCase {
  const char* name;
  std::function<void(const QString&)> show;
  BoxKind kind;
  QString caption;
};

TEST(ScriptedPrompterTest, RecordsCaptionKindAndTextOfEachBox) {
  const BoxCase cases[] = {
      {"info", [](const QString& t) { ShowInfoBox(t); }, BoxKind::Info, QStringLiteral("提示")},
      {"warning", [](const QString& t) { ShowWarningBox(t); }, BoxKind::Warning, QStringLiteral("警告")},
      {"error", [](const QString& t) { ShowErrorBox(t); }, BoxKind::Error, QStringLiteral("错误")},
      {"question", [](const QString& t) { AskYesNo(t); }, BoxKind::Question, QStringLiteral("询问")},
      {"question with caption", [](const QString& t) { AskYesNoWithCaption(t, QStringLiteral("提示")); },
       BoxKind::Question, QStringLiteral("提示")},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh prompter for each case, so each case sees exactly one box.
    ScriptedPrompter prompter;
    c.show(QStringLiteral("您没有权限！"));
    ASSERT_EQ(prompter.count(), 1);
    EXPECT_EQ(prompter.last().kind, c.kind);
    EXPECT_EQ(prompter.last().caption, c.caption);
    EXPECT_EQ(prompter.last().text, QStringLiteral("您没有权限！"));
  }
}

TEST(ScriptedPrompterTest, AnswersQuestionsInOrderAndNoWhenTheQueueIsEmpty) {
  ScriptedPrompter prompter;
  // Answers are used in the order queued: the first question gets yes and the second gets no.
  prompter.answerYes().answerNo();
  EXPECT_TRUE(AskYesNo(QStringLiteral("是否退出会员管理系统？")));
  EXPECT_FALSE(AskYesNo(QStringLiteral("是否退出会员管理系统？")));
  // With the queue empty, the third question is treated as closed and answers false.
  EXPECT_FALSE(AskYesNo(QStringLiteral("是否退出会员管理系统？")));  // nothing scripted: closed
  EXPECT_EQ(prompter.count(BoxKind::Question), 3);
  // Both scripted answers were used up.
  EXPECT_EQ(prompter.unusedAnswers(), 0);
}

TEST(ScriptedPrompterTest, InputBoxesAndFileDialogsCancelUnlessScripted) {
  ScriptedPrompter prompter;
  prompter.answerInput(QStringLiteral("13800000000"));
  EXPECT_EQ(InputText(QStringLiteral("手机号码"), QStringLiteral("请填写店主手机号码:")),
            QStringLiteral("13800000000"));
  // The fourth argument marks a password input. With no answer left it returns nullopt and is
  // recorded with password set.
  EXPECT_EQ(InputText(QStringLiteral("请输入查看密码   "), QStringLiteral("密码：  "), {}, true),
            std::nullopt);
  // No path is scripted, so the save dialog cancels and is recorded as SaveFile with its suffix.
  EXPECT_EQ(SaveFileName(QStringLiteral("数据库备份"), {}, QStringLiteral("备份文件 (*.sBAK)"),
                         QStringLiteral("sBAK")),
            std::nullopt);
  ASSERT_EQ(prompter.count(), 3);
  EXPECT_EQ(prompter.boxes()[0].caption, QStringLiteral("手机号码"));
  EXPECT_FALSE(prompter.boxes()[0].password);
  EXPECT_TRUE(prompter.boxes()[1].password);
  EXPECT_EQ(prompter.boxes()[2].kind, BoxKind::SaveFile);
  EXPECT_EQ(prompter.boxes()[2].suffix, QStringLiteral("sBAK"));
}

TEST(ScriptedPrompterTest, RestoresThePreviousPrompterWhenItEnds) {
  ScriptedPrompter outer;
  {
    ScriptedPrompter inner;
    // While inner exists it takes the box, and outer records nothing.
    ShowInfoBox(QStringLiteral("a"));
    EXPECT_EQ(inner.count(), 1);
  }
  // Once inner is destroyed, outer receives boxes again.
  ShowInfoBox(QStringLiteral("b"));
  ASSERT_EQ(outer.count(), 1);
  EXPECT_EQ(outer.lastText(), QStringLiteral("b"));
}

// The real box: Chinese buttons, and only "是" counts as yes.
class QtPrompterTest : public ::testing::Test {
 protected:
  // Acts on the box once it is up (the next turn of its event loop).
  void whenBoxShown(std::function<void(QMessageBox*)> act) {
    // The timer is posted before the blocking call, so it runs inside the box's own event loop
    // once the box is the active modal widget.
    QTimer::singleShot(0, qApp, [this, act] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      seenCaption = box->windowTitle();
      // Caption and buttons are read before act, so they are recorded even when act closes the
      // box.
      for (QAbstractButton* b : box->buttons()) seenButtons << b->text();
      act(box);
    });
  }
  QString seenCaption;
  QStringList seenButtons;
};

TEST_F(QtPrompterTest, YesButtonAnswersTrue) {
  whenBoxShown([](QMessageBox* box) {
    // Only the button whose text is 是 is clicked.
    for (QAbstractButton* b : box->buttons())
      if (b->text() == QStringLiteral("是")) b->click();
  });
  EXPECT_TRUE(AskYesNo(QStringLiteral("发现官方最新版本,是否马上更新？")));
  EXPECT_EQ(seenCaption, QStringLiteral("询问"));
  // The buttons are sorted so the check does not depend on the order the box lays them out in.
  seenButtons.sort();
  EXPECT_EQ(seenButtons, (QStringList{QStringLiteral("否"), QStringLiteral("是")}));
}

TEST_F(QtPrompterTest, EscapeAndTheCloseBoxAnswerFalse) {
  whenBoxShown([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
  EXPECT_FALSE(AskYesNo(QStringLiteral("是否退出会员管理系统？")));
  // Both Escape and closing the box answer false.
  whenBoxShown([](QMessageBox* box) { box->close(); });
  EXPECT_FALSE(AskYesNoWithCaption(QStringLiteral("是否进行挂单操作？"), QStringLiteral("提示")));
  // seenCaption now holds the caption of the second box, the one given its own caption.
  EXPECT_EQ(seenCaption, QStringLiteral("提示"));
}

TEST_F(QtPrompterTest, MessageBoxHasOneOkButton) {
  // Return presses the box's one button.
  whenBoxShown([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); });
  ShowWarningBox(QStringLiteral("金额必须大于0!"));
  EXPECT_EQ(seenCaption, QStringLiteral("警告"));
  EXPECT_EQ(seenButtons, QStringList{QStringLiteral("确定")});
}

TEST_F(QtPrompterTest, AShortBoxIsWideEnoughForItsCaption) {
  int width = 0;
  whenBoxShown([&](QMessageBox* box) {
    // The width is read while the box is shown, before Return closes it.
    width = box->width();
    QTest::keyClick(box, Qt::Key_Return);
  });
  ShowInfoBox(QStringLiteral("保存成功"));
  EXPECT_GE(width, kMessageBoxMinWidth);
}

TEST_F(QtPrompterTest, AnInputBoxIsWideEnoughForALongCaption) {
  const QString caption = QStringLiteral("加入到待打印条码中 ");
  int width = 0;
  // An input box is not a QMessageBox, so this takes whatever modal widget is active.
  QTimer::singleShot(0, qApp, [&] {
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    width = box->width();
    box->close();
  });
  // Closing the input box cancels it, so no value comes back.
  EXPECT_FALSE(InputText(caption, QStringLiteral("数量:"), QStringLiteral("3")).has_value());
  // The caption is measured in a bold application font. The box must be wider than that by more
  // than 100 pixels.
  QFont title = QApplication::font();
  title.setBold(true);
  EXPECT_GT(width, QFontMetrics(title).horizontalAdvance(caption) + 100);
}

TEST_F(QtPrompterTest, AfterABoxItsDialogTakesTheKeysAgain) {
  QDialog dialog;
  dialog.setWindowTitle(QStringLiteral("卡赠送设置"));
  dialog.show();
  QApplication::setActiveWindow(&dialog);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  // After the warning is closed, the dialog must become the active window again by itself.
  whenBoxShown([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); });
  ShowWarningBox(QStringLiteral("已有会员卡使用此批次!不能删除!"));
  // Waits up to 2000 ms for the activation to come back.
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &dialog; }, 2000));
  // Esc straight away, without a click into the dialog first.
  QTest::keyClick(QApplication::activeWindow(), Qt::Key_Escape);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// Qt's own file dialog: the size and date of every file read whole in their
// columns ("2026/1…" and "66.…KiB" were cut), the name taking the rest.
TEST(FileDialogColumnsTest, SizeAndDateColumnsHoldTheirTexts) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // 1023 × 1024 + 1000 is 1,048,552 bytes, 24 short of 1 MiB. Its size still reads as a large KiB
  // figure, the longest size text.
  for (const auto& [name, bytes] : {std::pair("销售月报表.pdf", 68000),
                                    std::pair("商品.xlsx", 1023 * 1024 + 1000), std::pair("a.txt", 5)}) {
    QFile f(dir.filePath(QString::fromUtf8(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(bytes));
    f.close();
    // A two-digit month and day, the widest date.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        f.setFileTime(QDateTime(QDate(2025, 12, 28), QTime(23, 58)), QFileDevice::FileModificationTime));
    f.close();
  }
  QFileDialog dlg(nullptr, QStringLiteral("导出"), dir.path());
  // Only the non-native dialog has the widget tree view whose columns are fitted. Detail mode
  // shows those columns.
  dlg.setOption(QFileDialog::DontUseNativeDialog, true);
  dlg.setViewMode(QFileDialog::Detail);
  FitFileDialogColumns(dlg);
  dlg.show();
  // treeView is the object name of the file list inside Qt's widget file dialog.
  auto* list = dlg.findChild<QTreeView*>(QStringLiteral("treeView"));
  ASSERT_NE(list, nullptr);
  EXPECT_GE(dlg.width(), 820);
  const QModelIndex root = list->rootIndex();
  // The file system model fills in asynchronously, so the test waits until all three rows are
  // there.
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->model()->rowCount(root) == 3; }));
  QTest::qWait(50);  // sizes and dates come in after the names
  const QFontMetrics fm(list->font());
  for (int r = 0; r < 3; ++r) {
    // Columns 1 to 3 are size, type and date. Each text plus 8 pixels must be narrower than its
    // section.
    for (const int col : {1, 2, 3}) {
      const QString text = list->model()->index(r, col, root).data().toString();
      EXPECT_LT(fm.horizontalAdvance(text) + 8, list->header()->sectionSize(col)) << text.toStdString();
    }
  }
  // The name column takes the remaining room, so it is wider than the date column.
  EXPECT_GT(list->header()->sectionSize(0), list->header()->sectionSize(3));
}

}  // namespace
}  // namespace shop::ui
