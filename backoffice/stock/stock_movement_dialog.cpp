/*
 * Dialog that records one stock movement. Enter in the barcode box looks the goods up with
 * FindMovementGoods. One match is taken at once, several fill a hidden pick list where Enter or a
 * double-click chooses a row, and no match clears the box. On 确定, the choice and the typed fields
 * go to SaveMovement. Success stores the new id and accepts the dialog, while a refusal moves
 * focus to the field the result names.
 */
#include "backoffice/stock/stock_movement_dialog.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "common/core/db/db_errors.h"
#include "common/core/logging.h"
#include "common/core/text/numbers.h"
#include "common/ui/guard.h"
#include "common/ui/prompter.h"

namespace shop::bo {

TaddyidongForm::TaddyidongForm(db::Connection& conn, const QDate& today, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), conn_(conn) {
  setObjectName("TaddyidongForm");
  setWindowTitle(QStringLiteral("增加库存异动"));
  DBEdit1 = new QLineEdit(this);
  DBEdit1->setObjectName("DBEdit1");
  DBEdit1->setMaxLength(20);
  DBEdit2 = new QLineEdit(this);
  DBEdit2->setObjectName("DBEdit2");
  // The name box is display-only. choose fills it, and it is cleared whenever the barcode is
  // edited or looked up again.
  DBEdit2->setEnabled(false);
  DBEdit3 = new QLineEdit(this);
  DBEdit3->setObjectName("DBEdit3");
  DBComboBox1 = new QComboBox(this);
  DBComboBox1->setObjectName("DBComboBox1");
  DBComboBox1->addItems(kMovementReasons);
  // No reason is preselected. Until the user picks one, currentText is empty, and SaveMovement
  // receives that empty text.
  DBComboBox1->setCurrentIndex(-1);
  dateEdit = new QDateEdit(today, this);
  dateEdit->setObjectName("dateEdit");
  dateEdit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  dateEdit->setCalendarPopup(true);
  DBMemo1 = new QPlainTextEdit(this);
  DBMemo1->setObjectName("DBMemo1");
  DBMemo1->setTabChangesFocus(true);
  DBMemo1->setFixedHeight(60);
  listGrid = new QTableWidget(0, 3, this);
  listGrid->setObjectName("listGrid");
  listGrid->setHorizontalHeaderLabels(
      {QStringLiteral("条码"), QStringLiteral("名称"), QStringLiteral("价格")});
  listGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  listGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  listGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  listGrid->verticalHeader()->setVisible(false);
  listGrid->horizontalHeader()->setStretchLastSection(true);
  // Light blue with black text for the row under the cursor.
  listGrid->setStyleSheet("QTableWidget::item:selected { background: #33CCFF; color: black; }");
  // The pick list stays hidden until a barcode matches more than one goods.
  listGrid->setVisible(false);
  OKbtn = new QPushButton(QStringLiteral("确定"), this);
  OKbtn->setObjectName("OKbtn");
  bsSkinButton1 = new QPushButton(QStringLiteral("取消"), this);
  bsSkinButton1->setObjectName("bsSkinButton1");
  // With auto-default off, Enter in a field does not press 确定. The event filter handles Enter
  // instead.
  for (QPushButton* b : {OKbtn, bsSkinButton1}) b->setAutoDefault(false);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("条形码:"), DBEdit1);
  form->addRow(QString(), listGrid);
  form->addRow(QStringLiteral("商品名称:"), DBEdit2);
  form->addRow(QStringLiteral("数    量:"), DBEdit3);
  form->addRow(QStringLiteral("异动原因:"), DBComboBox1);
  form->addRow(QStringLiteral("日    期:"), dateEdit);
  form->addRow(QStringLiteral("备    注:"), DBMemo1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKbtn);
  buttons->addWidget(bsSkinButton1);
  auto* v = new QVBoxLayout(this);
  v->addLayout(form);
  v->addLayout(buttons);
  setMinimumWidth(380);

