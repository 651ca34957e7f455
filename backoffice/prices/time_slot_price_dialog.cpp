/*
 * Edits one time-slot price of a goods item in a modal dialog. TFrmAddPrice starts from an
 * AddPriceSlot and lets the user find the goods by barcode, enter the two prices and the start and
 * end hours, then hands everything to SaveTimeSlot. A barcode lookup with one match fills the
 * goods id and name at once. With several matches it fills and shows pickGrid, and Enter or a
 * double click there takes a row. slot_ carries the goods id from lookup to save, and after a
 * successful save it holds what was written, for the caller to read through slot().
 */
#include "backoffice/prices/time_slot_price_dialog.h"

#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "backoffice/shared/page_widgets.h"
#include "backoffice/shared/tdm.h"
#include "common/services/prices/prices.h"
#include "common/ui/guard.h"
#include "common/ui/prompter.h"

namespace shop::bo {

namespace {

// Digits and one point: the price boxes.
QValidator* PriceValidator(QObject* parent) {
  // Both parts are optional, so an empty box, "12", "12." and ".5" all pass, while a sign, a
  // second point or a letter is refused; no range is checked here.
  return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), parent);
}

}  // namespace

HourBox::HourBox(QWidget* parent) : QSpinBox(parent) {
  // With wrapping on, stepping up from 23 gives 0 and stepping down from 0 gives 23.
  setRange(0, 23);
  setWrapping(true);
  setAlignment(Qt::AlignRight);
}

QString HourBox::textFromValue(int value) const {
  // Pads to two digits, so 7 shows as "07" and 23 stays "23".
  return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

TFrmAddPrice::TFrmAddPrice(TDM& dm, const AddPriceSlot& slot, QWidget* parent)
    : QDialog(parent), dm_(dm), slot_(slot) {
  setObjectName("TFrmAddPrice");
  // A non-empty PriceID means an existing slot is being changed; it decides the title here and the
  // first focus below.
  const bool changing = !slot_.PriceID.isEmpty();
  setWindowTitle(changing ? QStringLiteral("修改价格") : QStringLiteral("新增时段价格"));
  barcodeEdit = new QLineEdit(slot_.barcode, this);
  barcodeEdit->setObjectName("barcodeEdit");
  nameEdit = new QLineEdit(slot_.name, this);
  nameEdit->setObjectName("nameEdit");
  // The name only ever comes from a lookup or a pick, and with NoFocus the box is never tabbed
  // into.
  nameEdit->setReadOnly(true);
  nameEdit->setFocusPolicy(Qt::NoFocus);
  priceEdit = new QLineEdit(slot_.price, this);
  priceEdit->setObjectName("priceEdit");
  priceEdit->setValidator(PriceValidator(priceEdit));
  price2Edit = new QLineEdit(slot_.price2, this);
  price2Edit->setObjectName("price2Edit");
  price2Edit->setValidator(PriceValidator(price2Edit));
  startHourBox = new HourBox(this);
  startHourBox->setObjectName("startHourBox");
  startHourBox->setValue(slot_.startHour);
  endHourBox = new HourBox(this);
  endHourBox->setObjectName("endHourBox");
  endHourBox->setValue(slot_.endHour);
  saveBtn = MakeButton("saveBtn", QStringLiteral("保存"), this);
  // Without this the focused button could become the dialog's default, and Enter pressed in a box
  // would click 保存.
  saveBtn->setAutoDefault(false);

  // Column 0 holds the barcode and keeps the goods id under Qt::UserRole; column 1 holds the name.
  pickModel_ = new QStandardItemModel(0, 2, this);
  pickModel_->setHorizontalHeaderLabels({QStringLiteral("条码"), QStringLiteral("名称")});
  pickGrid = new QTableView(this);
  pickGrid->setObjectName("pickGrid");
  pickGrid->setModel(pickModel_);
  pickGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  pickGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  pickGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  pickGrid->horizontalHeader()->setStretchLastSection(true);
  pickGrid->verticalHeader()->hide();
  // Stays hidden until a barcode matches more than one item.
  pickGrid->hide();

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("条 形  码："), barcodeEdit);
  form->addRow(QString(), pickGrid);
  form->addRow(QStringLiteral("商品名称："), nameEdit);
  form->addRow(QStringLiteral("单      价："), priceEdit);
  form->addRow(QStringLiteral("会 员  价："), price2Edit);
  form->addRow(QStringLiteral("整点开始："), startHourBox);
  form->addRow(QStringLiteral("整点结束："), endHourBox);
  auto* v = new QVBoxLayout(this);
  v->addLayout(form);
  v->addWidget(saveBtn, 0, Qt::AlignRight);
  resize(380, 300);

  // Enter in these two widgets is handled by eventFilter, which is why barcodeEdit is not in the
  // EnterMovesOn list.
  barcodeEdit->installEventFilter(this);
  pickGrid->installEventFilter(this);
  EnterMovesOn(this, {priceEdit, price2Edit, startHourBox, endHourBox});
  // A barcode typed anew belongs to no item until it is looked up.
  connect(barcodeEdit, &QLineEdit::textEdited, this, [this] {
    // textEdited fires only on the user's typing, not on setText, so the barcode that takePick
    // writes keeps the id it has just set.
    slot_.GdsID.clear();
    nameEdit->clear();
  });
  connect(pickGrid, &QTableView::doubleClicked, this,
          [this](const QModelIndex& index) { ui::Guarded([&] { takePick(index.row()); }); });
  ui::ConnectGuarded(saveBtn, &QPushButton::clicked, this, [this] { saveBtnClick(); });
  // A changed slot already has its goods, so the cursor starts at the price.
  if (changing)
    priceEdit->setFocus();
  else
    barcodeEdit->setFocus();
}

