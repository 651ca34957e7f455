#pragma once
// 新增时段价格 / 修改价格: one time-slot price of a goods item. The goods are
// found by barcode (a pick list when several share it); the checks, the
// overlap rule and the write are the price service's.
#include <QDialog>
#include <QSpinBox>
#include <QString>

class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace shop::bo {

class TDM;

// What the caller sets before the dialog is shown.
struct AddPriceSlot {
  QString GdsID;    // goods_id of the item, as text
  QString PriceID;  // p_id of the slot being changed; empty for a new slot
  QString barcode;
  QString name;
  QString price;
  QString price2;
  int startHour = 12;
  int endHour = 18;
};

// An hour of the day, shown with two digits.
class HourBox : public QSpinBox {
  Q_OBJECT

 public:
  explicit HourBox(QWidget* parent = nullptr);

 protected:
  QString textFromValue(int value) const override;
};

class TFrmAddPrice : public QDialog {
  Q_OBJECT

 public:
  TFrmAddPrice(TDM& dm, const AddPriceSlot& slot, QWidget* parent = nullptr);

  void barcodeEntered();  // Enter in the barcode box
  void saveBtnClick();    // 保存
  const AddPriceSlot& slot() const { return slot_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void takePick(int row);
  void hidePick();

  TDM& dm_;
  AddPriceSlot slot_;
  QLineEdit* barcodeEdit;
  QLineEdit* nameEdit;
  QLineEdit* priceEdit;
  QLineEdit* price2Edit;
  HourBox* startHourBox;
  HourBox* endHourBox;
  QPushButton* saveBtn;
  QTableView* pickGrid;
  QStandardItemModel* pickModel_;
};

}  // namespace shop::bo
