/*
 * Builds the salesperson dialog: an editable combo listing every salesperson's name, a caption
 * that shows the name found, and an OK button. Enter in the combo, or choosing a list entry, calls
 * lookUp, which stores the match (or none) in found_. The event filter keeps losing focus from
 * counting as a choice. RunSalesDialog returns found_ however the dialog closed.
 */
#include "cashier/sale/salesperson_dialog.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "cashier/sale/entry_keys.h"
#include "common/ui/guard.h"
#include "common/ui/prompter.h"

namespace shop::till {
namespace {
const QString kNameCaption = QStringLiteral("销售人员姓名：");
}

TsalesForm::TsalesForm(db::Connection& conn, QWidget* parent) : QDialog(parent), conn_(conn) {
  setObjectName("TsalesForm");
  setWindowTitle(QStringLiteral("销售人员"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
  setModal(true);

  nameCbx = new QComboBox(this);
  nameCbx->setObjectName("nameCbx");
  nameCbx->setEditable(true);
  // Enter does not add the typed text to the list.
  nameCbx->setInsertPolicy(QComboBox::NoInsert);
  nameCbx->setCompleter(nullptr);  // a typed code must stay as typed
  // The combo has the focus and hands keys to its edit itself, past any filter there.
  nameCbx->installEventFilter(this);
  Label2 = new QLabel(kNameCaption, this);
  Label2->setObjectName("Label2");
  Okbtn = new QPushButton(QStringLiteral("确认"), this);
  Okbtn->setObjectName("Okbtn");
  Okbtn->setAutoDefault(true);

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("销售人员代码/姓名："), this), 0, 0);
  grid->addWidget(nameCbx, 0, 1);
  grid->addWidget(Label2, 1, 0, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Okbtn);
  auto* outer = new QVBoxLayout(this);
  outer->addLayout(grid);
  outer->addLayout(buttons);
  setMinimumSize(316, 134);

  // The list is filled in table order, then nothing is selected and the edit is emptied, so the
  // box opens blank.
  for (const std::string& name : SalesNames(conn_)) nameCbx->addItem(QString::fromStdString(name));
  nameCbx->setCurrentIndex(-1);
  nameCbx->clearEditText();

  ui::ConnectGuarded(nameCbx, &QComboBox::activated, this, [this] { lookUp(); });
  ui::ConnectGuarded(Okbtn, &QPushButton::clicked, this, [this] { OkbtnClick(); });
  nameCbx->setFocus();
}

bool TsalesForm::eventFilter(QObject* o, QEvent* e) {
  if (o == nameCbx && e->type() == QEvent::KeyPress &&
      ClassifyEntryKey(static_cast<QKeyEvent*>(e), true) == EntryKey::Enter) {
    // Returning true stops the key from reaching the combo and the dialog. Enter therefore only
    // looks up; it does not also close the dialog through the default OK button.
    ui::Guarded([this] { lookUp(); });
    return true;
  }
  if (o == nameCbx && e->type() == QEvent::FocusOut) {
    // Leaving the box with a text that matches a list entry makes the combo
    // report that entry as chosen; only Enter and a real choice look up.
    const QSignalBlocker quiet(nameCbx);
    // The focus-out still reaches the combo directly, so its own handling runs, but with signals
    // blocked no activated signal fires. Returning true stops a second delivery.
    static_cast<QObject*>(nameCbx)->event(e);
    return true;
  }
  return QDialog::eventFilter(o, e);
}

void TsalesForm::lookUp() {
  const QString text = nameCbx->currentText().trimmed();
  // Empty text leaves the earlier match in place.
  if (text.isEmpty()) return;
  found_ = FindSalesPerson(conn_, text.toStdString());
  // A miss also replaces an earlier match with none, so the dialog's answer becomes "no
  // salesperson".
  if (!found_) {
    ui::ShowInfoBox(QString::fromUtf8(kNoSuchSalesPerson));
    nameCbx->setCurrentIndex(-1);
    nameCbx->clearEditText();
    Label2->setText(kNameCaption);
    nameCbx->setFocus();
    return;
  }
  Label2->setText(kNameCaption + QString::fromStdString(found_->sales_name));
  // Focus moves to OK, so the next Enter confirms the match.
  Okbtn->setFocus();
}

void TsalesForm::OkbtnClick() { accept(); }

std::optional<SalesPerson> RunSalesDialog(QWidget* parent, db::Connection& conn) {
  TsalesForm form(conn, parent);
  form.adjustSize();
  CentreOn(&form, parent);
  // The exec result is ignored: found_ is the answer whether OK or Escape closed the dialog.
  form.exec();
  return form.result();
}

}  // namespace shop::till
