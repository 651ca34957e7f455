#pragma once
// The first-run wizard of a new shop: shop name and owner's mobile, receipt
// title and printer (into the till's Tallowin.ini), and the shop's trade sent online. The
// rows are written by the shop-settings service.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <string>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace shop::bo {

class TDM;

// The shop name of a shop that has not been set up yet.
inline const QString kDefaultShopName = QStringLiteral("店铺会员管理系统");
// The first entry of the printer list: receipts are not printed.
inline const QString kNoPrinter = QStringLiteral("尚未安装打印机");

bool NeedsWizard(const QString& shopName);

namespace wizard {
inline constexpr const char* kQrPath = "/wx/msg/image";
inline constexpr const char* kShopInfoPath = "/wx/msg/shop_info";
QStringList ShopTypes();
// Step 2: "dayin" (and "printer" for a real printer) in section "cash" of the
// file. Throws std::runtime_error when the file cannot be written.
void WritePrinterChoice(const QString& iniPath, const QString& printer);
std::string QrRequestBody(const QString& shopId);
// The follow code's address from a reply; empty unless it succeeded.
QString QrUrlFromReply(const std::string& reply);
std::string ShopInfoBody(const QString& shopId, const QString& name, const QString& tel,
                         const QString& shopType);
}  // namespace wizard

class TwizardForm : public QDialog {
  Q_OBJECT

 public:
  explicit TwizardForm(TDM& dm, QWidget* parent = nullptr);

  int currentStep() const;  // 1..3
  QString qrText() const { return qrText_; }
  bool qrPending() const { return qrPending_; }

  void step1BtnClick();
  void step2BtnClick();
  void step3BtnClick();

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  QWidget* buildShopPage();
  QWidget* buildPrintPage();
  QWidget* buildWeChatPage();
  QHBoxLayout* buildStepBar();
  static QHBoxLayout* StepButtons(QPushButton*& back, QPushButton* next, QWidget* page, const char* backName);
  void showStep(int step);
  void setQr(const QString& text);

  TDM& dm_;
  QStackedWidget* pages_;
  QLineEdit* shopidEdit;
  QLineEdit* shopnameEdit;
  QComboBox* shoptypeCBX;
  QLineEdit* telEdit;
  QLineEdit* printtitleEdit;
  QComboBox* printerCbx;
  QLabel* psBarcode1;
  QLabel* qrNote_;
  QLabel* stepLabels_[3];
  QPushButton* step1Btn;
  QPushButton* step2Btn;
  QPushButton* step3Btn;
  QPushButton* backBtn2;  // 上一步 of pages 2 and 3
  QPushButton* backBtn3;
  QString qrText_;
  bool qrPending_ = false;
};

}  // namespace shop::bo
