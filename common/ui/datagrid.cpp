/*
 * Extends QTableView with a footer strip, deferred column fitting, its own header-click sorting
 * and the posting of an edited row when the cursor leaves it. setModel wires the model's change
 * signals to updateFooter, which caches one footer text per column for DataGridFooter to paint
 * under the matching header sections. The same signals reach scheduleFit, whose zero-delay
 * single-shot timer folds many requests into one fitColumns pass. fitColumns sizes each
 * interactive section from its title, sampled cells, footer text and any floor the page set, and
 * shares spare room among columns that were set to stretch. Floors, dragged widths, stretched
 * columns and the sort column are cleared whenever a new model is set.
 */
#include "common/ui/datagrid.h"

#include <QAbstractItemModel>
#include <QGuiApplication>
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
  // Any other model at the end of the proxy chain gives null, and footer sums then walk the cells
  // one by one.
  return qobject_cast<const SqlRowModel*>(m);
}

// written stays false unless the write runs to its end and returns ok; a refusal's message is
// shown in a warning box.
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
      flagDelegate_(new FlagDelegate(this)),
      fitTimer_(new QTimer(this)) {
  // A zero-interval single-shot timer: every scheduleFit in one pass of the event loop ends in a
  // single fitColumns.
  fitTimer_->setSingleShot(true);
  fitTimer_->setInterval(0);
  connect(fitTimer_, &QTimer::timeout, this, &DataGrid::fitColumns);
  footer_->setObjectName(QStringLiteral("footer"));
  setReadOnly(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionColours(skyBlue(), Qt::black);

  QHeaderView* h = horizontalHeader();
  h->setSectionsClickable(true);
  h->setSortIndicatorShown(true);
  // -1 shows no column as sorted until a header click picks one.
  h->setSortIndicator(-1, Qt::AscendingOrder);
  h->setHighlightSections(false);
  connect(h, &QHeaderView::sectionClicked, this, &DataGrid::onSectionClicked);
  // The footer repaints whenever sections resize, move or scroll, because its cells follow the
  // header sections.
  connect(h, &QHeaderView::sectionResized, footer_, qOverload<>(&QWidget::update));
  connect(h, &QHeaderView::sectionResized, this, &DataGrid::onSectionResized);
  connect(h, &QHeaderView::sectionMoved, footer_, qOverload<>(&QWidget::update));
  connect(h, &QHeaderView::geometriesChanged, this, &DataGrid::layoutFooter);
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, footer_, qOverload<>(&QWidget::update));

  QHeaderView* v = verticalHeader();
  v->setDefaultAlignment(Qt::AlignCenter);
  v->setSectionResizeMode(QHeaderView::Fixed);
  // Rows have a fixed height of the font height plus 10 pixels.
  v->setDefaultSectionSize(fontMetrics().height() + 10);
  v->setHighlightSections(false);
}

DataGrid::~DataGrid() {
  // The base classes still emit while they are torn down; nothing of ours
  // may run by then.
  for (const auto& c : modelConnections_) disconnect(c);
  fitTimer_->stop();
  disconnect(horizontalHeader(), nullptr, this, nullptr);
  disconnect(horizontalScrollBar(), nullptr, footer_, nullptr);
  if (selectionModel()) disconnect(selectionModel(), nullptr, this, nullptr);
}

