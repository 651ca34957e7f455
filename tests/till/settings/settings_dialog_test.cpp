/*
 * Drives the till's settings dialog inside a temporary folder and checks what it writes to
 * Tallowin.ini, what it signals, and what it refuses. The fixture builds a TsettingForm over that
 * folder with two printers and a default, and gives helpers to write the ini as GBK, read it back
 * as raw bytes or parsed keys, find named children and send key presses. Many tests change
 * widgets, press OK, then read the file back, either as keys or through LoadTerminalSettings as
 * the till would load it. Cancel, shortcut conflicts and a file that cannot be written must leave
 * the bytes on disk untouched. Pictures and live effects act before OK, and the print-line test
 * uses a hanging fake printer to show the dialog opens without waiting for the printer list.
 */
#include "cashier/settings/settings_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <functional>
#include <memory>

#include "cashier/receipt/print_line.h"
#include "cashier/settings/setting_widgets.h"
#include "common/core/text/textfile.h"
#include "common/core/text/till_ini.h"
#include "tests/support/fake_printer.h"
#include "tests/support/scripted_prompter.h"

namespace fs = std::filesystem;
using namespace shop;
using namespace shop::till;

namespace {

class SettingFormTest : public ::testing::Test {
 protected:
  QString iniPath() const { return dir_.path() + "/Tallowin.ini"; }
  fs::path iniFsPath() const { return fs::path(iniPath().toStdString()); }
  // Tests write the ini as UTF-8 text, and the helper stores it as GBK, the encoding the till
  // reads.
  void putIni(const std::string& utf8) { ASSERT_TRUE(SaveFileAtomically(iniFsPath(), Utf8ToGbk(utf8))); }
  std::string diskBytes() const {
    std::string b;
    // A missing file reads as empty, which is what the checks compare.
    (void)ReadFileBytes(iniFsPath(), &b);
    return b;
  }
  // A fresh parse of the file on every call, so each check sees what is on disk now.
  IniFile disk() const { return IniFile(iniFsPath()); }

