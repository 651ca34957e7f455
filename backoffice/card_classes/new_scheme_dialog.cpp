/*
 * Puts a new gift scheme together in memory and saves it in one call. GiftListModel holds the gift
 * lines shown in the lower grid. TFrmNewBatch looks up goods when the goods box is left and keeps
 * the find in found_; 增加赠品 turns that find plus a quantity into a line. 保存 collects the name,
 * chosen class, end date, remark and lines through scheme() and hands them to SaveScheme.
 */
#include "backoffice/card_classes/new_scheme_dialog.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <algorithm>

#include "backoffice/shared/page_widgets.h"
#include "backoffice/shared/tdm.h"
#include "common/core/db/connection.h"
#include "common/core/text/numbers.h"
#include "common/ui/datagrid.h"
#include "common/ui/guard.h"
#include "common/ui/leavecheck.h"
#include "common/ui/prompter.h"

namespace shop::bo {

// A linear scan by goods id, which the dialog uses to refuse the same goods twice.
bool GiftListModel::contains(int64_t goodsId) const {
  for (const GiftLine& l : lines_)
    if (l.goodsId == goodsId) return true;
  return false;
}

void GiftListModel::append(GiftLine line) {
  const int row = static_cast<int>(lines_.size());
  // Wrapping the push in beginInsertRows/endInsertRows lets attached views add the row without a
  // reset.
  beginInsertRows({}, row, row);
  lines_.push_back(std::move(line));
  endInsertRows();
}

int GiftListModel::rowCount(const QModelIndex& parent) const {
  // A valid parent means a cell, and cells have no children in this flat table.
  return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}
int GiftListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant GiftListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const GiftLine& l = lines_[static_cast<size_t>(index.row())];
  // Right alignment for Amount is checked before the DisplayRole filter below, which would
  // otherwise return nothing for the alignment role.
  if (role == Qt::TextAlignmentRole && index.column() == Amount)
    return int(Qt::AlignRight | Qt::AlignVCenter);
  if (role != Qt::DisplayRole) return {};
  switch (index.column()) {
    case Name:
      return l.name;
    case Barcode:
      return l.barcode;
    case Amount:
      return QString::number(l.amount);
    default:
      return {};
  }
}

QVariant GiftListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Vertical headers and non-display roles fall back to the base class, which numbers the rows.
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
    return QAbstractTableModel::headerData(section, orientation, role);
  switch (section) {
    case Name:
      return QStringLiteral("赠送商品/服务名称");
    case Barcode:
      return QStringLiteral("条码");
    case Amount:
      return QStringLiteral("数量");
    default:
      return {};
  }
}