void DataGrid::setModel(QAbstractItemModel* model) {
  for (const auto& c : modelConnections_) disconnect(c);
  modelConnections_.clear();
  // resetting_ around the base call makes onSectionResized ignore the header's default widths for
  // the new model.
  resetting_ = true;
  QTableView::setModel(model);
  resetting_ = false;
  // Floors, dragged widths, stretched columns and the sort column are kept by column index of the
  // old model, so they start over.
  floorWidths_.clear();
  userSized_.clear();
  stretched_.clear();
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
    // The header gives the sections their default sizes again on a reset;
    // those are not the page's widths.
    modelConnections_ << connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
      resetting_ = true;
    }) << connect(model, &QAbstractItemModel::modelReset, this, [this] {
      resetting_ = false;
      scheduleFit(true);
    }) << connect(model, &QAbstractItemModel::rowsInserted, this, [this] {
      scheduleFit(false);
    }) << connect(model, &QAbstractItemModel::dataChanged, this, [this] {
      scheduleFit(false);
    }) << connect(model, &QAbstractItemModel::columnsInserted, this, [this] { scheduleFit(true); });
    // Only a SqlRowModel reports reading; its readFinished refits the columns and clears the busy
    // cursor.
    if (const SqlRowModel* rows = RowModelBehind(model)) {
      modelConnections_ << connect(rows, &SqlRowModel::readFinished, this, [this] { scheduleFit(false); })
                        << connect(rows, &SqlRowModel::readFinished, this, &DataGrid::showReading)
                        << connect(model, &QAbstractItemModel::modelReset, this, &DataGrid::showReading);
    }
  }
  showReading();
  // The base setModel makes a new selection model, so its signal is connected again for every
  // model.
  if (selectionModel())
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, &DataGrid::onCurrentRowChanged);
  updateFooter();
  scheduleFit(true);
}

// ---- column widths ----

void DataGrid::setFitColumnsToContents(bool on) {
  fitOn_ = on;
  if (on) scheduleFit(true);
}

// A from-scratch request stays pending until the next fitColumns even if later calls only ask to
// grow; each call restarts the timer.
void DataGrid::scheduleFit(bool fromScratch) {
  if (!fitOn_) return;
  fitFromScratch_ = fitFromScratch_ || fromScratch;
  fitTimer_->start();
}

// Resizes made during a fit or a reset are not the page's. Only Interactive sections count, and
// not a stretched last one. A resize with a mouse button down is a drag and freezes that column's
// width; any other becomes a floor the fit never goes below.
void DataGrid::onSectionResized(int logical, int oldSize, int newSize) {
  // Hiding and showing a column resize it to and from 0.
  if (fitting_ || resetting_ || oldSize == 0 || newSize == 0) return;
  QHeaderView* h = horizontalHeader();
  if (h->sectionResizeMode(logical) != QHeaderView::Interactive) return;
  if (h->stretchLastSection() && h->visualIndex(logical) == h->count() - 1 - h->hiddenSectionCount()) return;
  if (QGuiApplication::mouseButtons() != Qt::NoButton) {
    userSized_.insert(logical);  // dragged: the user's width stays
    return;
  }
  floorWidths_[logical] = newSize;
  scheduleFit(false);
}

// Judged from the first row only; a model with no rows counts as not right-aligned.
bool DataGrid::rightAligned(int column) const {
  const QAbstractItemModel* m = model();
  if (!m || m->rowCount() == 0) return false;
  const QVariant a = m->index(0, column).data(Qt::TextAlignmentRole);
  return a.isValid() && (Qt::Alignment(a.toInt()) & Qt::AlignRight);
}

// The width is the largest of: the title plus margins and sort arrow, the widest of the first
// kFitSampleRows cells plus margins but at most kFitMaxWidth, the footer text plus margins, the
// floor, and the header's minimum. Example: a 40 px sortable title gives 70 and cells of 120 px
// give 134; with no footer and no floor the width is 134 unless the minimum is larger.
// Flag-delegate columns skip the cell sample.
int DataGrid::fittedWidth(int column) const {
  const QAbstractItemModel* m = model();
  if (!m || column < 0 || column >= m->columnCount()) return 0;
  const QHeaderView* h = horizontalHeader();
  // Cell and title margins of the style sheet, and the sort arrow.
  constexpr int kCellMargins = 14, kTitleMargins = 16, kSortArrow = 14, kFooterMargins = 12;
  int title =
      h->fontMetrics().horizontalAdvance(m->headerData(column, Qt::Horizontal).toString()) + kTitleMargins;
  if (h->isSortIndicatorShown() && isColumnSortable(column)) title += kSortArrow;
  int cells = 0;
  if (itemDelegateForColumn(column) != flagDelegate_) {
    const QFontMetrics fm(font());
    const int rows = std::min(m->rowCount(), kFitSampleRows);
    for (int r = 0; r < rows; ++r)
      cells = std::max(cells, fm.horizontalAdvance(m->index(r, column).data(Qt::DisplayRole).toString()));
    cells = std::min(cells + kCellMargins, kFitMaxWidth);
  }
  const QString foot = footerVisible_ ? footerText(column) : QString();
  const int footer = foot.isEmpty() ? 0 : footer_->fontMetrics().horizontalAdvance(foot) + kFooterMargins;
  return std::max({title, cells, footer, floorWidths_.value(column, 0), h->minimumSectionSize()});
}

