/*
 * Builds the two-step label printing window. Page 1 takes the label size in millimetres and shows
 * a preview drawn by RenderLabel. Page 2 shows the queue table and lets the user remove one row,
 * clear all, add labels by hand and print. The queue lives in the database reached through
 * connection_, which conn() asks again on each use; every button works on that queue and then
 * refreshes barcodeTable. Printing reads the whole queue, sizes the page through
 * LabelSizeFromBoxes and removes only the rows the print reports.
 */
#include "backoffice/labels/label_print_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "backoffice/labels/label_columns.h"
#include "backoffice/labels/label_layout.h"
#include "backoffice/shared/page_host.h"
#include "backoffice/shared/page_widgets.h"
#include "backoffice/shared/tdm.h"
#include "common/core/db/db_errors.h"
#include "common/core/logging.h"
#include "common/core/user_error.h"
#include "common/services/labels/label_queue.h"
#include "common/ui/datagrid.h"
#include "common/ui/guard.h"
#include "common/ui/moneyedit.h"
#include "common/ui/page_model.h"
#include "common/ui/prompter.h"
#include "platform/receipt_printer.h"

namespace shop::bo {

namespace {

// Buttons are not auto-default, so Enter in a line box does not press them.
QPushButton* Button(const char* name, const QString& caption, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  b->setAutoDefault(false);
  return b;
}

QLineEdit* Line(const char* name, QWidget* parent, const QString& text = {}) {
  auto* e = new QLineEdit(text, parent);
  e->setObjectName(name);
  return e;
}

}  // namespace

TFrmBarcodePrt::TFrmBarcodePrt(std::function<db::Connection*()> connection, platform::ReceiptPrinter& printer,
                               QWidget* parent)
    : QDialog(parent), connection_(std::move(connection)), printer_(printer) {
  setObjectName("TFrmBarcodePrt");
  setWindowTitle(QStringLiteral("条码打印（支持标签打印机）"));
  cxPageControl1 = new QStackedWidget(this);
  cxPageControl1->setObjectName("cxPageControl1");

  // Page 1: the label's size and its preview.
  auto* page1 = new QWidget(cxPageControl1);
  page1->setObjectName("cxTabSheet1");
  auto* sizeBox = new QGroupBox(QStringLiteral("标签大小"), page1);
  Edit1 = Line("Edit1", sizeBox, QStringLiteral("40"));
  Edit2 = Line("Edit2", sizeBox, QStringLiteral("30"));
  // Digits with at most one dot, or nothing, pass.
  auto* oneDot =
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), this);
  for (QLineEdit* e : {Edit1, Edit2}) {
    e->setValidator(oneDot);
    e->setMaxLength(6);
    // The filter turns Return and Enter in the size boxes into a move to the next field.
    e->installEventFilter(this);
  }
  auto* sizeForm = new QGridLayout(sizeBox);
  sizeForm->addWidget(new QLabel(QStringLiteral("宽度/mm："), sizeBox), 0, 0);
  sizeForm->addWidget(Edit1, 0, 1);
  sizeForm->addWidget(new QLabel(QStringLiteral("高度/mm："), sizeBox), 1, 0);
  sizeForm->addWidget(Edit2, 1, 1);
  auto* previewBox = new QGroupBox(QStringLiteral("预览"), page1);
  preview = new QLabel(previewBox);
  preview->setObjectName("preview");
  preview->setStyleSheet("background: white; border: 1px solid #9aa7b8;");
  auto* pv = new QVBoxLayout(previewBox);
  pv->addWidget(preview, 0, Qt::AlignLeft | Qt::AlignTop);
  pv->addStretch();
  previewBox->setMinimumSize(200, 160);
  cxButton1 = Button("cxButton1", QStringLiteral("下一步"), page1);
  auto* p1 = new QVBoxLayout(page1);
  auto* p1top = new QHBoxLayout;
  p1top->addWidget(sizeBox);
  p1top->addWidget(previewBox, 1);
  p1->addLayout(p1top);
  p1->addStretch();
  p1->addWidget(cxButton1, 0, Qt::AlignRight);
  cxPageControl1->addWidget(page1);

  // Page 2: the queue and the print.
  auto* page2 = new QWidget(cxPageControl1);
  page2->setObjectName("cxTabSheet2");
  // The model reads LabelQueueList through the same connection source as conn().
  barcodeTable = new ui::PageModel<LabelCol>(LabelColumns(), this);
  barcodeTable->setObjectName("barcodeTable");
  barcodeTable->setConnectionSource(connection_);
  barcodeTable->setSource(LabelQueueList());
  DBGridEh1 = new ui::DataGrid(page2);
  DBGridEh1->setObjectName("DBGridEh1");
  DBGridEh1->setModel(barcodeTable);
  DBGridEh1->setFooterVisible(false);
  ui::ShowColumns(*DBGridEh1, LabelColumns());
  cxButton4 = Button("cxButton4", QStringLiteral("删除选中"), page2);
  cxButton5 = Button("cxButton5", QStringLiteral("清空表格"), page2);
  barEdit = Line("barEdit", page2);
  barEdit->setMaxLength(40);
  Edit4 = new ui::MoneyEdit(page2);
  Edit4->setObjectName("Edit4");
  Edit3 = Line("Edit3", page2);
  Edit3->setMaxLength(50);
  iEdit = Line("iEdit", page2, QStringLiteral("1"));
  iEdit->setMaxLength(5);
  AcceptNumberKeysOnly(iEdit);
  cxButton6 = Button("cxButton6", QStringLiteral("增加待打印条码"), page2);
  printerCbx = new QComboBox(page2);
  printerCbx->setObjectName("printerCbx");
  printerCbx->addItems(printer_.installedNames());
  // With index −1 the placeholder shows and currentText is empty, so PrintLabels takes the default
  // printer.
  printerCbx->setCurrentIndex(-1);
  printerCbx->setPlaceholderText(QStringLiteral("默认打印机"));
  printerCbx->setMinimumWidth(180);
  cxButton3 = Button("cxButton3", QStringLiteral("打印"), page2);
  auto* entry = new QGroupBox(QStringLiteral("手工添加"), page2);
  auto* eg = new QGridLayout(entry);
  eg->addWidget(new QLabel(QStringLiteral("条码："), entry), 0, 0);
  eg->addWidget(barEdit, 0, 1);
  eg->addWidget(new QLabel(QStringLiteral("价格："), entry), 0, 2);
  eg->addWidget(Edit4, 0, 3);
  eg->addWidget(new QLabel(QStringLiteral("名称："), entry), 1, 0);
  eg->addWidget(Edit3, 1, 1);
  eg->addWidget(new QLabel(QStringLiteral("增加条数："), entry), 1, 2);
  eg->addWidget(iEdit, 1, 3);
  eg->addWidget(cxButton6, 0, 4, 2, 1);
  auto* tools = new QHBoxLayout;
  tools->addWidget(cxButton4);
  tools->addWidget(cxButton5);
  tools->addStretch();
  tools->addWidget(new QLabel(QStringLiteral("选择打印机："), page2));
  tools->addWidget(printerCbx);
  tools->addWidget(cxButton3);
  auto* p2 = new QVBoxLayout(page2);
  p2->addWidget(DBGridEh1, 1);
  p2->addWidget(entry);
  p2->addLayout(tools);
  cxPageControl1->addWidget(page2);
  cxPageControl1->setCurrentIndex(0);

  auto* v = new QVBoxLayout(this);
  v->addWidget(cxPageControl1);
  resize(640, 440);

  // Codes are typed in upper case.
  connect(barEdit, &QLineEdit::textEdited, barEdit, [this](const QString& t) {
    // textEdited fires only for user edits, so the setText below does not call this again; the
    // cursor is put back because setText moves it to the end.
    const int pos = barEdit->cursorPosition();
    barEdit->setText(t.toUpper());
    barEdit->setCursorPosition(pos);
  });
  EnterMovesOn(this, {barEdit, Edit4, Edit3, iEdit});
  // Leaving either size box redraws the preview.
  connect(Edit1, &QLineEdit::editingFinished, this, [this] { Edit1Exit(); });
  connect(Edit2, &QLineEdit::editingFinished, this, [this] { Edit2Exit(); });
  ui::ConnectGuarded(cxButton1, &QPushButton::clicked, this, [this] { cxButton1Click(); });
  ui::ConnectGuarded(cxButton4, &QPushButton::clicked, this, [this] { cxButton4Click(); });
  ui::ConnectGuarded(cxButton5, &QPushButton::clicked, this, [this] { cxButton5Click(); });
  ui::ConnectGuarded(cxButton6, &QPushButton::clicked, this, [this] { cxButton6Click(); });
  ui::ConnectGuarded(cxButton3, &QPushButton::clicked, this, [this] { cxButton3Click(); });
  // The preview is drawn once for the preset 40 × 30.
  Edit1Exit();
  Edit2Exit();
}