TFrmNewBatch::TFrmNewBatch(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
  setObjectName("TFrmNewBatch");
  setWindowTitle(QStringLiteral("新增赠送方案"));
  nameEdit = new QLineEdit(this);
  nameEdit->setObjectName("nameEdit");
  nameEdit->setMaxLength(kSchemeNameLength);
  nameEdit->setPlaceholderText(QStringLiteral("方案名称不可重复"));
  nameEdit->setToolTip(QStringLiteral("方案名称不可重复"));
  classBox = new QComboBox(this);
  classBox->setObjectName("classBox");
  endDateEdit = MakeDateBox("endDateEdit", this);
  goodsEdit = new QLineEdit(this);
  goodsEdit->setObjectName("goodsEdit");
  qtyEdit = new QLineEdit(this);
  qtyEdit->setObjectName("qtyEdit");
  qtyEdit->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), qtyEdit));
  qtyEdit->setMaximumWidth(80);
  addGiftBtn = MakeButton("addGiftBtn", QStringLiteral("增加赠品"), this);
  remarkEdit = new QLineEdit(this);
  remarkEdit->setObjectName("remarkEdit");
  remarkEdit->setMaxLength(50);
  gifts_ = new GiftListModel(this);
  giftGrid = MakeGrid("giftGrid", gifts_, this);
  giftGrid->setFooterVisible(false);
  giftGrid->setSortingAllowed(false);
  {
    // Wide enough for each title, "赠送商品/服务名称" above all.
    QHeaderView* header = giftGrid->horizontalHeader();
    // Each column gets its preset width or the title's size hint, whichever is larger; a hint of
    // 250 for the first title would beat 220.
    const int widths[GiftListModel::ColumnCount] = {220, 140, 70};
    for (int c = 0; c < GiftListModel::ColumnCount; ++c)
      header->resizeSection(c, std::max(widths[c], header->sectionSizeHint(c)));
  }
  saveBtn = MakeButton("saveBtn", QStringLiteral("保存"), this);
  for (QPushButton* b : {addGiftBtn, saveBtn}) b->setAutoDefault(false);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("输入方案名称："), nameEdit);
  form->addRow(QStringLiteral("选择卡类别："), classBox);
  form->addRow(QStringLiteral("方案有效期："), endDateEdit);
  auto* goodsLine = new QHBoxLayout;
  goodsLine->addWidget(goodsEdit, 1);
  goodsLine->addWidget(new QLabel(QStringLiteral("数量："), this));
  goodsLine->addWidget(qtyEdit);
  goodsLine->addWidget(addGiftBtn);
  form->addRow(QStringLiteral("商品名称/条码："), goodsLine);
  form->addRow(QStringLiteral("备注："), remarkEdit);
  auto* v = new QVBoxLayout(this);
  v->addLayout(form);
  v->addWidget(giftGrid, 1);
  v->addWidget(saveBtn, 0, Qt::AlignRight);
  resize(560, 460);

  // The end date defaults to one month from today. QDate clamps a day past the end of the next
  // month to that month's last day.
  endDateEdit->setDate(dm_.clock().nowLocal().date().addMonths(1));
  classes_ = CardClassChoices(dm_.conn());
  for (const CardClassChoice& c : classes_) classBox->addItem(c.name);
  // No class is preselected; until one is picked, scheme() leaves typeId as NewScheme gives it.
  classBox->setCurrentIndex(-1);

  // Leaving the name box checks the name against existing schemes and warns when it is taken.
  ui::CheckWhenLeft(nameEdit, [this]() -> std::optional<ui::LeaveFailure> {
    if (!SchemeNameTaken(dm_.conn(), nameEdit->text())) return std::nullopt;
    return ui::LeaveFailure{QString::fromUtf8(kSchemeNameTaken), ui::BoxKind::Warning, true, true};
  });
  ui::CheckWhenLeft(goodsEdit, [this]() -> std::optional<ui::LeaveFailure> {
    // An empty goods box is not searched, so found_ keeps what it held. A successful find replaces
    // found_, and a failed one empties it.
    if (goodsEdit->text().trimmed().isEmpty()) return std::nullopt;
    found_ = FindGiftGoods(dm_.conn(), goodsEdit->text());
    if (found_) return std::nullopt;
    return ui::LeaveFailure{QStringLiteral("未找到此商品或者服务!"), ui::BoxKind::Warning, true, true};
  });
  EnterMovesOn(this, {nameEdit, goodsEdit, classBox, remarkEdit});
  ui::ConnectGuarded(addGiftBtn, &QPushButton::clicked, this, [this] { addGiftBtnClick(); });
  ui::ConnectGuarded(saveBtn, &QPushButton::clicked, this, [this] { saveBtnClick(); });
  nameEdit->setFocus();
}

void TFrmNewBatch::addGiftBtnClick() {
  // Nothing is added until the goods box has found something.
  if (!found_) return;
  const std::optional<int64_t> qty = GiftQuantity(qtyEdit->text());
  if (!qty) {
    qtyEdit->selectAll();
    qtyEdit->setFocus();
    return;
  }
  // A duplicate clears found_, so the same goods must be found again before another add.
  if (gifts_->contains(found_->goodsId)) {
    found_.reset();
    ui::ShowWarningBox(QStringLiteral("商品或者服务重复!"));
    goodsEdit->selectAll();
    goodsEdit->setFocus();
    return;
  }
  gifts_->append({found_->goodsId, found_->name, found_->barcode, *qty});
  // The box is empty again, so nothing is found any more.
  found_.reset();
  goodsEdit->clear();
  qtyEdit->clear();
  goodsEdit->setFocus();
}

NewScheme TFrmNewBatch::scheme() const {
  NewScheme s;
  s.name = nameEdit->text();
  const int c = classBox->currentIndex();
  // The index is checked against classes_ because -1 means no class was chosen.
  if (c >= 0 && c < static_cast<int>(classes_.size())) s.typeId = classes_[static_cast<size_t>(c)].typeId;
  s.endDate = endDateEdit->date();
  s.remark = remarkEdit->text();
  s.gifts = gifts_->lines();
  return s;
}

void TFrmNewBatch::saveBtnClick() {
  // A blank or whitespace-only name, or an empty gift list, makes the button do nothing and shows
  // no message.
  if (nameEdit->text().trimmed().isEmpty() || gifts_->rowCount() == 0) return;
  const SaveResult r = SaveScheme(dm_.conn(), scheme(), dm_.clock().nowLocal().date());
  if (!r.ok) {
    ui::ShowWarningBox(r.message);
    return;
  }
  ui::ShowInfoBox(QStringLiteral("新增成功!"));
  accept();
}

}  // namespace shop::bo