  // Without a current printer and with no printer named in the ini, the box starts on the given
  // default, as OkWithoutIniWritesWhatTheTillDoesWithoutIt expects.
  std::unique_ptr<TsettingForm> open(std::optional<QString> currentPrinter = std::nullopt) {
    TsettingForm::Input in;
    in.iniPath = iniPath();
    in.appPath = dir_.path() + "/";
    in.currentPrinter = std::move(currentPrinter);
    in.printers = QStringList{"前台打印机", "厨房打印机"};
    in.defaultPrinter = QStringLiteral("厨房打印机");
    return std::make_unique<TsettingForm>(in);
  }
  template <typename W>
  static W* find(TsettingForm& f, const char* name) {
    W* w = f.findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  // Both events go straight to the widget with the text the key would carry, so no window focus is
  // needed.
  static void press(QWidget* w, int key, Qt::KeyboardModifiers mods, const QString& text) {
    QKeyEvent down(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &up);
  }
  static void ok(TsettingForm& f) { find<QPushButton>(f, "okBtn")->click(); }

  // Each test gets its own temporary folder, so files never carry over between tests.
  QTemporaryDir dir_;
  // This captures message boxes and answers file choices through answerPath, so no real dialog
  // ever waits for input.
  shop::test::ScriptedPrompter prompter_;
};

TEST_F(SettingFormTest, CaptionAndPages) {
  auto f = open();
  EXPECT_EQ(f->objectName(), "TsettingForm");
  EXPECT_EQ(f->windowTitle(), "设置");
  EXPECT_EQ(find<QPushButton>(*f, "basicBtn")->text(), "基本设置");
  EXPECT_EQ(find<QPushButton>(*f, "keysBtn")->text(), "快捷键");
  EXPECT_EQ(find<QPushButton>(*f, "printBtn")->text(), "打印设置");
  // Visibility is only checked after showing, since children of a hidden dialog are never visible.
  f->show();
  EXPECT_TRUE(find<QWidget>(*f, "basicPage")->isVisible());
  find<QPushButton>(*f, "printBtn")->click();
  EXPECT_TRUE(find<QWidget>(*f, "printPage")->isVisible());
  EXPECT_FALSE(find<QWidget>(*f, "basicPage")->isVisible());
}

TEST_F(SettingFormTest, OkWithoutIniWritesWhatTheTillDoesWithoutIt) {
  auto f = open();
  // The till's own defaults: the bank-card box on, the shop's blue.
  EXPECT_EQ(find<QSlider>(*f, "colorBar")->value(), 0);
  EXPECT_TRUE(find<QCheckBox>(*f, "yinlianBox")->isChecked());
  EXPECT_EQ(find<QComboBox>(*f, "printerBox")->currentText(), "厨房打印机");
  ok(*f);
  EXPECT_EQ(f->result(), QDialog::Accepted);
  const IniFile ini = disk();
  EXPECT_EQ(ini.ReadString("cash", "yinlian"), "1");
  EXPECT_EQ(ini.ReadString("cash", "color"), "0");
  // 109 is the keypad minus code in the ShortcutKeys table, so the discount key defaults to keypad
  // minus.
  EXPECT_EQ(ini.ReadString("cash", "dazheK"), "109");
  EXPECT_EQ(QString::fromStdString(ini.ReadString("cash", "printer")), "厨房打印机");
  // What the dialog reports as saved is exactly what the till would load from the file it wrote.
  EXPECT_EQ(LoadTerminalSettings(ini, ""), f->saved());
}

TEST_F(SettingFormTest, OkWithoutAChangeChangesNothingTheTillDoes) {
  struct Case {
    const char* name;
    std::string ini;      // the till's file; empty: none
    std::string cashIni;  // an older back office's cash.ini; empty: none
  };
  const Case cases[] = {
      {"no file", "", ""},
      {"only the display", "[cash]\r\nguxian=1\r\ncom=2\r\n", ""},
      {"keys edited by hand", "[cash]\r\ncolor=blue\r\nyinlian=yes\r\nmorethan=-5\r\nmobile=abc\r\n", ""},
      {"every option away from its default",
       "[cash]\r\ndazhe=F6\r\ndazheK=117\r\ndayin=1\r\nbeijing=1\r\nmaxform=1\r\ncolor=40\r\nbigtitle=1\r\n"
       "onlyhotkey=1\r\nmohu=1\r\nyinlian=0\r\nshowIco=0\r\ndx=1\r\nmorethan=50\r\nmobile=13900001111\r\n"
       "payRemind=1\r\nopt3=1\r\nprinter=前台打印机\r\nisprtwxqr=0\r\n",
       ""},
      {"the printer of an older back office's cash.ini", "[cash]\r\ncolor=12\r\n",
       "[cash]\r\nprinter=前台打印机\r\ndayin=0\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one folder, so both files are removed before each case to keep earlier files
    // from leaking in.
    fs::remove(iniFsPath());
    fs::remove(fs::path(dir_.path().toStdString()) / "cash.ini");
    if (!c.ini.empty()) putIni(c.ini);
    if (!c.cashIni.empty()) {
      ASSERT_TRUE(SaveFileAtomically(fs::path(dir_.path().toStdString()) / "cash.ini", Utf8ToGbk(c.cashIni)));
    }
    // What the till runs on, read as the till reads it.
    const TerminalSettings before = LoadTerminalSettings(LoadTillIni(iniFsPath()), "厨房打印机");
    auto f = open();
    ok(*f);
    ASSERT_EQ(f->result(), QDialog::Accepted);
    // Settings are compared rather than bytes, so a rewritten file passes as long as the till
    // reads the same values, hand-edited keys like color=blue included.
    EXPECT_EQ(LoadTerminalSettings(LoadTillIni(iniFsPath()), "厨房打印机"), before);
  }
}

TEST_F(SettingFormTest, ConflictingNamesRefuseOkAndLeaveTheFile) {
  putIni("; mine\r\n[cash]\r\njifen=+\r\ncolor=12\r\n");
  // The raw bytes include the comment line, so any rewrite at all, even one that keeps every key,
  // would show.
  const std::string before = diskBytes();
  auto f = open();
  // "+" on the main keyboard into the discount box: the points key is "+" too.
  press(find<ShortcutBox>(*f, "dazheEdit"), Qt::Key_Plus, Qt::ShiftModifier, "+");
  EXPECT_EQ(find<QLineEdit>(*f, "dazheEdit")->text(), "+");
  ok(*f);
  EXPECT_EQ(prompter_.count(), 1);
  EXPECT_EQ(prompter_.last().kind, ui::BoxKind::Info);
  EXPECT_EQ(prompter_.lastText(), "快捷键冲突，请修改设置");
  // After the conflict message the dialog is not accepted and stays for a correction.
  EXPECT_NE(f->result(), QDialog::Accepted);
  EXPECT_EQ(diskBytes(), before);
}

TEST_F(SettingFormTest, ConflictWithoutFileCreatesNone) {
  auto f = open();
  // The quantity key is set to "-", which is the discount key's default, so this conflicts with no
  // file present.
  find<QLineEdit>(*f, "shuliangEdit")->setText("-");
  ok(*f);
  EXPECT_EQ(prompter_.lastText(), "快捷键冲突，请修改设置");
  EXPECT_FALSE(fs::exists(iniFsPath()));
}

TEST_F(SettingFormTest, FileThatCannotBeWrittenKeepsTheDialogOpen) {
  TsettingForm::Input in;
  in.iniPath = dir_.path() + "/missing-folder/Tallowin.ini";
  in.printers = QStringList{};
  in.defaultPrinter = QString();
  TsettingForm f(in);
  ok(f);
  EXPECT_EQ(prompter_.last().kind, ui::BoxKind::Error);
  // The error names the full path that could not be written.
  EXPECT_TRUE(prompter_.lastText().contains(in.iniPath)) << prompter_.lastText().toStdString();
  EXPECT_NE(f.result(), QDialog::Accepted);
}

struct KeyCase {
  const char* name;
  int key;
  Qt::KeyboardModifiers mods;
  const char* text;
  // This is the text the box shows, and code is the number shown in the label beside it.
  const char* shown;
  const char* code;
};

class ShortcutKeys : public SettingFormTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ShortcutKeys, BoxShowsTheNameAndTheCode) {
  const KeyCase& c = GetParam();
  auto f = open();
  auto* box = find<ShortcutBox>(*f, "shuliangEdit");
  press(box, c.key, c.mods, QString::fromUtf8(c.text));
  EXPECT_EQ(box->text(), QString::fromUtf8(c.shown));
  EXPECT_EQ(find<QLabel>(*f, "shuliangKLbl")->text(), c.code);
}

// Keypad and main-keyboard asterisk show the same text but different codes (106 and 56). F1 types
// nothing yet still records 112. Return is not captured, so the box keeps its starting "*" and
// 106.
INSTANTIATE_TEST_SUITE_P(
    Table, ShortcutKeys,
    ::testing::Values(KeyCase{"F5", Qt::Key_F5, Qt::NoModifier, "", "F5", "116"},
                      KeyCase{"F12", Qt::Key_F12, Qt::NoModifier, "", "F12", "123"},
                      KeyCase{"KeypadAsterisk", Qt::Key_Asterisk, Qt::KeypadModifier, "*", "*", "106"},
                      KeyCase{"MainAsterisk", Qt::Key_Asterisk, Qt::ShiftModifier, "*", "*", "56"},
                      KeyCase{"KeypadMinus", Qt::Key_Minus, Qt::KeypadModifier, "-", "-", "109"},
                      KeyCase{"Letter", Qt::Key_Q, Qt::NoModifier, "q", "q", "81"},
                      KeyCase{"F1TypesNothing", Qt::Key_F1, Qt::NoModifier, "", "", "112"},
                      KeyCase{"EnterIsNoShortcut", Qt::Key_Return, Qt::NoModifier, "\r", "*", "106"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingFormTest, CapturedKeyIsWrittenOnOk) {
  auto f = open();
  press(find<ShortcutBox>(*f, "shuliangEdit"), Qt::Key_F5, Qt::NoModifier, "");
  ok(*f);
  const IniFile ini = disk();
  EXPECT_EQ(ini.ReadString("cash", "shuliang"), "F5");
  EXPECT_EQ(ini.ReadString("cash", "shuliangK"), "116");
  // saved() carries the code as a number, while the file stores both the key name and its code.
  EXPECT_EQ(f->saved().shuliangK, 116);
}

TEST_F(SettingFormTest, EscapeClosesWithoutSaving) {
  putIni("[cash]\r\ncolor=12\r\n");
  const std::string before = diskBytes();
  auto f = open();
  f->show();
  find<QSlider>(*f, "colorBar")->setValue(40);
  auto* box = find<ShortcutBox>(*f, "dazheEdit");
  box->setFocus();
  // Escape closes the dialog instead of being captured, so the box still shows its default "-",
  // and the slider change never reaches the disk.
  press(box, Qt::Key_Escape, Qt::NoModifier, "\x1b");
  EXPECT_EQ(f->result(), QDialog::Rejected);
  EXPECT_FALSE(f->isVisible());
  EXPECT_EQ(box->text(), "-");
  EXPECT_EQ(diskBytes(), before);
}

TEST_F(SettingFormTest, RoundingBoxesExcludeEachOther) {
  putIni("[cash]\r\nopt2=1\r\n");
  auto f = open();
  auto* opt1 = find<QCheckBox>(*f, "opt1Box");
  auto* opt2 = find<QCheckBox>(*f, "opt2Box");
  auto* opt3 = find<QCheckBox>(*f, "opt3Box");
  EXPECT_EQ(opt1->text(), "金额0.0x四舍五入");
  EXPECT_EQ(opt2->text(), "0.xx抹零计算");
  EXPECT_EQ(opt3->text(), "0.x四舍五入");
  EXPECT_TRUE(opt2->isChecked());

  // Checking one rounding box clears the other two.
  opt1->click();
  EXPECT_TRUE(opt1->isChecked());
  EXPECT_FALSE(opt2->isChecked());
  EXPECT_FALSE(opt3->isChecked());
  opt3->click();
  EXPECT_FALSE(opt1->isChecked());
  EXPECT_TRUE(opt3->isChecked());
  opt3->click();  // unchecking turns nothing else on
  EXPECT_FALSE(opt1->isChecked() || opt2->isChecked() || opt3->isChecked());
  opt1->click();
  ok(*f);
  const IniFile ini = disk();
  // Only opt1 is on at OK, so the three keys read "1", "0" and "0".
  EXPECT_EQ(ini.ReadString("cash", "opt1") + ini.ReadString("cash", "opt2") + ini.ReadString("cash", "opt3"),
            "100");
}

TEST_F(SettingFormTest, PrinterNoLongerInstalledIsSavedEmpty) {
  putIni("[cash]\r\nprinter=旧打印机\r\n");
  auto f = open();
  // A saved printer missing from the list selects nothing.
  EXPECT_EQ(find<QComboBox>(*f, "printerBox")->currentIndex(), -1);
  ok(*f);
  // The key is written but empty, which is not the same as being absent.
  EXPECT_EQ(disk().ReadString("cash", "printer", "absent"), "");
}

// The list and the default come from the print line: the dialog is up at
// once while the print system does not answer, and OK meanwhile keeps what
// the till has.
TEST_F(SettingFormTest, ThePrinterListComesFromThePrintLineAndNeverHoldsTheDialog) {
  struct Case {
    const char* name;
    std::string ini;
    const char* tillPrinter;  // what the till runs on ("": it has not read the default yet)
    bool okBeforeTheList;
    const char* shownAfter;  // the list's text once it came
    const char* written;     // `printer` after OK; "absent": not in the file
  };
  // When OK comes while waiting, the file keeps only what the till already had, so no printer
  // named means no key written. Once the list arrives with none named, the default is chosen and
  // written.
  const Case cases[] = {
      {"named, OK while waiting", "[cash]\r\nprinter=前台打印机\r\n", "前台打印机", true, "", "前台打印机"},
      {"none named, OK while waiting", "", "", true, "", "absent"},
      {"named, the list came", "[cash]\r\nprinter=前台打印机\r\n", "前台打印机", false, "前台打印机",
       "前台打印机"},
      {"none named, the default came", "", "", false, "厨房打印机", "厨房打印机"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(iniFsPath());
    if (!c.ini.empty()) putIni(c.ini);
    auto printer = std::make_shared<shop::test::FakePrinter>();
    printer->names = {"前台打印机", "厨房打印机"};
    printer->defaultPrinter = "厨房打印机";
    // The fake's printer queries block until release, standing in for a print system that does not
    // answer.
    printer->hang();
    // However the case ends, the pool thread is given back.
    const std::unique_ptr<void, std::function<void(void*)>> release(printer.get(),
                                                                    [printer](void*) { printer->release(); });
    // With a 100 ms wait, the note soon changes from kPrintersReading to kPrintersNotReadYet while
    // the query still hangs.
    PrintLine line(printer, std::chrono::milliseconds(100));
    TsettingForm::Input in;
    in.iniPath = iniPath();
    in.appPath = dir_.path() + "/";
    in.currentPrinter = QString::fromUtf8(c.tillPrinter);
    in.printLine = &line;
    TsettingForm f(in);
    auto* box = find<QComboBox>(f, "printerBox");
    auto* note = find<QLabel>(f, "printerNote");
    // Up before the print system has said anything: the till's printer stands alone in the list.
    EXPECT_EQ(box->count(), *c.tillPrinter ? 1 : 0);
    EXPECT_EQ(box->currentText(), c.tillPrinter);
    EXPECT_EQ(note->text(), kPrintersReading);
    EXPECT_TRUE(QTest::qWaitFor([&] { return note->text() == kPrintersNotReadYet; }, 5000));
    if (!c.okBeforeTheList) {
      // Releasing lets the list arrive, and waiting for the line to be idle makes sure the box was
      // refilled before it is checked.
      printer->release();
      ASSERT_TRUE(QTest::qWaitFor([&] { return line.idle(); }, 5000));
      EXPECT_EQ(box->count(), 2);
      EXPECT_EQ(box->currentText(), c.shownAfter);
      EXPECT_TRUE(note->isHidden());
    }
    ok(f);
    ASSERT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(disk().ReadString("cash", "printer", "absent"), c.written);
    // The print system is never queried on the window's own thread.
    EXPECT_EQ(printer->windowThreadCalls(), 0);
  }
}

TEST_F(SettingFormTest, ListShowsTheTillsCurrentPrinter) {
  putIni("[cash]\r\nprinter=厨房打印机\r\n");
  // The till's current printer wins over the one named in the ini.
  auto f = open(QStringLiteral("前台打印机"));
  EXPECT_EQ(find<QComboBox>(*f, "printerBox")->currentText(), "前台打印机");
}

TEST_F(SettingFormTest, LiveEffectsAreSignalled) {
  putIni("[cash]\r\ncom=2\r\nbeijing=1\r\n");
  auto f = open();
  QSignalSpy hue(f.get(), &TsettingForm::hueChanged);
  QSignalSpy full(f.get(), &TsettingForm::fullScreenWindowChanged);
  QSignalSpy bg(f.get(), &TsettingForm::backgroundWanted);
  QSignalSpy display(f.get(), &TsettingForm::displayTestRequested);
  EXPECT_EQ(hue.count(), 0) << "filling the slider is no change of hue";

  find<QSlider>(*f, "colorBar")->setValue(30);
  ASSERT_EQ(hue.count(), 1);
  // The signal carries the slider's new value.
  EXPECT_EQ(hue.at(0).at(0).toInt(), 30);

  find<QCheckBox>(*f, "maxformBox")->click();
  ASSERT_EQ(full.count(), 1);
  EXPECT_TRUE(full.at(0).at(0).toBool());

  find<QCheckBox>(*f, "beijingBox")->click();  // off
  find<QCheckBox>(*f, "yinlianBox")->click();  // repeats the background's state
  ASSERT_EQ(bg.count(), 2);
  EXPECT_FALSE(bg.at(0).at(0).toBool());
  EXPECT_FALSE(bg.at(1).at(0).toBool());

  auto* guxian = find<QCheckBox>(*f, "guxianBox");
  EXPECT_TRUE(find<QComboBox>(*f, "comBox")->isHidden());
  guxian->click();
  EXPECT_FALSE(find<QComboBox>(*f, "comBox")->isHidden());
  ASSERT_EQ(display.count(), 1);
  // Turning the display on sends one test to the port from the ini's com=2, shown as 3.
  EXPECT_EQ(display.at(0).at(0).toInt(), 3);  // COM3
  guxian->click();
  // Turning it off again sends no test and hides the port controls.
  EXPECT_EQ(display.count(), 1);
  EXPECT_TRUE(find<QLabel>(*f, "comLbl")->isHidden());

  auto* dxPanel = find<QWidget>(*f, "dxPanel");
  EXPECT_TRUE(dxPanel->isHidden());
  find<QCheckBox>(*f, "dxBox")->click();
  EXPECT_FALSE(dxPanel->isHidden());

  // Nothing of this reached the file.
  EXPECT_EQ(disk().ReadString("cash", "maxform", "absent"), "absent");
}

TEST_F(SettingFormTest, PicturesAreWrittenAtOnce) {
  putIni("[cash]\r\nlogo=/gone.png\r\n");
  const QString png = dir_.path() + "/logo.png";
  QImage img(40, 20, QImage::Format_RGB32);
  img.fill(Qt::red);
  ASSERT_TRUE(img.save(png));
  const QString junk = dir_.path() + "/junk.png";
  // The file has a picture's name but holds text, so loading it must fail.
  ASSERT_TRUE(SaveFileAtomically(fs::path(junk.toStdString()), "not a picture"));

  auto f = open();
  QSignalSpy logo(f.get(), &TsettingForm::logoFileChanged);
  auto* image = find<ClickablePicture>(*f, "logoImage");

  // The queued path is what the next file choice returns.
  prompter_.answerPath(junk);
  QMouseEvent down(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                   Qt::NoModifier);
  QMouseEvent up(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                 Qt::NoModifier);
  QApplication::sendEvent(image, &down);
  QApplication::sendEvent(image, &up);
  // A file that is not a picture gives an error, and neither the file nor the signal changes.
  EXPECT_EQ(prompter_.last().kind, ui::BoxKind::Error);
  EXPECT_EQ(disk().ReadString("cash", "logo"), "/gone.png");
  EXPECT_EQ(logo.count(), 0);

  prompter_.answerPath(png);
  QApplication::sendEvent(image, &down);
  QApplication::sendEvent(image, &up);
  // A good picture is written to the file at once, before any OK.
  EXPECT_EQ(QString::fromStdString(disk().ReadString("cash", "logo")), png);
  ASSERT_EQ(logo.count(), 1);
  EXPECT_EQ(logo.at(0).at(0).toString(), png);
  EXPECT_FALSE(image->pixmap().isNull());

  find<QPushButton>(*f, "clearLogoBtn")->click();
  // Clearing writes the key as empty and empties the shown picture, and the signal carries "".
  EXPECT_EQ(disk().ReadString("cash", "logo", "absent"), "");
  EXPECT_TRUE(image->pixmap().isNull());
  ASSERT_EQ(logo.count(), 2);
  EXPECT_EQ(logo.at(1).at(0).toString(), "");

  // Cancel keeps what was written at once.
  f->reject();
  EXPECT_EQ(disk().ReadString("cash", "logo", "absent"), "");
}

TEST_F(SettingFormTest, OkKeepsABackgroundChosenMeanwhile) {
  auto f = open();
  QSignalSpy pic(f.get(), &TsettingForm::backgroundPictureChanged);
  prompter_.answerPath(dir_.path() + "/wall.bmp");
  find<QPushButton>(*f, "changeBgBtn")->click();
  ASSERT_EQ(pic.count(), 1);
  // The file chooser starts in the program folder passed as appPath.
  EXPECT_EQ(prompter_.last().text, dir_.path() + "/");
  ok(*f);
  // OK keeps the background written when it was picked instead of overwriting it with an older
  // value.
  EXPECT_EQ(QString::fromStdString(disk().ReadString("cash", "pic")), dir_.path() + "/wall.bmp");
}

TEST(TillWindowRect, FullScreenOrCentred) {
  EXPECT_EQ(TillWindowRect(true, QSize(1366, 768)), QRect(0, 0, 1366, 768));
  // A window that is not full screen is 800 × 600 and centred: (1366 − 800) / 2 = 283 and (768 −
  // 600) / 2 = 84.
  EXPECT_EQ(TillWindowRect(false, QSize(1366, 768)), QRect(283, 84, 800, 600));
}

}  // namespace