void DataGrid::fitColumns() {
  // Stopped here too, so a direct call does not leave a second pass queued.
  fitTimer_->stop();
  QAbstractItemModel* m = model();
  if (!fitOn_ || !m) return;
  QHeaderView* h = horizontalHeader();
  const int n = std::min(h->count(), m->columnCount());
  fitting_ = true;
  bool fromScratch = fitFromScratch_;
  fitFromScratch_ = false;

  // last is the logical index of the rightmost visible section.
  int last = -1;
  for (int v = h->count() - 1; v >= 0 && last < 0; --v)
    if (!h->isSectionHidden(h->logicalIndex(v))) last = h->logicalIndex(v);
  // A stretched last column of figures would stand at the far edge.
  const bool figures = last >= 0 && rightAligned(last);
  if (h->stretchLastSection() && figures) {
    h->setStretchLastSection(false);
    stretchLastWanted_ = true;
    fromScratch = true;
  } else if (stretchLastWanted_ && !figures && m->rowCount() > 0) {
    // Stretching comes back only once the model has rows and its last column is not right-aligned,
    // since an empty model always reads as not right-aligned.
    h->setStretchLastSection(true);
    stretchLastWanted_ = false;
  }

  // Stretched columns are laid out here: each gets its width, then they
  // share what room is left.
  for (int c = 0; c < n; ++c)
    if (h->sectionResizeMode(c) == QHeaderView::Stretch) {
      stretched_.insert(c);
      h->setSectionResizeMode(c, QHeaderView::Interactive);
    }
  std::vector<int> need(static_cast<size_t>(std::max(n, 0)), 0);
  int total = 0, sharing = 0;
  for (int c = 0; c < n; ++c) {
    if (h->isSectionHidden(c)) continue;
    need[static_cast<size_t>(c)] = userSized_.contains(c) ? h->sectionSize(c) : fittedWidth(c);
    total += need[static_cast<size_t>(c)];
    if (stretched_.contains(c) && !userSized_.contains(c)) ++sharing;
  }
  // Spare room is split evenly among stretched columns the user has not dragged, with the
  // remainder handed out one pixel each to the first ones: 103 px over 2 gives 52 and 51.
  const int room = std::max(0, viewport()->width() - total);
  int share = sharing > 0 ? room / sharing : 0, rest = sharing > 0 ? room % sharing : 0;
  for (int c = 0; c < n; ++c) {
    if (h->isSectionHidden(c) || userSized_.contains(c)) continue;
    // Sections in Fixed, ResizeToContents or other modes keep the header's own widths.
    if (h->sectionResizeMode(c) != QHeaderView::Interactive) continue;
    if (h->stretchLastSection() && c == last) continue;
    int want = need[static_cast<size_t>(c)];
    if (stretched_.contains(c)) {
      want += share + (rest > 0 ? 1 : 0);
      if (rest > 0) --rest;
    } else if (!fromScratch) {
      // Without a from-scratch fit a column only grows, so the view does not jump as more rows
      // arrive.
      want = std::max(want, h->sectionSize(c));
    }
    // This resize emits sectionResized, which fitting_ makes onSectionResized ignore.
    if (want != h->sectionSize(c)) h->resizeSection(c, want);
  }
  fitting_ = false;
}