TFrmBarcodePrt::~TFrmBarcodePrt() = default;

db::Connection& TFrmBarcodePrt::conn() {
  // Asked each time, so a connection that changes while the window is open is picked up; none
  // throws a user error with code 0.
  db::Connection* c = connection_ ? connection_() : nullptr;
  if (!c) throw UserErrorOf<db::DbError>(0, "数据库未连接");
  return *c;
}

bool TFrmBarcodePrt::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // Only Edit1 and Edit2 send events here; the key is consumed.
      focusNextChild();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TFrmBarcodePrt::drawPreview() {
  // Worked: 40 and 30 give 120 × 90; RenderLabel draws 40 × 30 mm at 203 dpi, 320 × 240 dots,
  // which is scaled smoothly down to 120 × 90.
  const int w = PreviewSide(Edit1->text());
  const int h = PreviewSide(Edit2->text());
  preview->setFixedSize(w, h);
  // A box without a whole number gives a zero side and an empty preview.
  if (w <= 0 || h <= 0) {
    preview->setPixmap(QPixmap());
    return;
  }
  // Drawn as a label printer of 203 dpi would print it, then made small.
  const QImage label = RenderLabel(LabelRow{0, QStringLiteral("123456"), QStringLiteral("测试商品1"), 15},
                                   QSizeF(w / 3.0, h / 3.0), 203);
  preview->setPixmap(QPixmap::fromImage(label.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

void TFrmBarcodePrt::Edit1Exit() { drawPreview(); }
void TFrmBarcodePrt::Edit2Exit() { drawPreview(); }

void TFrmBarcodePrt::cxButton1Click() {
  // The queue is reloaded each time its page is reached.
  cxPageControl1->setCurrentIndex(1);
  cxTabSheet2Show();
}

void TFrmBarcodePrt::cxTabSheet2Show() {
  barcodeTable->clear();
  barcodeTable->refresh();
}

void TFrmBarcodePrt::cxButton4Click() {
  // Needs an open table with rows and a current row.
  if (!barcodeTable->isOpen() || barcodeTable->rowCount() == 0) return;
  const int row = DBGridEh1->currentRow();
  if (row < 0) return;
  // DeleteLabel false means the row was gone; the table is refreshed either way.
  if (!DeleteLabel(conn(), barcodeTable->rowid(row))) ui::ShowWarningBox(QString::fromUtf8(kRowGoneText));
  barcodeTable->refresh();
  // The selection keeps its index, or moves to the new last row when the last one was deleted.
  if (barcodeTable->rowCount() > 0) DBGridEh1->selectRowAt(std::min(row, barcodeTable->rowCount() - 1));
}

void TFrmBarcodePrt::cxButton5Click() {
  // Acts only when the shown table has rows.
  if (!barcodeTable->isOpen() || barcodeTable->rowCount() == 0) return;
  ClearLabels(conn());
  barcodeTable->refresh();
}

void TFrmBarcodePrt::cxButton6Click() {
  // The four boxes go as raw text; AddManualLabels judges them and returns the refusal in
  // r.message.
  const ManualLabelResult r =
      AddManualLabels(conn(), barEdit->text(), Edit3->text(), Edit4->text(), iEdit->text());
  if (!r.ok) {
    ui::ShowWarningBox(r.message);
    // Focus goes to the count box after any refusal.
    iEdit->setFocus();
    iEdit->selectAll();
    return;
  }
  // Nothing queued leaves the boxes as typed.
  if (r.queued == 0) return;
  barcodeTable->refresh();
  for (QLineEdit* e : {barEdit, Edit4, Edit3}) e->clear();
  iEdit->setText(QStringLiteral("1"));
  barEdit->setFocus();
}

void TFrmBarcodePrt::cxButton3Click() {
  // The print takes the queue as stored, not the grid's rows.
  const std::vector<LabelRow> rows = ReadLabelQueue(conn());
  const QSizeF size = LabelSizeFromBoxes(Edit1->text(), Edit2->text());
  const LabelPrintResult r = PrintLabels(printer_, printerCbx->currentText(), size, rows);
  // An empty queue comes back ok from PrintLabels, so the empty-queue message is reached past this
  // check.
  if (!r.ok) {
    ui::ShowErrorBox(r.message);
    return;
  }
  if (rows.empty()) {
    ui::ShowInfoBox(QStringLiteral("没有待打印的标签"));
    return;
  }
  // Only the rows that went to the printer leave the queue.
  RemovePrintedLabels(conn(), r.printed);
  barcodeTable->refresh();
  // The count is of the rows the print reported, which the queue just lost.
  ui::ShowInfoBox(LabelsPrintedText(r.printed.size()));
}

QDialog* CreateBarcodePrtDialog(PageContext& ctx, QWidget*) {
  // The window owns the system's print target for as long as it is open.
  auto* printer = new platform::CupsReceiptPrinter;
  auto* d = new TFrmBarcodePrt(ctx.dm.connectionSource(), *printer, ctx.main.dialogParent());
  // The dialog only refers to the printer, which is deleted when the dialog is destroyed.
  QObject::connect(d, &QObject::destroyed, [printer] { delete printer; });
  return d;
}

}  // namespace shop::bo
