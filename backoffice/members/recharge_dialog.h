#pragma once
// 会员充值: looks a card up by its exact number, shows its owner, totals and
// recharge history, and books a recharge through the recharge service; when
// online it sends the two recharge notices afterwards.
#include <QDialog>
#include <QString>
#include <cstdint>
#include <optional>

#include "backoffice/members/recharge_columns.h"
#include "common/core/text/money.h"
#include "common/services/members/recharge.h"
#include "common/ui/page_model.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace shop::bo {

class TDM;

class TrechargeForm : public QDialog {
  Q_OBJECT

 public:
  explicit TrechargeForm(TDM& dm, QWidget* parent = nullptr);

  // The card box's text; a rowid the caller chose among rows of one number.
  void setCardText(const QString& text, std::optional<int64_t> rowid = std::nullopt);
  // Looks the card in the box up and fills the dialog; false (with "未找到此会员卡") when there is none.
  bool qrymember();
  void rechargeBtnClick();  // "充值"

  // The looked-up card's values; 0 while no card is found.
  Money totalrecharge;
  Money balance;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool lookUp(bool fromCardBox);
  void clearCard();

  TDM& dm_;
  std::optional<RechargeCard> card_;
  QString lookedUpText_;
  std::optional<int64_t> preferredRowid_;
  QLineEdit* cardidEdit;
  QLabel* infoLbl;
  QGroupBox* rechargeGroup;
  QLineEdit* chongzhiEdit;
  QLineEdit* remarkEdit;
  QPushButton* rechargeBtn;
  ui::PageModel<RechargeHisCol>* history_;
  ui::DataGrid* rechargeGrid;
  QPushButton* okBtn;
};

}  // namespace shop::bo
