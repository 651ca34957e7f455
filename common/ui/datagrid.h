#pragma once
// The grid of both programs: a table view with one footer row under the
// columns (texts, counts or sums per column), sorting by a click on a title
// on the raw value, row numbers in the vertical header, money and flag
// delegates, and read-only unless the owner switches editing on.
#include <QColor>
#include <QHash>
#include <QList>
#include <QSet>
#include <QTableView>
#include <vector>

class QTimer;

namespace shop::ui {

class DataGridFooter;
class FlagDelegate;
class MoneyDelegate;
class SqlRowModel;

// Posts the model's edit through its service, or deletes row. A refusal is
// shown as a warning, an error in the error box; true when it was written.
bool PostShowingRefusal(SqlRowModel& model);
bool RemoveShowingRefusal(SqlRowModel& model, int row);

enum class FooterKind { None, Text, Count, Sum, MoneySum };

struct FooterSpec {
  FooterKind kind = FooterKind::None;
  // Text: shown as it is. Count and Sum: "%1" stands for the number
  // ("会员数:%1"); empty means the number alone.
  QString text;
  int decimals = -1;             // Sum: fixed decimals; -1 for the shortest text
  Qt::Alignment alignment = {};  // zero: right for sums, left otherwise
};

class DataGrid : public QTableView {
  Q_OBJECT

 public:
  explicit DataGrid(QWidget* parent = nullptr);
  ~DataGrid() override;

  void setModel(QAbstractItemModel* model) override;

  // Footer row.
  void setFooterVisible(bool visible);
  bool isFooterVisible() const;
  void setFooter(int column, FooterSpec spec);
  void setFooterText(int column, const QString& text);
  void setFooterCount(int column, const QString& pattern = {});
  void setFooterSum(int column, int decimals = -1, const QString& pattern = {});
  void setFooterMoneySum(int column);
  void clearFooter();
  // The text the footer shows under column (after the last recount).
  QString footerText(int column) const;
  // Where the footer draws column's cell, in this grid's coordinates.
  QRect footerCellRect(int column) const;
  // Where the footer's text stands in its cell: as its own alignment says, right for
  // sums, else as the column's cells stand (left when there are none).
  Qt::Alignment footerAlignment(int column) const;
  DataGridFooter* footer() const { return footer_; }
  // Recounts the Count and Sum cells (done on every model change anyway).
  void updateFooter();

  // Title-click sorting; every column by default.
  void setSortingAllowed(bool allowed);
  void setSortableColumns(const QList<int>& columns);
  bool isColumnSortable(int column) const;

  // Read-only: no editing, whole-row selection. Editable: cells can be edited
  // and single cells are selected.
  void setReadOnly(bool readOnly);
  bool isReadOnly() const { return readOnly_; }

  void setRowNumbersVisible(bool visible);
  void setSelectionColours(const QColor& background, const QColor& text);

  void setMoneyColumn(int column);
  void setFlagColumn(int column);

  // Off by default. On: when the current row is left while the model (a
  // SqlRowModel with its service's writers) holds an unposted edit of it,
  // post it; a refusal or an error is shown and the grid goes back.
  void setAutoPost(bool on) { autoPost_ = on; }

  int currentRow() const;
  void selectRowAt(int row);

  // Column widths follow the contents: every shown column is at least as
  // wide as its title, its footer and the cells of the first rows (a 13-digit
  // barcode, a date, a money text), at most kFitMaxWidth for the cells alone.
  // A width the page sets is the least the column gets; a column the user
  // drags keeps the user's width. Columns the page stretches share the room
  // left after every column has its width, and the grid scrolls when there
  // is none. A stretched last column that holds numbers or money is not
  // stretched: its figures stay beside their neighbours, not at the far edge.
  // On by default.
  void setFitColumnsToContents(bool on);
  static constexpr int kFitMaxWidth = 320;
  static constexpr int kFitSampleRows = 200;
  // The width the rule gives the column now (its floor included).
  int fittedWidth(int column) const;
  // Fits the columns at once (done after every change of the rows anyway).
  void fitColumns();

  // Light sky blue with black text, the selection look of several pages.
  static QColor skyBlue() { return QColor(135, 206, 235); }

 protected:
  void updateGeometries() override;
  void scrollContentsBy(int dx, int dy) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void onSectionClicked(int section);
  void onCurrentRowChanged(const QModelIndex& current, const QModelIndex& previous);
  void layoutFooter();
  QString computeFooter(int column) const;
  // A busy cursor over the rows while a long list is still coming.
  void showReading();
  void scheduleFit(bool fromScratch);
  void onSectionResized(int logical, int oldSize, int newSize);
  bool rightAligned(int column) const;

  friend class DataGridFooter;
  DataGridFooter* footer_;
  MoneyDelegate* moneyDelegate_;
  FlagDelegate* flagDelegate_;
  std::vector<FooterSpec> footerSpecs_;
  std::vector<QString> footerTexts_;
  bool footerVisible_ = true;
  bool sortingAllowed_ = true;
  bool sortAll_ = true;
  QSet<int> sortable_;
  int sortColumn_ = -1;
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
  bool readOnly_ = true;
  bool autoPost_ = false;
  bool goingBack_ = false;
  QList<QMetaObject::Connection> modelConnections_;
  // Column fitting.
  bool fitOn_ = true;
  bool fitting_ = false;        // our own resizes, not the page's or the user's
  bool resetting_ = false;      // the header resets its sizes with the model
  bool fitFromScratch_ = true;  // the rows were replaced: narrower is allowed
  bool stretchLastWanted_ = false;
  QTimer* fitTimer_;
  QHash<int, int> floorWidths_;  // widths the page set
  QSet<int> userSized_;
  QSet<int> stretched_;  // columns the page stretches; we lay them out
};

// The footer strip; painted by the grid's column geometry.
class DataGridFooter : public QWidget {
  Q_OBJECT

 public:
  explicit DataGridFooter(DataGrid* grid);
  QSize sizeHint() const override;
  // Column's cell in this widget's coordinates.
  QRect cellRect(int column) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  DataGrid* grid_;
};

}  // namespace shop::ui
