/*
 * Builds the class form (name, default points rate, goods-or-service type) and saves it through
 * SaveClass. The dialog only gathers the text; the rules and the write belong to SaveClass, whose
 * SaveResult decides between a refusal and a success message. A thrown error is logged and shown,
 * leaving the form as typed. After a successful save the counter rises and onSaved_ runs; an edit
 * then closes the dialog, while an add clears the boxes for the next class.
 */
#include "backoffice/goods/class_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "backoffice/goods/goods_fields.h"
#include "backoffice/shared/page_widgets.h"
#include "common/core/db/db_errors.h"
#include "common/core/logging.h"
#include "common/services/goods/goods_catalog.h"
#include "common/ui/guard.h"
#include "common/ui/prompter.h"

namespace shop::bo {

TclassFrm::TclassFrm(db::Connection& conn, const ClassFormInput& in, std::function<void()> saved,
                     QWidget* parent)
    : QDialog(parent), conn_(conn), in_(in), onSaved_(std::move(saved)) {
  setObjectName("TclassFrm");
  setWindowTitle(in.caption);
  nameEdit = new QLineEdit(in.name, this);
  nameEdit->setObjectName("nameEdit");
  nameEdit->setMaxLength(30);
  rateEdit = new QLineEdit(in.rate, this);
  rateEdit->setObjectName("rateEdit");
  rateEdit->setToolTip(QStringLiteral("每消费多少元积一分，留空或填写0则本类别不积分"));
  AcceptNumberKeysOnly(rateEdit);
  typeCbx = new QComboBox(this);
  typeCbx->setObjectName("typeCbx");
  typeCbx->addItems({QStringLiteral("该类别属于商品分类"), QStringLiteral("该类别属于服务分类")});
  // Any cType other than 1 shows as a goods class; the combo index is what gets saved, so 0 means
  // goods and 1 means service.
  typeCbx->setCurrentIndex(in.cType == 1 ? 1 : 0);
  cxButton1 = new QPushButton(QStringLiteral("保存"), this);
  cxButton1->setObjectName("cxButton1");
  cxButton1->setAutoDefault(false);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("类别名称："), nameEdit);
  form->addRow(QStringLiteral("默认积分比例："), rateEdit);
  form->addRow(QString(), typeCbx);
  auto* v = new QVBoxLayout(this);
  v->addLayout(form);
  v->addWidget(cxButton1, 0, Qt::AlignRight);
  setMinimumWidth(320);
  EnterMovesOn(this, {nameEdit, rateEdit, typeCbx});
  ui::ConnectGuarded(cxButton1, &QPushButton::clicked, this, [this] { cxButton1Click(); });
}

void TclassFrm::cxButton1Click() {
  // A blank or whitespace-only name returns silently, with no message.
  if (nameEdit->text().trimmed().isEmpty()) return;
  SaveResult r;
  try {
    r = SaveClass(
        conn_, {in_.isEdit ? in_.class_id : 0, nameEdit->text(), rateEdit->text(), typeCbx->currentIndex()});
  } catch (const std::exception& e) {
    qCWarning(lcBackoffice) << "class save failed:" << e.what();
    ui::ShowInfoBox(QString::fromStdString(db::SaveErrorMessage(e, "类别编辑错误")));
    return;
  }
  if (!r.ok) {
    // A refusal leaves the dialog open with the typed text intact.
    ShowRefusal(this, r.message, r.field, true);
    return;
  }
  ++saved_;
  ui::ShowInfoBox(r.message);
  // Only the name and rate are cleared; the type combo keeps its choice for the next add.
  nameEdit->clear();
  rateEdit->clear();
  if (onSaved_) onSaved_();
  if (in_.isEdit)
    accept();
  else
    nameEdit->setFocus();
}

}  // namespace shop::bo
