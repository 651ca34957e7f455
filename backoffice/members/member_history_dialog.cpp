/*
 * Shows one card's order lines in a paged grid whose model reads MemberHistory(cardId) through the
 * dialog's connection. Later pages are read in the background through a connection opened from the
 * same database path. Read failures surface as warning boxes. The summary line and the first read
 * run last, once the grid and the signals are wired.
 */
#include "backoffice/members/member_history_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "backoffice/members/member_columns.h"
#include "backoffice/shared/page_widgets.h"
#include "common/core/db/connection.h"
#include "common/ui/datagrid.h"
#include "common/ui/guard.h"
#include "common/ui/prompter.h"

namespace shop::bo {

TmemviewForm::TmemviewForm(db::Connection& conn, int64_t rowid, const QString& cardId, QWidget* parent)
    : QDialog(parent) {
  setObjectName("TmemviewForm");
  setWindowTitle(QStringLiteral("会员消费记录"));
  resize(760, 460);
  infoLbl = new QLabel(this);
  infoLbl->setObjectName("infoLbl");
  model_ = new ui::PageModel<MemviewCol>(MemviewColumns(), this);
  model_->setConnection(&conn);
  model_->setSource(MemberHistory(cardId));
  // A busy card's years of lines: the first screen at once, the rest from the pool.
  model_->setReadInBackground([path = conn.path()] { return db::OpenShopDatabase(path); });
  connect(model_, &ui::SqlRowModel::readFailed, this,
          [](const QString& message) { ui::ShowWarningBox(message); });
  memviewGrid = MakeGrid("memviewGrid", model_, this);
  ui::ShowColumns(*memviewGrid, MemviewColumns());
  memviewGrid->setRowNumbersVisible(true);
  memviewGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  auto* ok = MakeButton("okBtn", QStringLiteral("确定"), this);
  auto* v = new QVBoxLayout(this);
  v->addWidget(infoLbl);
  v->addWidget(memviewGrid, 1);
  v->addWidget(ok, 0, Qt::AlignRight);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  // The info line and the first refresh come after every connection is made, so readFailed already
  // has its handler when the first read runs.
  ui::Guarded([&] {
    infoLbl->setText(MemberInfoLine(conn, rowid));
    model_->refresh();
  });
}

}  // namespace shop::bo
