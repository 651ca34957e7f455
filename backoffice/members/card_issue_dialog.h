#pragma once
// 办卡: one ordinary card with its owner's details, a batch of numbered blank
// cards, a count card for one service, and the WeChat member-card QR. The
// checks and writes are the shared card issue's (member_cards.h); the dialog
// gathers the boxes, shows the answers and reopens memberTbl after a save.
#include <QDialog>
#include <QImage>
#include <QString>
#include <functional>
#include <vector>

#include "backoffice/members/member_fields_form.h"
#include "common/services/members/member_cards.h"

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace shop::platform {
class ReceiptPrinter;
}
namespace shop::ui {
class MoneyEdit;
}

namespace shop::bo {

class TDM;
struct PageContext;

struct MemberAddOptions {
  // Opens another dialog of the main window by class name ("设置" beside the
  // class and the gift scheme); nothing when empty.
  std::function<void(const QString& className, const QString& caption)> openDialog;
  // The print target of "打印图像"; the system's printers when null.
  platform::ReceiptPrinter* printer = nullptr;
  // Fetch the WeChat card QR at creation (only when the back office is online).
  bool fetchQr = true;
};

class TmemberaddForm : public QDialog {
  Q_OBJECT

 public:
  TmemberaddForm(TDM& dm, MemberAddOptions options = {}, QWidget* parent = nullptr);

  void mSaveBtnClick();    // "录入保存" of the ordinary card
  void jcSaveBtnClick();   // "录入保存" of the count card
  void batchBtnClick();    // "批量增加"
  void saveQrBtnClick();   // "另存图像"
  void printQrBtnClick();  // "打印图像"

  // What the boxes make.
  NewCard ordinaryCard() const;
  NewCard countCard() const;
  NewBatch batch() const;

  // The QR text arrived (from the background request).
  void setQrText(const QString& text);
  const QImage& qrPicture() const { return qrPicture_; }
  const QString& fuwuId() const { return fuwu_id; }

 Q_SIGNALS:
  void qrArrived();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* buildOrdinaryTab();
  QWidget* buildBatchTab();
  QWidget* buildCountTab();
  QWidget* buildQrTab();
  void fillClasses(QComboBox* box);
  // "设置": the class or scheme dialog, then the classes read again.
  void openSetDialog(const char* className, const char* caption);
  void classChosen(const ClassSchemeBoxes& boxes, bool disableWithoutClass);
  void updateExample();
  void issueRefused(const IssueResult& r, QLineEdit* numberBox, QLineEdit* telBox);
  void FetchWxCardQrCode();
  // True with a QR picture; otherwise says why there is none.
  bool qrShownOrSayWhy();

  TDM& dm_;
  MemberAddOptions options_;
  std::vector<CardClass> classes_;
  QString fuwu_id;
  QImage qrPicture_;
  // Why there is no QR picture, said by its buttons; empty once it is shown.
  QString qrMissing_;

  QTabWidget* tabs_;
  // 录入会员卡: the owner's boxes, and the number, end date and amount
  QLineEdit* mNoEdit;
  MemberFieldsForm fields_;
  QDateTimeEdit* mEndtime;
  ui::MoneyEdit* moneyEdt;
  QPushButton* mSaveBtn;
  // 批量录入
  QLineEdit* preEdit;
  QLineEdit* startEdit;
  QLineEdit* endEdit;
  QComboBox* weishuCbx;
  QLabel* exampleLbl;
  QDateTimeEdit* pendtime;
  QComboBox* mtypeCbx2;
  QComboBox* batchCbx1;
  QPlainTextEdit* Memo2;
  QLineEdit* pdisEdit;
  QLineEdit* premarkEdit;
  QCheckBox* pStatus;
  QCheckBox* pcountChk;
  QLabel* pcountLbl;
  QLineEdit* pcountEdit;
  QPushButton* batchBtn;
  // 录入计次卡
  QLineEdit* jcNoEdt;
  QLineEdit* fuwuEdt;
  QLineEdit* jcNameEdt;
  QLineEdit* jcTelEdt;
  QDateTimeEdit* jcEndtime;
  ui::MoneyEdit* jcMoneyEdt;
  QLineEdit* jcRemarkEdt;
  QCheckBox* jcStatus;
  QLineEdit* jcCountEdt;
  QPushButton* jcSaveBtn;
  // 录入微信会员卡
  QLabel* qrLbl;
  QPushButton* saveQrBtn;
  QPushButton* printQrBtn;
};

QDialog* CreateMemberaddForm(PageContext& ctx, QWidget* parent);

}  // namespace shop::bo
