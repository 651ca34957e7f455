#pragma once
// 新增赠送方案: a new gift scheme put together in memory (name, class, end
// date, remark, gifts) and saved whole by the gift-scheme service.
#include <QAbstractTableModel>
#include <QDialog>
#include <optional>
#include <vector>

#include "common/services/card_classes/card_classes.h"
#include "common/services/card_classes/gift_schemes.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace shop::ui {
class DataGrid;
}

namespace shop::bo {

class TDM;

// The gifts of the scheme being put together, shown read-only.
class GiftListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { Name, Barcode, Amount, ColumnCount };
  using QAbstractTableModel::QAbstractTableModel;

  const std::vector<GiftLine>& lines() const { return lines_; }
  bool contains(int64_t goodsId) const;
  void append(GiftLine line);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  std::vector<GiftLine> lines_;
};

class TFrmNewBatch : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmNewBatch(TDM& dm, QWidget* parent = nullptr);

  void addGiftBtnClick();  // 增加赠品
  void saveBtnClick();     // 保存
  const GiftListModel& gifts() const { return *gifts_; }
  // The scheme as the boxes hold it.
  NewScheme scheme() const;

 private:
  TDM& dm_;
  std::vector<CardClassChoice> classes_;  // the class box's entries
  std::optional<FoundGoods> found_;       // the goods box's last find
  GiftListModel* gifts_;
  QLineEdit* nameEdit;
  QComboBox* classBox;
  QDateEdit* endDateEdit;
  QLineEdit* goodsEdit;
  QLineEdit* qtyEdit;
  QPushButton* addGiftBtn;
  QLineEdit* remarkEdit;
  ui::DataGrid* giftGrid;
  QPushButton* saveBtn;
};

}  // namespace shop::bo
