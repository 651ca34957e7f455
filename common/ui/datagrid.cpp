#include "common/ui/datagrid.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <cmath>

#include "common/core/db/connection.h"
#include "common/core/text/money.h"
#include "common/ui/delegates.h"
#include "common/ui/display.h"
#include "common/ui/guard.h"
#include "common/ui/prompter.h"
#include "common/ui/sqlrowmodel.h"

namespace shop::ui {

namespace {

// The rows behind a grid that shows them one to one (a proxy that only
// retitles columns), whose sums the model keeps itself.
const SqlRowModel* RowModelBehind(const QAbstractItemModel* m) {
  while (const auto* proxy = qobject_cast<const QIdentityProxyModel*>(m)) m = proxy->sourceModel();
  return qobject_cast<const SqlRowModel*>(m);
}

bool ShowingRefusal(const std::function<RowWriteResult()>& write) {
  bool written = false;
  Guarded([&] {
    const RowWriteResult r = write();
    if (!r.ok) ShowWarningBox(r.message);
    written = r.ok;
  });
  return written;
}

}  // namespace

bool PostShowingRefusal(SqlRowModel& model) {
  return ShowingRefusal([&] { return model.post(); });
}

bool RemoveShowingRefusal(SqlRowModel& model, int row) {
  return ShowingRefusal([&] { return model.removeRowAt(row); });
}

DataGrid::DataGrid(QWidget* parent)
    : QTableView(parent),
      footer_(new DataGridFooter(this)),
      moneyDelegate_(new MoneyDelegate(this)),
      flagDelegate_(new FlagDelegate(this)) {
  footer_->setObjectName(QStringLiteral("footer"));
  setReadOnly(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionColours(skyBlue(), Qt::black);

  QHeaderView* h = horizontalHeader();
  h->setSectionsClickable(true);
  h->setSortIndicatorShown(true);
  h->setSortIndicator(-1, Qt::AscendingOrder);
  h->setHighlightSections(false);
  connect(h, &QHeaderView::sectionClicked, this, &DataGrid::onSectionClicked);
  connect(h, &QHeaderView::sectionResized, footer_, qOverload<>(&QWidget::update));
  connect(h, &QHeaderView::sectionMoved, footer_, qOverload<>(&QWidget::update));
  connect(h, &QHeaderView::geometriesChanged, this, &DataGrid::layoutFooter);
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, footer_, qOverload<>(&QWidget::update));

  QHeaderView* v = verticalHeader();
  v->setDefaultAlignment(Qt::AlignCenter);
  v->setSectionResizeMode(QHeaderView::Fixed);
  v->setDefaultSectionSize(fontMetrics().height() + 10);
  v->setHighlightSections(false);
}

DataGrid::~DataGrid() {
  // The base classes still emit while they are torn down; nothing of ours
  // may run by then.
  for (const auto& c : modelConnections_) disconnect(c);
  disconnect(horizontalHeader(), nullptr, this, nullptr);
  disconnect(horizontalScrollBar(), nullptr, footer_, nullptr);
  if (selectionModel()) disconnect(selectionModel(), nullptr, this, nullptr);
}

void DataGrid::setModel(QAbstractItemModel* model) {
  for (const auto& c : modelConnections_) disconnect(c);
  modelConnections_.clear();
  QTableView::setModel(model);
  sortColumn_ = -1;
  horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  if (model) {
    auto recount = [this] { updateFooter(); };
    modelConnections_ << connect(model, &QAbstractItemModel::modelReset, this, recount)
                      << connect(model, &QAbstractItemModel::rowsInserted, this, recount)
                      << connect(model, &QAbstractItemModel::rowsRemoved, this, recount)
                      << connect(model, &QAbstractItemModel::dataChanged, this, recount)
                      << connect(model, &QAbstractItemModel::layoutChanged, this, recount)
                      << connect(model, &QAbstractItemModel::columnsInserted, this, recount)
                      << connect(model, &QAbstractItemModel::columnsRemoved, this, recount);
    if (const SqlRowModel* rows = RowModelBehind(model)) {
      modelConnections_ << connect(rows, &SqlRowModel::readFinished, this, &DataGrid::showReading)
                        << connect(model, &QAbstractItemModel::modelReset, this, &DataGrid::showReading);
    }
  }
  showReading();
  if (selectionModel())
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, &DataGrid::onCurrentRowChanged);
  updateFooter();
}

