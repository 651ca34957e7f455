#pragma once
#include "backoffice/labels/label_columns.h"
// 条码打印（支持标签打印机）: the label size with its preview, then the
// print queue (rows from the goods list or typed here) and the print run.
#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace shop::db {
class Connection;
}
namespace shop::platform {
class ReceiptPrinter;
}
namespace shop::ui {
class DataGrid;
template <typename Col>
class PageModel;
}  // namespace shop::ui

namespace shop::bo {

struct PageContext;
enum class LabelCol;

class TFrmBarcodePrt : public QDialog {
  Q_OBJECT

 public:
  // connection gives the data module's connection of the moment.
  TFrmBarcodePrt(std::function<db::Connection*()> connection, platform::ReceiptPrinter& printer,
                 QWidget* parent = nullptr);
  ~TFrmBarcodePrt() override;

  void Edit1Exit();
  void Edit2Exit();
  void cxButton1Click();  // 下一步
  void cxTabSheet2Show();
  void cxButton4Click();  // 删除选中
  void cxButton5Click();  // 清空表格
  void cxButton6Click();  // 增加待打印条码
  void cxButton3Click();  // 打印

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  db::Connection& conn();
  void drawPreview();

  std::function<db::Connection*()> connection_;
  platform::ReceiptPrinter& printer_;
  QStackedWidget* cxPageControl1;
  QLineEdit* Edit1;
  QLineEdit* Edit2;
  QLabel* preview;
  QPushButton* cxButton1;
  ui::PageModel<LabelCol>* barcodeTable;
  ui::DataGrid* DBGridEh1;
  QPushButton* cxButton4;
  QPushButton* cxButton5;
  QLineEdit* barEdit;
  QLineEdit* Edit4;  // a MoneyEdit
  QLineEdit* Edit3;
  QLineEdit* iEdit;
  QPushButton* cxButton6;
  QComboBox* printerCbx;
  QPushButton* cxButton3;
};

// The dialog as the ribbon opens it, over the system's print target.
QDialog* CreateBarcodePrtDialog(PageContext& ctx, QWidget* parent);

}  // namespace shop::bo