  // Each of these widgets gets its Enter handling from eventFilter. DBMemo1 is left out, so Enter
  // in the memo still starts a new line.
  for (QWidget* w :
       {static_cast<QWidget*>(DBEdit1), static_cast<QWidget*>(DBEdit3), static_cast<QWidget*>(DBComboBox1),
        static_cast<QWidget*>(dateEdit), static_cast<QWidget*>(listGrid)})
    w->installEventFilter(this);
  // Another code forgets the goods chosen for the last one.
  connect(DBEdit1, &QLineEdit::textEdited, this, [this] {
    chosen_.reset();
    DBEdit2->clear();
  });
  connect(listGrid, &QTableWidget::cellDoubleClicked, this, [this] { takeListRow(); });
  ui::ConnectGuarded(OKbtn, &QPushButton::clicked, this, [this] { OKbtnClick(); });
  connect(bsSkinButton1, &QPushButton::clicked, this, [this] { bsSkinButton1Click(); });
  DBEdit1->setFocus();
}

bool TaddyidongForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      ui::Guarded([&] {
        if (watched == DBEdit1)
          barcodeEnter();
        else if (watched == listGrid)
          takeListRow();
        else
          focusNextChild();
      });
      // The key press is consumed, so QDialog's default-button handling never sees this Enter.
      return true;
    }
  }
  // When the pick list loses focus it is hidden, and the event is still passed on to the base
  // class.
  if (event->type() == QEvent::FocusOut && watched == listGrid) listGrid->setVisible(false);
  return QDialog::eventFilter(watched, event);
}

void TaddyidongForm::choose(const GoodsPick& g) {
  chosen_ = g;
  DBEdit2->setText(g.name);
  listGrid->setVisible(false);
  DBEdit3->setFocus();
}

void TaddyidongForm::barcodeEnter() {
  // found_ is kept after the lookup because takeListRow indexes it by the list's current row. Any
  // earlier choice is dropped before the new results are handled.
  found_ = FindMovementGoods(conn_, DBEdit1->text());
  chosen_.reset();
  DBEdit2->clear();
  if (found_.empty()) {
    ui::ShowWarningBox(QStringLiteral("未找到此商品!"));
    DBEdit1->clear();
    DBEdit1->setFocus();
    return;
  }
  if (found_.size() == 1) {
    choose(found_.front());
    return;
  }
  // With two or more matches, the rows are written in found_ order, so row r of the list is
  // found_[r].
  listGrid->setRowCount(static_cast<int>(found_.size()));
  for (int r = 0; r < static_cast<int>(found_.size()); ++r) {
    const GoodsPick& g = found_[static_cast<size_t>(r)];
    listGrid->setItem(r, 0, new QTableWidgetItem(g.barcode));
    listGrid->setItem(r, 1, new QTableWidgetItem(g.name));
    listGrid->setItem(r, 2, new QTableWidgetItem(QString::fromStdString(MoneyText(g.price))));
  }
  listGrid->setVisible(true);
  // The first row is selected and focused, so a second Enter takes it straight away.
  listGrid->selectRow(0);
  listGrid->setFocus();
}

void TaddyidongForm::takeListRow() {
  const int r = listGrid->currentRow();
  // This returns when there is no current row (-1) or when the row is past found_, for example
  // after a lookup with fewer matches.
  if (r < 0 || r >= static_cast<int>(found_.size())) return;
  choose(found_[static_cast<size_t>(r)]);
}

void TaddyidongForm::OKbtnClick() {
  // Both chosen_ and the raw barcode text go into the input. Checking the goods, the quantity text
  // and the reason is left to SaveMovement, whose result reports the outcome.
  MovementInput in{chosen_,          DBEdit1->text(),       DBEdit3->text(), DBComboBox1->currentText(),
                   dateEdit->date(), DBMemo1->toPlainText()};
  MovementResult r;
  try {
    r = SaveMovement(conn_, in);
  } catch (const std::exception& ex) {
    qCWarning(lcBackoffice) << "movement save failed:" << ex.what();
    ui::ShowErrorBox(QString::fromStdString(db::SaveErrorMessage(ex, "保存库存异动时出错，请重试")));
    return;
  }
  if (!r.ok) {
    ui::ShowWarningBox(r.message);
    // r.field is looked up as a child's object name, which the constructor set on each input. When
    // no child has that name, nothing gets the focus.
    if (QWidget* w = findChild<QWidget*>(r.field)) w->setFocus();
    return;
  }
  // saved_ is set only here, so savedId() stays empty after 取消 or Esc, and the page knows nothing
  // was saved.
  saved_ = r.changeId;
  accept();
}

void TaddyidongForm::bsSkinButton1Click() { reject(); }

}  // namespace shop::bo
