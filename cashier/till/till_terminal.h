#pragma once
// This till's own settings on its window: the INI file read at creation and
// after the settings dialog (keys, printer, display, skin, background, the
// window's place), the receipt texts of the program folder, the settings
// dialog with its receipt template window. A part of the till window.
#include <QObject>
#include <QPointer>
#include <QString>

#include "cashier/shared/terminal_settings.h"
#include "cashier/till/background_window.h"

class QMainWindow;
class QWidget;

namespace shop::platform {
class CustomerDisplay;
}

namespace shop::till {

class TDM;
class TillReceipts;
struct ShopSettings;
struct TillParts;

class TillTerminal : public QObject {
 public:
  // settings: the shop-wide settings, whose sale part takes this till's options.
  TillTerminal(QMainWindow& window, TDM& dm, ShopSettings& settings, QString iniPath);
  ~TillTerminal() override;
  // The parts it shows the settings on; once they are built.
  void attach(TillParts& parts, TillReceipts& receipts, platform::CustomerDisplay& display);

  const TerminalSettings& settings() const { return terminal_; }
  const QString& iniPath() const { return iniPath_; }
  // The INI names no printer: the default queue is the till's.
  bool printerFromDefault() const { return printerFromDefault_; }

  void readIni();
  // The printer list on the print line; the default queue, when it is the
  // till's, once it has answered.
  void readPrinters();
  void writePlacement();
  // The receipt template (every line followed by CR LF) and the extra text
  // of 小票自定义.txt.
  void loadReceiptTexts();
  const QString& templateText() const { return templateText_; }
  const QString& fujiastr() const { return fujiastr_; }

  // The skin's hue offset (0..255).
  void setSkinHue(int hue);
  int skinHue() const { return hue_; }
  void showBackground(bool shown);
  TBgForm* bgForm() const { return bgForm_; }

  void SettingBtnClick();
  // "打印模板设置" of the settings dialog: TmubanForm over parent.
  void OpenTemplateWindow(QWidget* parent);

 private:
  void applyPlacement();

  QMainWindow& window_;
  TDM& dm_;
  ShopSettings& shop_;
  QString iniPath_;
  TillParts* parts_ = nullptr;
  TillReceipts* receipts_ = nullptr;
  platform::CustomerDisplay* display_ = nullptr;
  TerminalSettings terminal_;
  bool printerFromDefault_ = false;
  int hue_ = 0;
  QPointer<TBgForm> bgForm_;
  QString templateText_;
  QString fujiastr_;
};

}  // namespace shop::till