// Busy cursor on the viewport while the row model is still reading.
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
  // updateGeometries calls layoutFooter, which sets the bottom margin for the strip or removes it.
  updateGeometries();
}

bool DataGrid::isFooterVisible() const { return footerVisible_; }

void DataGrid::setFooter(int column, FooterSpec spec) {
  if (column < 0) return;
  // Columns before this one are filled with default-constructed specs.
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

// Reads the texts cached by updateFooter, not the specs.
QString DataGrid::footerText(int column) const {
  if (column < 0 || static_cast<size_t>(column) >= footerTexts_.size()) return {};
  return footerTexts_[static_cast<size_t>(column)];
}

// Order: the spec's own horizontal alignment, then right for sums, then the first row's cell
// alignment, then left.
Qt::Alignment DataGrid::footerAlignment(int column) const {
  const FooterSpec* footer = static_cast<size_t>(column) < footerSpecs_.size() && column >= 0
                                 ? &footerSpecs_[static_cast<size_t>(column)]
                                 : nullptr;
  if (footer && (footer->alignment & Qt::AlignHorizontal_Mask))
    return footer->alignment & Qt::AlignHorizontal_Mask;
  if (footer && (footer->kind == FooterKind::Sum || footer->kind == FooterKind::MoneySum))
    return Qt::AlignRight;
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

// Example: pattern "Total %1" and number 12 give "Total 12"; pattern "Rows: " gives "Rows: 12"; an
// empty pattern gives "12".
QString WithNumber(const QString& pattern, const QString& number) {
  if (pattern.isEmpty()) return number;
  if (pattern.contains(QStringLiteral("%1"))) return pattern.arg(number);
  return pattern + number;
}

}  // namespace

// Specs past the end give no text, and sums over a column past the model's column count stay 0.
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
      // A SqlRowModel reached through identity proxies keeps its own sums; other models are summed
      // cell by cell, skipping NULLs.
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
      // With decimals below 0 the sum is written by RealText instead of with a fixed count of
      // decimals.
      return WithNumber(spec.text, QString::fromStdString(db::RealText(sum)));
    }
    case FooterKind::MoneySum: {
      Money sum;
      const SqlRowModel* own = haveColumn ? RowModelBehind(m) : nullptr;
      if (own) sum = own->columnMoneySum(column);
      for (int r = 0; !own && haveColumn && r < rows; ++r) {
        const QVariant v = CellRaw(m->index(r, column));
        // Each cell becomes Money, to the nearest ten-thousandth, before adding, so the sum is
        // exact in those units.
        if (v.isValid() && !v.isNull()) sum += Money::FromDouble(v.toDouble());
      }
      return WithNumber(spec.text, ui::MoneyText(sum));
    }
  }
  return {};
}

// One text per model column or per spec, whichever count is larger, each recomputed on every model
// change.
void DataGrid::updateFooter() {
  const int n = model() ? model()->columnCount() : 0;
  footerTexts_.assign(static_cast<size_t>(std::max<int>(n, static_cast<int>(footerSpecs_.size()))),
                      QString());
  for (size_t c = 0; c < footerTexts_.size(); ++c) footerTexts_[c] = computeFooter(static_cast<int>(c));
  footer_->update();
  scheduleFit(false);  // a longer total needs a wider column
}

void DataGrid::updateGeometries() {
  QTableView::updateGeometries();
  layoutFooter();
}

void DataGrid::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  if (!stretched_.isEmpty()) scheduleFit(false);  // they share the new room
}

