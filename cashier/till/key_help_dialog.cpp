/*
 * Builds the till's key help dialog: a two-column table of functions and their keys, with this
 * till's configured shortcut names, and a note on the Enter-driven flow, sized so both show in
 * full. While it is up, the dialog collects the printable keys a scanner types instead of acting
 * on them. Enter, Escape and the close button all end it through accept(). Only accept() copies
 * the collected text to scanned(), so the caller reads scanned() after exec() returns and finds
 * either a whole scan or nothing.
 */
#include "cashier/till/key_help_dialog.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "cashier/shared/terminal_settings.h"
#include "common/ui/scanner_run.h"

namespace shop::till {

// Picks one of two middle sentences for the note. The salesperson step is described only when
// salesBoxOn is true and onlyHotkey is false; in every other case, Enter in the empty code box is
// described as going straight to cash.
QString EnterFlowNote(bool salesBoxOn, bool onlyHotkey) {
  const QString toPayment =
      salesBoxOn && !onlyHotkey
          ? QStringLiteral("条码框为空时按回车先到“销售导购”，输入导购代码或直接按回车再转到现金收款，")
          : QStringLiteral("条码框为空时按回车转到现金收款，");
  return QStringLiteral("扫描或输入商品条码后按回车加入商品；") + toPayment +
         QStringLiteral(
             "输入现金后按回车核对金额，再按回车结算打印。按 Home 键输入会员卡，"
             "框中已有卡号时按退格键整个清除。");
}

ThelpForm::ThelpForm(const TerminalSettings& keys, bool salesBoxOn, QWidget* parent) : QDialog(parent) {
  setObjectName("ThelpForm");
  // It only tells: a scanner's run closes it and goes on the sale.
  ui::SetClosedByScan(this, QString());
  setWindowTitle(QStringLiteral("帮助"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);

  // The three configurable functions show the configured key name followed by their fixed
  // alternative (F7, F6, F8). All the other rows use fixed keys.
  const QList<QPair<QString, QString>> table = {
      {QStringLiteral("打开帮助"), QStringLiteral("F1")},
      {QStringLiteral("更改数量"), keys.shuliang + QStringLiteral(" 或F7")},
      {QStringLiteral("整单折扣"), keys.dazhe + QStringLiteral(" 或F6")},
      {QStringLiteral("会员积分"), keys.jifen + QStringLiteral(" 或F8")},
      {QStringLiteral("单品打折"), QStringLiteral("/")},
      {QStringLiteral("销售挂单"), QStringLiteral("F11")},
      {QStringLiteral("销售取单"), QStringLiteral("F12")},
      {QStringLiteral("弹开钱箱"), QStringLiteral("Insert")},
      {QStringLiteral("删除商品"), QStringLiteral("Delete")},
      {QStringLiteral("打印小票"), QStringLiteral("PageDown")},
      {QStringLiteral("当天简报"), QStringLiteral("F2")},
      {QStringLiteral("商品查询"), QStringLiteral("F3")},
      {QStringLiteral("日统计表"), QStringLiteral("F4")},
      {QStringLiteral("销售提成"), QStringLiteral("F5")},
      {QStringLiteral("窗口隐藏"), QStringLiteral("F9")},
  };

  // The row count comes from the table above, so adding a pair there adds a row here. fitToText
  // sizes the grid by rowCount().
  keyGrid = new QTableWidget(static_cast<int>(table.size()), 2, this);
  keyGrid->setObjectName("keyGrid");
  keyGrid->setHorizontalHeaderLabels({QStringLiteral("功能"), QStringLiteral("快捷键")});
  keyGrid->verticalHeader()->hide();
  keyGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  keyGrid->setSelectionMode(QAbstractItemView::NoSelection);
  // The grid never takes the focus and cannot be selected or edited, so typed keys reach
  // keyPressEvent below rather than the grid.
  keyGrid->setFocusPolicy(Qt::NoFocus);
  keyGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  keyGrid->horizontalHeader()->setSectionsClickable(false);
  for (int i = 0; i < table.size(); ++i) {
    auto* f = new QTableWidgetItem(table[i].first);
    auto* k = new QTableWidgetItem(table[i].second);
    k->setTextAlignment(Qt::AlignCenter);
    keyGrid->setItem(i, 0, f);
    keyGrid->setItem(i, 1, k);
  }
  // Scroll bars are turned off because fitToText makes the grid tall enough for every row, the
  // last one included.
  keyGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  keyGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  auto* noteTitle = new QLabel(QStringLiteral("收银台操作提示："), this);
  noteTitle->setObjectName("noteTitle");
  noteTitle->setStyleSheet("font-weight: bold; color: #0b4f9c;");
  noteLbl = new QLabel(EnterFlowNote(salesBoxOn, keys.onlyhotkey), this);
  noteLbl->setObjectName("noteLbl");
  noteLbl->setWordWrap(true);

  auto* ok = new QPushButton(QStringLiteral("关闭"), this);
  ok->setObjectName("closeBtn");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  auto* lay = new QVBoxLayout(this);
  lay->addWidget(keyGrid);
  lay->addWidget(noteTitle);
  lay->addWidget(noteLbl);
  lay->addWidget(ok, 0, Qt::AlignRight);
  // The width is fixed before fitToText runs, because the note's height is measured at width() and
  // must use the final 380.
  setFixedWidth(380);
  fitToText(*lay);
}

// Row height is the larger of 24 and the font height plus 8. For example, a font 14 high gives
// max(24, 22) = 24, and a font 20 high gives 28. The grid is then fixed at header height + row ×
// rowCount + both frame edges, so its 15 rows need no scrolling.
void ThelpForm::fitToText(const QVBoxLayout& lay) {
  // Measured in the font and style sheet the window is drawn with.
  ensurePolished();
  // The whole table shows without scrolling, its last row too.
  const int row = std::max(24, QFontMetrics(keyGrid->font()).height() + 8);
  keyGrid->verticalHeader()->setMinimumSectionSize(row);
  keyGrid->verticalHeader()->setDefaultSectionSize(row);
  keyGrid->setFixedHeight(keyGrid->horizontalHeader()->sizeHint().height() + row * keyGrid->rowCount() +
                          2 * keyGrid->frameWidth());
  // The wrapped note takes the height its text needs at the window's width:
  // a layout does not ask a label that, and the window came out too short,
  // the heading over the table's last row.
  const QMargins m = lay.contentsMargins();
  noteLbl->setMinimumHeight(noteLbl->heightForWidth(width() - m.left() - m.right()));
}

QString ThelpForm::note() const { return noteLbl->text(); }

QList<QPair<QString, QString>> ThelpForm::rows() const {
  QList<QPair<QString, QString>> out;
  for (int i = 0; i < keyGrid->rowCount(); ++i)
    out.append({keyGrid->item(i, 0)->text(), keyGrid->item(i, 1)->text()});
  return out;
}

void ThelpForm::keyPressEvent(QKeyEvent* e) {
  // Escape drops anything already typed before closing, so a half-read scan is never handed on.
  // Enter, by contrast, keeps the text as a complete scan.
  if (e->key() == Qt::Key_Escape) {
    typed_.clear();
    accept();
    return;
  }
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    accept();
    return;
  }
  // What a scanner types: printable characters, then Enter.
  const QString text = e->text();
  // Only a single printable, non-space character counts as part of a scan. Such keys are swallowed
  // so they trigger nothing in the dialog. Other keys, such as arrows or modifiers, go to
  // QDialog's own handling.
  if (text.size() == 1 && text.at(0).isPrint() && !text.at(0).isSpace()) {
    typed_ += text;
    return;
  }
  QDialog::keyPressEvent(e);
}

// The close button and both Enter and Escape come through here, so whatever was typed (or nothing,
// after Escape) becomes scanned(). A close through reject(), such as the title-bar close, leaves
// scanned_ empty.
void ThelpForm::accept() {
  scanned_ = typed_;
  QDialog::accept();
}

}  // namespace shop::till
