#pragma once
// 会员消费记录: one card's purchases, every line of its orders with the
// quantity and amount summed in the footer.
#include <QDialog>
#include <QString>
#include <cstdint>

#include "backoffice/members/member_columns.h"
#include "common/services/members/members.h"
#include "common/ui/page_model.h"

class QLabel;

namespace shop::db {
class Connection;
}

namespace shop::bo {

class TmemviewForm : public QDialog {
  Q_OBJECT

 public:
  // rowid: the member row; cardId: its number, whose orders are listed.
  TmemviewForm(db::Connection& conn, int64_t rowid, const QString& cardId, QWidget* parent = nullptr);

  const ui::PageModel<MemviewCol>& model() const { return *model_; }

 private:
  QLabel* infoLbl;
  ui::PageModel<MemviewCol>* model_;
  ui::DataGrid* memviewGrid;
};

}  // namespace shop::bo