void DataGrid::showReading() {
  const SqlRowModel* rows = RowModelBehind(model());
  if (rows && rows->isReading())
    viewport()->setCursor(Qt::BusyCursor);
  else
    viewport()->unsetCursor();
}

// ---- footer ----

void DataGrid::setFooterVisible(bool visible) {
  footerVisible_ = visible;
  updateGeometries();
}

bool DataGrid::isFooterVisible() const { return footerVisible_; }

void DataGrid::setFooter(int column, FooterSpec spec) {
  if (column < 0) return;
  if (footerSpecs_.size() <= static_cast<size_t>(column))
    footerSpecs_.resize(static_cast<size_t>(column) + 1);
  footerSpecs_[static_cast<size_t>(column)] = std::move(spec);
  updateFooter();
}

void DataGrid::setFooterText(int column, const QString& text) { setFooter(column, {FooterKind::Text, text}); }

void DataGrid::setFooterCount(int column, const QString& pattern) {
  setFooter(column, {FooterKind::Count, pattern});
}

void DataGrid::setFooterSum(int column, int decimals, const QString& pattern) {
  setFooter(column, {FooterKind::Sum, pattern, decimals});
}

void DataGrid::setFooterMoneySum(int column) { setFooter(column, {FooterKind::MoneySum, QString()}); }

void DataGrid::clearFooter() {
  footerSpecs_.clear();
  updateFooter();
}

QString DataGrid::footerText(int column) const {
  if (column < 0 || static_cast<size_t>(column) >= footerTexts_.size()) return {};
  return footerTexts_[static_cast<size_t>(column)];
}

Qt::Alignment DataGrid::footerAlignment(int column) const {
  const FooterSpec* footer = static_cast<size_t>(column) < footerSpecs_.size() && column >= 0
                               ? &footerSpecs_[static_cast<size_t>(column)]
                               : nullptr;
  if (footer && (footer->alignment & Qt::AlignHorizontal_Mask)) return footer->alignment & Qt::AlignHorizontal_Mask;
  if (footer && (footer->kind == FooterKind::Sum || footer->kind == FooterKind::MoneySum)) return Qt::AlignRight;
  // A total the page sets itself stands where the column's cells stand.
  const QAbstractItemModel* m = model();
  const QVariant cell = m && m->rowCount() > 0 ? m->index(0, column).data(Qt::TextAlignmentRole) : QVariant();
  const Qt::Alignment cellAlign = cell.isValid() ? Qt::Alignment(cell.toInt()) : Qt::Alignment();
  return (cellAlign & Qt::AlignHorizontal_Mask) ? (cellAlign & Qt::AlignHorizontal_Mask) : Qt::AlignLeft;
}

QRect DataGrid::footerCellRect(int column) const {
  const QRect r = footer_->cellRect(column);
  return r.isValid() ? r.translated(footer_->pos()) : QRect();
}

namespace {

QString WithNumber(const QString& pattern, const QString& number) {
  if (pattern.isEmpty()) return number;
  if (pattern.contains(QStringLiteral("%1"))) return pattern.arg(number);
  return pattern + number;
}

}  // namespace

