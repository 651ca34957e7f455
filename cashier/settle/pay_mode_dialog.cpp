/*
 * Builds the modal dialog in which the cashier picks the other payment means. PayModeEntries turns
 * the service switches into an ordered list of mode names, ModeIcon draws a 48-pixel icon for each
 * name, and TFrmPayMode shows them in one non-wrapping row of icons. Keys go through eventFilter
 * on the list and on the confirm button, so a first Enter moves to "确定" and a second one confirms.
 * confirmBtnClick fills answer_ before accept(). RunPayModeDialog sizes, centres and runs the
 * dialog, then returns that answer; a cancel leaves it at its defaults (not confirmed, empty
 * mode).
 */
#include "cashier/settle/pay_mode_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "cashier/sale/entry_keys.h"
#include "cashier/settle/order_save.h"
#include "common/ui/guard.h"

namespace shop::till {
namespace {

// 48 x 48: a card for the bank, a disc in the brand's colour for the others.
QIcon ModeIcon(const std::string& mode) {
  QPixmap pm(48, 48);
  // The pixmap starts transparent, so only the drawn shape shows in the list.
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // These defaults stay for every mode not matched below, which among the entries are the two
  // Alipay ones.
  QColor colour(0x1a, 0x73, 0xe8);
  QString glyph = QStringLiteral("支");
  // The bank card returns early with its own drawing, so the disc and glyph code below never runs
  // for it.
  if (mode == kModeBankCard) {
    p.setBrush(QColor(0xc6, 0x28, 0x28));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(3, 10, 42, 28), 4, 4);
    p.setBrush(QColor(0xff, 0xd5, 0x4f));
    p.drawRect(QRectF(8, 17, 10, 8));
    return QIcon(pm);
  }
  if (mode == kModeWeChatPay || mode == kModeWeChatTransfer) {
    colour = QColor(0x07, 0xc1, 0x60);
    glyph = QStringLiteral("微");
  }
  p.setBrush(colour);
  p.setPen(Qt::NoPen);
  p.drawEllipse(QRectF(2, 2, 44, 44));
  p.setPen(Qt::white);
  QFont f = p.font();
  f.setPixelSize(22);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRectF(0, 0, 48, 48), Qt::AlignCenter, glyph);
  return QIcon(pm);
}

}  // namespace

// The bank card is pushed unconditionally, so the list is never empty and row 0 always exists.
// Example: with every switch off the result is just the bank card; with wxPay and aliTransfer on
// it is WeChat payment, bank card, Alipay transfer.
std::vector<std::string> PayModeEntries(const ServiceSwitches& s) {
  std::vector<std::string> out;
  if (s.wxPay) out.push_back(kModeWeChatPay);
  if (s.aliPay) out.push_back(kModeAlipay);
  out.push_back(kModeBankCard);
  if (s.wxTransfer) out.push_back(kModeWeChatTransfer);
  if (s.aliTransfer) out.push_back(kModeAlipayTransfer);
  return out;
}

TFrmPayMode::TFrmPayMode(const ServiceSwitches& services, QWidget* parent) : QDialog(parent) {
  setObjectName("TFrmPayMode");
  setWindowTitle(QStringLiteral("支付方式选择"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
  setModal(true);

  auto* note = new QLabel(QStringLiteral("请选择支付方式(转账指自己打印固定二维码让客户扫描的方式)"), this);
  ListView1 = new QListWidget(this);
  ListView1->setObjectName("ListView1");
  // Icon mode, left to right, without wrapping and with static movement keeps all entries in one
  // row that cannot be dragged about.
  ListView1->setViewMode(QListView::IconMode);
  ListView1->setIconSize(QSize(48, 48));
  ListView1->setFlow(QListView::LeftToRight);
  ListView1->setWrapping(false);
  ListView1->setMovement(QListView::Static);
  ListView1->setGridSize(QSize(96, 84));
  ListView1->setMinimumHeight(100);
  for (const auto& mode : PayModeEntries(services))
    ListView1->addItem(new QListWidgetItem(ModeIcon(mode), QString::fromStdString(mode)));
  // Row 0 starts current and selected, so Enter without touching the arrows confirms the first
  // entry.
  ListView1->setCurrentRow(0);
  ListView1->installEventFilter(this);

  confirmBtn = new QPushButton(QStringLiteral("确定"), this);
  confirmBtn->setObjectName("confirmBtn");
  // With autoDefault off, Enter is not taken by a default button; the event filter alone decides
  // what Enter does.
  confirmBtn->setAutoDefault(false);
  cancelBtn = new QPushButton(QStringLiteral("取消"), this);
  cancelBtn->setObjectName("cancelBtn");
  cancelBtn->setAutoDefault(false);
  // Only the list and the confirm button are filtered; the cancel button keeps its standard key
  // handling.
  confirmBtn->installEventFilter(this);

  auto* status = new QStatusBar(this);
  status->setSizeGripEnabled(false);
  for (const char* t : {"按ESC退出", "按箭头键 ← → 选择条目", "按回车键确定选择"})
    status->addWidget(new QLabel(QString::fromUtf8(t), status), 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(confirmBtn);
  buttons->addWidget(cancelBtn);
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(note);
  outer->addWidget(ListView1, 1);
  outer->addLayout(buttons);
  outer->addWidget(status);

  ui::ConnectGuarded(confirmBtn, &QPushButton::clicked, this, [this] { confirmBtnClick(); });
  ui::ConnectGuarded(cancelBtn, &QPushButton::clicked, this, [this] { reject(); });
  ListView1->setFocus();
}

bool TFrmPayMode::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    // The main Enter key and the keypad Enter count alike.
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (enter && o == ListView1) {
      // First Enter goes to "确定", shown pressed; the next one confirms.
      confirmBtn->setFocus();
      confirmBtn->setDown(true);
      return true;
    }
    if (enter && o == confirmBtn) {
      ui::Guarded([this] { confirmBtnClick(); });
      return true;
    }
  }
  // Every other key, arrows and Escape among them, gets the standard handling, so Escape rejects
  // the dialog.
  return QDialog::eventFilter(o, e);
}

void TFrmPayMode::confirmBtnClick() {
  // confirmed is set even when no item is selected; mode then stays empty, and the settle treats
  // that as no choice.
  answer_.confirmed = true;
  if (QListWidgetItem* item = ListView1->currentItem(); item && item->isSelected())
    answer_.mode = item->text().toStdString();
  accept();
}

PayModeAnswer RunPayModeDialog(QWidget* parent, const ServiceSwitches& services) {
  TFrmPayMode form(services, parent);
  form.adjustSize();
  CentreOn(&form, parent);
  // The result of exec is not used; answer_ alone carries the outcome.
  form.exec();
  return form.answer();
}

}  // namespace shop::till