bool TFrmAddPrice::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Return and the keypad Enter are treated alike.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      ui::Guarded([&] {
        if (watched == barcodeEdit)
          barcodeEntered();
        else
          takePick(pickGrid->currentIndex().row());
      });
      // The key is consumed, so it reaches neither the widget nor the dialog.
      return true;
    }
  }
  // Any focus move away from the list hides and empties it, including takePick's own move to the
  // price box.
  if (event->type() == QEvent::FocusOut && watched == pickGrid && pickGrid->isVisible()) hidePick();
  return QDialog::eventFilter(watched, event);
}

void TFrmAddPrice::barcodeEntered() {
  // A blank or whitespace-only barcode is ignored, but the untrimmed text is what gets looked up.
  if (barcodeEdit->text().trimmed().isEmpty()) return;
  const std::vector<FoundGoods> found = GoodsWithBarcode(dm_.conn(), barcodeEdit->text());
  if (found.empty()) {
    ui::ShowInfoBox(QStringLiteral("未找到此商品,请重新输入!"));
    // Selecting the text lets the next keystrokes replace it.
    barcodeEdit->selectAll();
    return;
  }
  if (found.size() == 1) {
    slot_.GdsID = QString::number(found.front().goodsId);
    nameEdit->setText(found.front().name);
    priceEdit->setFocus();
    return;
  }
  // Rows from an earlier lookup are dropped before the new ones go in.
  pickModel_->removeRows(0, pickModel_->rowCount());
  for (const FoundGoods& g : found) {
    auto* code = new QStandardItem(g.barcode);
    code->setData(QVariant::fromValue<qlonglong>(g.goodsId), Qt::UserRole);
    pickModel_->appendRow({code, new QStandardItem(g.name)});
  }
  // The grid is shown before it takes focus, because a hidden widget cannot hold focus; row 0 is
  // preselected so a plain Enter takes it.
  pickGrid->show();
  pickGrid->selectRow(0);
  pickGrid->setFocus();
}

void TFrmAddPrice::takePick(int row) {
  // currentIndex() of a grid with no current row gives -1, which stops here.
  if (row < 0 || row >= pickModel_->rowCount()) return;
  // All three values are read before focus moves, because the focus change hides the list and
  // removes its rows.
  slot_.GdsID = QString::number(pickModel_->item(row, 0)->data(Qt::UserRole).toLongLong());
  barcodeEdit->setText(pickModel_->item(row, 0)->text());
  nameEdit->setText(pickModel_->item(row, 1)->text());
  priceEdit->setFocus();  // leaving the list hides it
}

void TFrmAddPrice::hidePick() {
  pickGrid->hide();
  pickModel_->removeRows(0, pickModel_->rowCount());
}

void TFrmAddPrice::saveBtnClick() {
  TimeSlotInput in;
  bool ok = false;
  // toLongLong fails on empty text, so a new slot leaves priceId at TimeSlotInput's default, and
  // so does goodsId when no item was looked up; for example PriceID "" gives ok false, while "57"
  // gives 57.
  if (const qlonglong id = slot_.PriceID.toLongLong(&ok); ok) in.priceId = id;
  if (const qlonglong id = slot_.GdsID.toLongLong(&ok); ok) in.goodsId = id;
  in.price = priceEdit->text();
  in.price2 = price2Edit->text();
  in.startHour = startHourBox->value();
  in.endHour = endHourBox->value();
  // The checks, the overlap rule and the write all happen in SaveTimeSlot; r.box names the box
  // that the message is about.
  const SlotSaveResult r = SaveTimeSlot(dm_.conn(), in);
  if (!r.ok) {
    if (r.warning)
      ui::ShowWarningBox(r.message);
    else
      ui::ShowInfoBox(r.message);
    // Focus goes to the box at fault; the hour box has no text to select.
    switch (r.box) {
      case SlotBox::Goods:
        barcodeEdit->selectAll();
        barcodeEdit->setFocus();
        break;
      case SlotBox::Price:
        priceEdit->selectAll();
        priceEdit->setFocus();
        break;
      case SlotBox::Price2:
        price2Edit->selectAll();
        price2Edit->setFocus();
        break;
      case SlotBox::StartHour:
        startHourBox->setFocus();
        break;
      case SlotBox::None:
        break;
    }
    // The dialog stays open so the user can correct the entry and save again.
    return;
  }
  // slot_ now mirrors what was saved, including the id of a fresh slot, for the caller to read
  // through slot() once the dialog is accepted.
  slot_.PriceID = QString::number(r.priceId);
  slot_.price = in.price;
  slot_.price2 = in.price2;
  slot_.startHour = in.startHour;
  slot_.endHour = in.endHour;
  ui::ShowInfoBox(r.message);
  accept();
}

}  // namespace shop::bo