QString DataGrid::computeFooter(int column) const {
  if (static_cast<size_t>(column) >= footerSpecs_.size()) return {};
  const FooterSpec& spec = footerSpecs_[static_cast<size_t>(column)];
  QAbstractItemModel* m = model();
  const int rows = m ? m->rowCount() : 0;
  const bool haveColumn = m && column < m->columnCount();
  switch (spec.kind) {
    case FooterKind::None:
      return {};
    case FooterKind::Text:
      return spec.text;
    case FooterKind::Count:
      return WithNumber(spec.text, QString::number(rows));
    case FooterKind::Sum: {
      double sum = 0;
      const SqlRowModel* own = haveColumn ? RowModelBehind(m) : nullptr;
      if (own) sum = own->columnSum(column);
      for (int r = 0; !own && haveColumn && r < rows; ++r) {
        const QVariant v = CellRaw(m->index(r, column));
        if (v.isValid() && !v.isNull()) sum += v.toDouble();
      }
      if (spec.decimals >= 0) {
        const double scale = std::pow(10.0, spec.decimals);
        if (std::round(sum * scale) == 0) sum = 0;  // no "-0.0"
        return WithNumber(spec.text, QString::number(sum, 'f', spec.decimals));
      }
      return WithNumber(spec.text, QString::fromStdString(db::RealText(sum)));
    }
    case FooterKind::MoneySum: {
      Money sum;
      const SqlRowModel* own = haveColumn ? RowModelBehind(m) : nullptr;
      if (own) sum = own->columnMoneySum(column);
      for (int r = 0; !own && haveColumn && r < rows; ++r) {
        const QVariant v = CellRaw(m->index(r, column));
        if (v.isValid() && !v.isNull()) sum += Money::FromDouble(v.toDouble());
      }
      return WithNumber(spec.text, ui::MoneyText(sum));
    }
  }
  return {};
}

void DataGrid::updateFooter() {
  const int n = model() ? model()->columnCount() : 0;
  footerTexts_.assign(static_cast<size_t>(std::max<int>(n, static_cast<int>(footerSpecs_.size()))),
                      QString());
  for (size_t c = 0; c < footerTexts_.size(); ++c) footerTexts_[c] = computeFooter(static_cast<int>(c));
  footer_->update();
}

void DataGrid::updateGeometries() {
  QTableView::updateGeometries();
  layoutFooter();
}

void DataGrid::scrollContentsBy(int dx, int dy) {
  QTableView::scrollContentsBy(dx, dy);
  if (dx) footer_->update();
}

// The footer takes a strip under the viewport. The table view resets the
// viewport margins on every geometry update; setting the bottom one again
// here re-enters once and settles with the headers and scroll ranges
// computed for the smaller viewport.
void DataGrid::layoutFooter() {
  const int fh = footerVisible_ ? footer_->sizeHint().height() : 0;
  const QMargins m = viewportMargins();
  if (m.bottom() != fh) setViewportMargins(m.left(), m.top(), m.right(), fh);
  footer_->setVisible(footerVisible_);
  if (!footerVisible_) return;
  const QRect vg = viewport()->geometry();
  const int left = verticalHeader()->isVisible() ? std::min(verticalHeader()->x(), vg.left()) : vg.left();
  footer_->setGeometry(left, vg.bottom() + 1, vg.right() + 1 - left, fh);
  footer_->raise();
  footer_->update();
}

// ---- sorting ----

void DataGrid::setSortingAllowed(bool allowed) {
  sortingAllowed_ = allowed;
  horizontalHeader()->setSortIndicatorShown(allowed);
}

void DataGrid::setSortableColumns(const QList<int>& columns) {
  sortAll_ = false;
  sortable_ = QSet<int>(columns.begin(), columns.end());
}

bool DataGrid::isColumnSortable(int column) const {
  return sortingAllowed_ && (sortAll_ || sortable_.contains(column));
}

void DataGrid::onSectionClicked(int section) {
  // The header has already flipped its indicator; ours decides.
  QHeaderView* h = horizontalHeader();
  if (!model() || !isColumnSortable(section)) {
    h->setSortIndicator(sortColumn_, sortOrder_);
    return;
  }
  sortOrder_ =
      (sortColumn_ == section && sortOrder_ == Qt::AscendingOrder) ? Qt::DescendingOrder : Qt::AscendingOrder;
  sortColumn_ = section;
  h->setSortIndicator(sortColumn_, sortOrder_);
  model()->sort(sortColumn_, sortOrder_);
  if (currentIndex().isValid()) scrollTo(currentIndex());
}

// ---- editing and selection ----

void DataGrid::setReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  if (readOnly) {
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
  } else {
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    setSelectionBehavior(QAbstractItemView::SelectItems);
  }
  viewport()->update();
}

