#pragma once
// The till's settings dialog "设置": three pages switched by buttons. It reads
// the terminal INI file when it opens and writes it on OK; the pictures and
// the background are written the moment they are chosen.
//
// The dialog changes nothing in the running till by itself. What the till
// must do meanwhile (hue, window size, background, display test, pictures) it
// asks for by signals; after OK the caller applies saved() and reads the
// file again.
#include <QDialog>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>

#include "cashier/shared/terminal_settings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QLineEdit;
class QVBoxLayout;
class QWidget;

namespace shop::platform {
class CustomerDisplay;
}

namespace shop::till {

class ShortcutBox;
class ClickablePicture;
class PrintLine;
struct PrinterList;

// Shown under the printer list while it is read and when the print system
// has not answered within the line's bound.
inline const QString kPrintersReading = QStringLiteral("正在读取打印机…");
inline const QString kPrintersNotReadYet = QStringLiteral("打印机没有响应，列表尚未读到");

class TsettingForm : public QDialog {
  Q_OBJECT
 public:
  struct Input {
    QString iniPath;  // TerminalIniPath(...)
    QString appPath;  // program folder with a trailing separator
    // The printer the till uses now; it is what the list shows. Unset: the
    // file's `printer`.
    std::optional<QString> currentPrinter;
    // Installed printers and the default as the till knows them; unset:
    // none until the print line has answered.
    std::optional<QStringList> printers;
    std::optional<QString> defaultPrinter;
    // The till's print line: the list and the default are read on it when
    // the dialog opens and fill the list when they come. None: the list is
    // what is given. The dialog never asks the print system itself.
    PrintLine* printLine = nullptr;
  };

  explicit TsettingForm(Input input, QWidget* parent = nullptr);

  // What the controls were filled with. The till takes its key codes,
  // NoPrint (dayin), CustomerDisplayOn (guxian), HotkeyOnly (onlyhotkey),
  // showBg (beijing) and mohu from it as soon as the dialog is up.
  const TerminalSettings& openedSettings() const { return opened_; }
  // What OK wrote (valid after the dialog was accepted). The till sets
  // PrinterName, the rounding flags, the key codes, NoPrint and PrintWxQr from
  // it, then reads the file again as at start.
  const TerminalSettings& saved() const { return result_; }
  // The controls' values as OK would write them.
  TerminalSettings current() const;

  // OK: refuses conflicting shortcut names, else writes the file and accepts.
  void save();

 Q_SIGNALS:
  // Live effects, not undone by "取消".
  void hueChanged(int hue);
  // Checked: the till window covers the screen at 0,0; unchecked: 800 x 600,
  // centred (TillWindowRect).
  void fullScreenWindowChanged(bool fullScreen);
  // Show (creating it unless it exists) or close the background window.
  // Also sent when "关闭窗口显示收银台悬浮图标" or "允许其他方式付款" is clicked,
  // with the background box's state, so the till must take it as idempotent.
  void backgroundWanted(bool shown);
  // The new background picture, already written to `pic`.
  void backgroundPictureChanged(const QString& file);
  // Open the display on this port (1 = COM1) at 2400 baud, then 500 ms later
  // send the test text (StartDisplayTest).
  void displayTestRequested(int port);
  // The new LogoFile / QrCodeFile (empty: cleared), already written.
  void logoFileChanged(const QString& file);
  void qrCodeFileChanged(const QString& file);
  // "打印模板设置": the caller opens the receipt template window modally.
  void templateSettingsRequested();

 private:
  QWidget* buildBasicPage();
  QWidget* buildKeysPage();
  QWidget* buildPrintPage();
  void buildWindowGroup(QWidget* page, QVBoxLayout* v);
  void buildSmsGroup(QWidget* page, QVBoxLayout* v);
  void buildBackgroundGroup(QWidget* page, QVBoxLayout* v);
  void buildSaleOptionsGroup(QWidget* page, QVBoxLayout* v);
  void connectBasicPage();
  void buildPrinterGroup(QWidget* page, QVBoxLayout* v);
  void buildPicturesGroup(QWidget* page, QVBoxLayout* v);
  void buildPrintOptionsGroup(QWidget* page, QVBoxLayout* v);
  void fill(const TerminalSettings& s);
  void showPage(int index);
  void setRounding(Rounding r);
  void chooseBackground();
  void choosePicture(bool logo);
  void clearPicture(bool logo);
  void showPictureOrNote(ClickablePicture* box, const QString& file);
  // The printer the list shows: the one picked, else the till's.
  QString shownPrinter() const;
  void printersRead(const PrinterList& list);

  Input input_;
  TerminalSettings opened_;
  TerminalSettings result_;
  QString logo_;
  QString qrcode_;
  QString pic_;
  Rounding rounding_ = Rounding::None;
  bool printersKnown_ = false;    // the list holds the installed printers
  bool iniNamesPrinter_ = false;  // else the default queue is the till's
  bool printerPicked_ = false;    // the user chose from the list

  QPushButton* basicBtn_ = nullptr;
  QPushButton* keysBtn_ = nullptr;
  QPushButton* printBtn_ = nullptr;
  QStackedWidget* pages_ = nullptr;

  // 基本设置
  QCheckBox* guxianBox_ = nullptr;
  QLabel* comLbl_ = nullptr;
  QComboBox* comBox_ = nullptr;
  QCheckBox* maxformBox_ = nullptr;
  QSlider* colorBar_ = nullptr;
  QCheckBox* showIcoBox_ = nullptr;
  QCheckBox* dxBox_ = nullptr;
  QWidget* dxPanel_ = nullptr;
  QLineEdit* mobileEdit_ = nullptr;
  QSpinBox* morethanEdit_ = nullptr;
  QCheckBox* payRemindBox_ = nullptr;
  QCheckBox* beijingBox_ = nullptr;
  QPushButton* changeBgBtn_ = nullptr;
  QCheckBox* mohuBox_ = nullptr;
  QCheckBox* yinlianBox_ = nullptr;
  QCheckBox* opt2Box_ = nullptr;
  QCheckBox* opt1Box_ = nullptr;
  QCheckBox* opt3Box_ = nullptr;
  QCheckBox* bigtitleBox_ = nullptr;

  // 快捷键设置
  ShortcutBox* dazheEdit_ = nullptr;
  QLabel* dazheKLbl_ = nullptr;
  ShortcutBox* jifenEdit_ = nullptr;
  QLabel* jifenKLbl_ = nullptr;
  ShortcutBox* shuliangEdit_ = nullptr;
  QLabel* shuliangKLbl_ = nullptr;
  QCheckBox* onlyhotkeyBox_ = nullptr;

  // 打印设置
  QComboBox* printerBox_ = nullptr;
  QLabel* printerNote_ = nullptr;
  ClickablePicture* logoImage_ = nullptr;
  ClickablePicture* qrImage_ = nullptr;
  QPushButton* clearLogoBtn_ = nullptr;
  QPushButton* clearQrBtn_ = nullptr;
  QCheckBox* dayinBox_ = nullptr;
  QCheckBox* isprtwxqrBox_ = nullptr;
  QPushButton* templateBtn_ = nullptr;
};

// Where "启用全屏窗口" puts the till window: the whole screen at 0,0, or
// 800 x 600 in its middle.
QRect TillWindowRect(bool fullScreen, QSize screen);

// The display test: open on the port, and 500 ms later (while context lives)
// send the test text. Errors are silent, as with every display call.
void StartDisplayTest(platform::CustomerDisplay& display, int port, QObject* context, int delayMs = 500);

}  // namespace shop::till
