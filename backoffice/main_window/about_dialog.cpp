/*
 * Builds the fixed-width modal "关于软件" box: a bold title, a wrapped description of the program, the
 * version line, a read-only field holding the shop id and an OK button that accepts the dialog.
 * The caller supplies both texts, so nothing here reads settings or the database.
 */
#include "backoffice/main_window/about_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace shop::bo {

TaboutForm::TaboutForm(const QString& versionText, const QString& shopId, QWidget* parent) : QDialog(parent) {
  setObjectName("TaboutForm");
  setWindowTitle(QStringLiteral("关于软件"));
  // Only a close button in the title bar, and a fixed-size hint so the frame offers no resizing;
  // the width is fixed below, and the height follows the layout.
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
  setModal(true);
  setFixedWidth(460);

  auto* title = new QLabel(QStringLiteral("店铺会员管理系统"), this);
  title->setObjectName("titleLbl");
  title->setStyleSheet("font-size: 20px; font-weight: bold; color: #165ca8;");
  auto* about = new QLabel(
      QStringLiteral("本系统适用于美容、餐饮、服装、会所、音像、汽车服务、健身等行业。集成条码标签打印功能，"
                     "支持条码扫描枪，POS小票打印机，钱箱，顾客显示屏。安装在普通电脑上即可构建一套灵活、"
                     "低成本的会员管理系统。"),
      this);
  about->setObjectName("aboutLbl");
  about->setWordWrap(true);
  auto* version = new QLabel(QStringLiteral("版本：") + versionText, this);
  version->setObjectName("versionLbl");
  auto* idEdit = new QLineEdit(shopId, this);
  idEdit->setObjectName("shopidEdit");
  // Read-only, so the id can be selected and copied but not changed.
  idEdit->setReadOnly(true);
  auto* idRow = new QHBoxLayout;
  idRow->addWidget(new QLabel(QStringLiteral("店铺ID："), this));
  idRow->addWidget(idEdit, 1);
  auto* ok = new QPushButton(QStringLiteral("确定"), this);
  ok->setObjectName("okBtn");
  // As the default button it also takes Enter, so the box closes from the keyboard.
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(24, 20, 24, 16);
  v->setSpacing(12);
  v->addWidget(title);
  v->addWidget(about);
  v->addWidget(version);
  v->addLayout(idRow);
  v->addWidget(ok, 0, Qt::AlignRight);
}

}  // namespace shop::bo