void DataGrid::setRowNumbersVisible(bool visible) { verticalHeader()->setVisible(visible); }

void DataGrid::setSelectionColours(const QColor& background, const QColor& text) {
  QPalette p = palette();
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
    p.setColor(g, QPalette::Highlight, background);
    p.setColor(g, QPalette::HighlightedText, text);
  }
  setPalette(p);
}

void DataGrid::setMoneyColumn(int column) { setItemDelegateForColumn(column, moneyDelegate_); }
void DataGrid::setFlagColumn(int column) { setItemDelegateForColumn(column, flagDelegate_); }

int DataGrid::currentRow() const { return currentIndex().isValid() ? currentIndex().row() : -1; }

void DataGrid::selectRowAt(int row) {
  if (!model() || row < 0 || row >= model()->rowCount()) return;
  const int col = currentIndex().isValid() ? currentIndex().column() : 0;
  QItemSelectionModel::SelectionFlags cmd = QItemSelectionModel::ClearAndSelect;
  if (selectionBehavior() == QAbstractItemView::SelectRows) cmd |= QItemSelectionModel::Rows;
  selectionModel()->setCurrentIndex(model()->index(row, col), cmd);
  scrollTo(currentIndex());
}

void DataGrid::onCurrentRowChanged(const QModelIndex& current, const QModelIndex& previous) {
  if (!autoPost_ || goingBack_) return;
  auto* m = qobject_cast<SqlRowModel*>(model());
  if (!m || m->state() == SqlRowModel::State::Browse) return;
  const int editing = m->editRow();
  if (editing < 0 || current.row() == editing || !previous.isValid() || previous.row() != editing) return;
  if (PostShowingRefusal(*m)) return;
  // Like a dataset, a row that cannot be posted is not left.
  const QPersistentModelIndex back = m->index(editing, previous.column());
  QTimer::singleShot(0, this, [this, back] {
    if (!back.isValid()) return;
    goingBack_ = true;
    setCurrentIndex(back);
    goingBack_ = false;
  });
}

// ---- footer widget ----

DataGridFooter::DataGridFooter(DataGrid* grid) : QWidget(grid), grid_(grid) { setAutoFillBackground(false); }

QSize DataGridFooter::sizeHint() const { return QSize(100, fontMetrics().height() + 8); }

QRect DataGridFooter::cellRect(int column) const {
  const QHeaderView* h = grid_->horizontalHeader();
  if (column < 0 || column >= h->count() || h->isSectionHidden(column)) return {};
  const int x = grid_->viewport()->x() - this->x() + h->sectionViewportPosition(column);
  return QRect(x, 0, h->sectionSize(column), height());
}

void DataGridFooter::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette& pal = grid_->palette();
  p.fillRect(rect(), pal.color(QPalette::Button));
  p.setPen(pal.color(QPalette::Mid));
  p.drawLine(0, 0, width() - 1, 0);

  const QHeaderView* h = grid_->horizontalHeader();
  const int viewLeft = grid_->viewport()->x() - x();
  const int viewWidth = grid_->viewport()->width();
  p.setClipRect(QRect(viewLeft, 0, viewWidth, height()));
  const int first = std::max(0, h->visualIndexAt(0));
  int last = h->visualIndexAt(viewWidth - 1);
  if (last < 0) last = h->count() - 1;
  for (int v = first; v <= last; ++v) {
    const int c = h->logicalIndex(v);
    const QRect r = cellRect(c);
    if (!r.isValid()) continue;
    p.setPen(pal.color(QPalette::Mid));
    p.drawLine(r.right(), 1, r.right(), height() - 1);
    const QString text = grid_->footerText(c);
    if (text.isEmpty()) continue;
    const Qt::Alignment a = grid_->footerAlignment(c) | Qt::AlignVCenter;
    p.setPen(pal.color(QPalette::ButtonText));
    const QRect tr = r.adjusted(4, 0, -4, 0);
    p.drawText(tr, static_cast<int>(a), p.fontMetrics().elidedText(text, Qt::ElideRight, tr.width()));
  }
}

}  // namespace shop::ui