void DataGrid::scrollContentsBy(int dx, int dy) {
  QTableView::scrollContentsBy(dx, dy);
  // Only horizontal scrolling moves the footer cells.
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
  // The strip starts under the row-number header when that is shown, so it spans the whole table
  // width.
  const int left = verticalHeader()->isVisible() ? std::min(verticalHeader()->x(), vg.left()) : vg.left();
  // Placed right under the viewport's bottom edge, in the room the bottom margin keeps free.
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
  // An unsortable column, or no model, puts the previous indicator back.
  if (!model() || !isColumnSortable(section)) {
    h->setSortIndicator(sortColumn_, sortOrder_);
    return;
  }
  // The same column clicked while ascending turns descending; any other click sorts ascending, so
  // clicking column 2 twice gives ascending, then descending.
  sortOrder_ =
      (sortColumn_ == section && sortOrder_ == Qt::AscendingOrder) ? Qt::DescendingOrder : Qt::AscendingOrder;
  sortColumn_ = section;
  h->setSortIndicator(sortColumn_, sortOrder_);
  model()->sort(sortColumn_, sortOrder_);
  // The current row stays in view after the sort moves it.
  if (currentIndex().isValid()) scrollTo(currentIndex());
}

// ---- editing and selection ----

void DataGrid::setReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  // Read-only grids select whole rows; editable ones select single cells.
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

// Rows outside the model are ignored; the current column is kept, and row selection is added when
// the grid selects rows.
void DataGrid::selectRowAt(int row) {
  if (!model() || row < 0 || row >= model()->rowCount()) return;
  const int col = currentIndex().isValid() ? currentIndex().column() : 0;
  QItemSelectionModel::SelectionFlags cmd = QItemSelectionModel::ClearAndSelect;
  if (selectionBehavior() == QAbstractItemView::SelectRows) cmd |= QItemSelectionModel::Rows;
  selectionModel()->setCurrentIndex(model()->index(row, col), cmd);
  scrollTo(currentIndex());
}

void DataGrid::onCurrentRowChanged(const QModelIndex& current, const QModelIndex& previous) {
  // Acts only when the model itself, not a proxy, is a SqlRowModel being edited and the cursor
  // moves from the edited row to another.
  if (!autoPost_ || goingBack_) return;
  auto* m = qobject_cast<SqlRowModel*>(model());
  if (!m || m->state() == SqlRowModel::State::Browse) return;
  const int editing = m->editRow();
  if (editing < 0 || current.row() == editing || !previous.isValid() || previous.row() != editing) return;
  if (PostShowingRefusal(*m)) return;
  // Like a dataset, a row that cannot be posted is not left.
  const QPersistentModelIndex back = m->index(editing, previous.column());
  // The way back waits until the selection model has finished this change; goingBack_ keeps that
  // move from posting again, and a persistent index that became invalid, as for a removed row,
  // drops it.
  QTimer::singleShot(0, this, [this, back] {
    if (!back.isValid()) return;
    goingBack_ = true;
    setCurrentIndex(back);
    goingBack_ = false;
  });
}

// ---- footer widget ----

DataGridFooter::DataGridFooter(DataGrid* grid) : QWidget(grid), grid_(grid) { setAutoFillBackground(false); }

// Only the height is used; layoutFooter sets the width.
QSize DataGridFooter::sizeHint() const { return QSize(100, fontMetrics().height() + 8); }

// Hidden or unknown columns give an invalid rect, which paintEvent skips.
QRect DataGridFooter::cellRect(int column) const {
  const QHeaderView* h = grid_->horizontalHeader();
  if (column < 0 || column >= h->count() || h->isSectionHidden(column)) return {};
  // In footer coordinates: the viewport's offset from the footer plus the section's viewport
  // position, which already includes horizontal scrolling.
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
  // Text stays within the viewport's columns and never over the row-number strip.
  p.setClipRect(QRect(viewLeft, 0, viewWidth, height()));
  const int first = std::max(0, h->visualIndexAt(0));
  int last = h->visualIndexAt(viewWidth - 1);
  // visualIndexAt gives -1 past the last section; painting then runs to the last one.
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
    // Text is inset 4 px on each side and elided to fit.
    p.drawText(tr, static_cast<int>(a), p.fontMetrics().elidedText(text, Qt::ElideRight, tr.width()));
  }
}

}  // namespace shop::ui
