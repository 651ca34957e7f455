/*
 * Holds the members as read, plus a parallel tick vector and a running tick count, and emits
 * checkedCountChanged after each change so the panel's count label follows the ticks rather than
 * the row total. The panel builds the table, the "全选" box and the send button around that model.
 * Its readMembers runs the member query on the task pool over a lease from the kept connection,
 * then hands the answer to setMembers or showReadFailed on the window's thread. A read counter
 * lets only the newest read's answer land. CheckNumbersInBox checks a number box line by line.
 */
#include "backoffice/messaging/sms_member_list.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTextCursor>
#include <QVBoxLayout>
#include <algorithm>

#include "common/core/background.h"
#include "common/core/db/kept_connection.h"
#include "common/core/text/numbers.h"
#include "common/ui/prompter.h"

namespace shop::bo {

MemberPickList::MemberPickList(Last last, QObject* parent) : QAbstractTableModel(parent), last_(last) {}

// The reset clears every tick and resizes checked_ to match the new members, so isChecked and the
// row loops never index past it; the count signal follows the reset with 0.
void MemberPickList::setMembers(sms::PickMembers members) {
  beginResetModel();
  members_ = std::move(members);
  checked_.assign(members_.size(), 0);
  checkedCount_ = 0;
  endResetModel();
  Q_EMIT checkedCountChanged(0);
}

// The count is set to the row total rather than counted. dataChanged covers only column 0, the one
// column with a tick. An empty list sends no dataChanged, since rowCount() - 1 would be -1.
void MemberPickList::setAllChecked(bool checked) {
  std::fill(checked_.begin(), checked_.end(), checked ? 1 : 0);
  checkedCount_ = checked ? static_cast<int>(members_.size()) : 0;
  if (!members_.empty()) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::CheckStateRole});
  Q_EMIT checkedCountChanged(checkedCount_);
}

// An out-of-range row or an unchanged tick returns early, so checkedCount_ stays equal to the
// number of ones in checked_. Ticking an already ticked row leaves the count at its value and
// emits nothing.
void MemberPickList::setChecked(int row, bool checked) {
  if (row < 0 || row >= rowCount() || isChecked(row) == checked) return;
  checked_[static_cast<size_t>(row)] = checked ? 1 : 0;
  checkedCount_ += checked ? 1 : -1;
  Q_EMIT dataChanged(index(row, 0), index(row, 0), {Qt::CheckStateRole});
  Q_EMIT checkedCountChanged(checkedCount_);
}

bool MemberPickList::isChecked(int row) const {
  return row >= 0 && row < rowCount() && checked_[static_cast<size_t>(row)] != 0;
}

// The reserve uses the kept count; members come out in list order.
std::vector<sms::PickMember> MemberPickList::checkedMembers() const {
  std::vector<sms::PickMember> out;
  out.reserve(static_cast<size_t>(checkedCount_));
  for (size_t i = 0; i < members_.size(); ++i)
    if (checked_[i]) out.push_back(members_[i]);
  return out;
}

QString MemberPickList::checkedTels() const {
  QStringList tels;
  tels.reserve(checkedCount_);
  for (size_t i = 0; i < members_.size(); ++i)
    if (checked_[i]) tels << members_.text(i, sms::PickMembers::Tel);
  // Two ticked rows give "tel1\ntel2"; with no ticks the result is an empty string.
  return tels.join(QLatin1Char('\n'));
}

int MemberPickList::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(members_.size());
}
int MemberPickList::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant MemberPickList::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const size_t row = static_cast<size_t>(index.row());
  // Only the card column carries a tick; other columns return nothing for this role.
  if (role == Qt::CheckStateRole && index.column() == CardId)
    return isChecked(index.row()) ? Qt::Checked : Qt::Unchecked;
  if (role == Qt::TextAlignmentRole && (index.column() == Balance || index.column() == Points))
    return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
  if (role != Qt::DisplayRole) return {};
  using F = sms::PickMembers;
  // Maps each view column to its member field. The Points column shows F::Addup and the tenth
  // column shows F::Last.
  static constexpr F::Field kFieldOf[ColumnCount] = {F::CardId,   F::Name,     F::Tel,   F::Addup,
                                                     F::Balance,  F::Birthday, F::Mtype, F::Discount,
                                                     F::BuyTimes, F::Last};
  // Guards the kFieldOf index, whose size is exactly ColumnCount.
  if (index.column() < 0 || index.column() >= ColumnCount) return {};
  return members_.text(row, kFieldOf[index.column()]);
}

// Only a tick change in the card column is accepted. It goes through setChecked, so the count and
// its signals stay in step.
bool MemberPickList::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.column() != CardId || role != Qt::CheckStateRole) return false;
  setChecked(index.row(), value.toInt() == Qt::Checked);
  return true;
}

Qt::ItemFlags MemberPickList::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (index.column() == CardId) f |= Qt::ItemIsUserCheckable;
  return f;
}

QVariant MemberPickList::headerData(int section, Qt::Orientation o, int role) const {
  if (o != Qt::Horizontal || role != Qt::DisplayRole)
    return QAbstractTableModel::headerData(section, o, role);
  // The titles cover the nine columns before LastColumn; the tenth column's title depends on
  // last_.
  static const char* const titles[] = {"卡号", "姓名",   "电话", "积分",    "卡余额",
                                       "生日", "卡类型", "折扣", "消费次数"};
  if (section >= 0 && section < LastColumn) return QString::fromUtf8(titles[section]);
  if (section == LastColumn)
    return last_ == Last::Remark ? QStringLiteral("备注") : QStringLiteral("微信昵称");
  return {};
}

MemberPickPanel::MemberPickPanel(MemberPickList::Last last, const QString& sendCaption, QWidget* parent)
    : QWidget(parent) {
  model_ = new MemberPickList(last, this);
  view_ = new QTableView(this);
  view_->setObjectName("memListView");
  view_->setModel(model_);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->verticalHeader()->hide();
  view_->horizontalHeader()->setStretchLastSection(true);
  selectAll_ = new QCheckBox(QStringLiteral("全选"), this);
  selectAll_->setObjectName("selectAllCbx");
  countLbl_ = new QLabel(QStringLiteral("共:0"), this);
  countLbl_->setObjectName("countLbl");
  send_ = new QPushButton(sendCaption, this);
  send_->setObjectName("memSendBtn");
  send_->setAutoDefault(false);
  auto* bar = new QHBoxLayout;
  bar->addWidget(selectAll_);
  bar->addWidget(countLbl_);
  bar->addStretch();
  bar->addWidget(send_);
  auto* v = new QVBoxLayout(this);
  v->addWidget(view_, 1);
  v->addLayout(bar);
  // The "全选" box ticks or unticks every row. The label then shows the ticked count, not the total.
  connect(selectAll_, &QCheckBox::toggled, this, [this](bool on) { model_->setAllChecked(on); });
  connect(model_, &MemberPickList::checkedCountChanged, this, &MemberPickPanel::showCount);
}

void MemberPickPanel::showReading() {
  setListButtonsEnabled(false);
  view_->setCursor(Qt::BusyCursor);
  countLbl_->setStyleSheet(QStringLiteral("color: #1f5fbf;"));
  countLbl_->setText(QStringLiteral("正在读取会员，请稍候……"));
}

void MemberPickPanel::showReadFailed(const QString& why) {
  setListButtonsEnabled(true);
  view_->unsetCursor();
  countLbl_->setStyleSheet(QStringLiteral("color: red;"));
  countLbl_->setText(QStringLiteral("会员读取失败：") + why);
}

// Each call bumps read_, so an earlier read still in flight becomes stale. Its answer is later
// dropped without clearing reading_, which stays true for the newer read.
void MemberPickPanel::readMembers(std::shared_ptr<db::KeptConnection> kept, MemberRead read,
                                  std::function<void(bool)> shown) {
  reading_ = true;
  const int run = ++read_;
  showReading();
  RunTask(
      this,
      [kept = std::move(kept), read = std::move(read)] {
        // The lease is taken on the pool thread, inside the task.
        db::KeptConnection::Lease conn = kept->take();
        try {
          return read(*conn);
        } catch (...) {
          // A failed statement does not hand its connection on.
          conn.discard();
          throw;
        }
      },
      [this, run, shown = std::move(shown)](TaskResult<sms::PickMembers> r) {
        if (run != read_) return;  // a later read is under way
        reading_ = false;
        if (r.ok())
          setMembers(std::move(*r.value));
        else
          showReadFailed(r.error);
        // shown runs after the list or the failure text is in place, whichever happened.
        if (shown) shown(r.ok());
      });
}

void MemberPickPanel::setListButtonsEnabled(bool on) {
  selectAll_->setEnabled(on);
  send_->setEnabled(on);
}

// Ends the reading state that showReading began: the buttons come back and the busy cursor goes.
void MemberPickPanel::setMembers(sms::PickMembers members) {
  setListButtonsEnabled(true);
  view_->unsetCursor();
  model_->setMembers(std::move(members));
  // A long list draws only what is in view.
  view_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
}

void MemberPickPanel::showCount(int n) {
  // Clears the blue or red colour left by showReading or showReadFailed.
  countLbl_->setStyleSheet(QString());
  countLbl_->setText(QStringLiteral("共:%1").arg(n));
}

void CheckNumbersInBox(QPlainTextEdit* box) {
  const QString text = box->toPlainText();
  if (text.trimmed().isEmpty()) {
    ui::ShowInfoBox(QStringLiteral("请输入手机号"));
    return;
  }
  // FirstBadNumber gives an index into these lines. SpanOfLine maps that index back to a position
  // in the original text, so the selection covers the whole bad line.
  const QStringList lines = sms::NumberLines(text);
  if (const std::optional<int> bad = sms::FirstBadNumber(lines)) {
    ui::ShowInfoBox(QStringLiteral("发现非法手机号:") + lines[*bad]);
    const sms::LineSpan span = sms::SpanOfLine(text, *bad);
    QTextCursor c = box->textCursor();
    c.setPosition(span.start);
    c.setPosition(span.start + span.length, QTextCursor::KeepAnchor);
    box->setTextCursor(c);
    // Focus is given so the selection shows.
    box->setFocus();
    return;
  }
  ui::ShowInfoBox(QStringLiteral("检查完成，所有手机号合法"));
}

}  // namespace shop::bo
