#pragma once
// Data bound to a report from C++, and the laid-out pages it gives.
//
// A report sees named datasets (rows of values under field names) and asks
// for variables by name through one callback while it lays out; the callback
// answers the names it knows (case-insensitively) and leaves the others, which
// then print empty.
#include <QHash>
#include <QMetaType>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "common/core/text/money.h"
#include "common/report/report_template.h"

Q_DECLARE_METATYPE(shop::Money)

namespace shop::report {

struct ReportDataset {
  QString name;
  QStringList fields;
  std::vector<QVariantList> rows;

  int field(const QString& f) const;  // -1 when absent (case-insensitive)
  void addRow(QVariantList values) { rows.push_back(std::move(values)); }
};

class ReportData;

// Where the layout stands: the current row of each dataset.
class ReportCursor {
 public:
  explicit ReportCursor(const ReportData& data) : data_(data) {}
  // The current row's value; invalid when the dataset has no current row.
  QVariant value(const QString& dataset, const QString& field) const;
  void setRow(const QString& dataset, int row) { rows_[dataset.toLower()] = row; }
  void clearRow(const QString& dataset) { rows_.remove(dataset.toLower()); }
  int page = 0;

 private:
  const ReportData& data_;
  QHash<QString, int> rows_;
};

using VariableFn = std::function<std::optional<QVariant>(const QString& name, const ReportCursor& at)>;

class ReportData {
 public:
  void add(ReportDataset ds) { sets_.push_back(std::move(ds)); }
  const ReportDataset* find(const QString& name) const;
  VariableFn variables;

 private:
  std::vector<ReportDataset> sets_;
};

// One thing drawn on a page, in millimetres from the page's top left.
struct DrawItem {
  enum class Kind { Text, Line, Frame };
  Kind kind = Kind::Text;
  QRectF rect;  // a line: from topLeft to bottomRight
  QString text;
  Qt::Alignment align = Qt::AlignLeft;
  double size = 9;
  bool bold = false;
  bool frame = false;
  double penWidth = 0.2;
};

struct ReportPage {
  std::vector<DrawItem> items;
  QStringList texts() const;
};

struct ReportDocument {
  QString name;
  QString fontFamily;
  QSizeF pageSize;  // millimetres
  bool landscape = false;
  std::vector<ReportPage> pages;
};

struct [[nodiscard]] PrepareResult {
  std::optional<ReportDocument> doc;
  TemplateError error;
  bool ok() const { return doc.has_value(); }
};

// Lays the template out over the data: a dataset the template names but the
// data lacks, or a field a dataset lacks, is an error naming the line.
PrepareResult Prepare(const ReportTemplate& tmpl, const ReportData& data);

// The same a few pages at a time, so that a long report's first pages can
// be shown while the rest is still laid out (on any one thread). Template
// and data must outlive it. A page is handed over once it is complete, its
// footer drawn; [TotalPages#] stays TotalPagesMark() on it until the count
// is known (ResolveTotalPages).
class ReportLayout {
 public:
  ReportLayout(const ReportTemplate& tmpl, const ReportData& data);
  ~ReportLayout();
  ReportLayout(const ReportLayout&) = delete;
  ReportLayout& operator=(const ReportLayout&) = delete;

  // A dataset or field the template names that the data lacks.
  [[nodiscard]] std::optional<TemplateError> check();
  // Lays out until `pages` more pages are complete or the report has ended
  // (false once it has, or when check() fails).
  bool layOut(int pages);
  // The complete pages not taken yet, in order.
  std::vector<ReportPage> takePages();
  bool done() const;
  // Pages complete so far (taken or not).
  int pagesLaidOut() const;
  // The document's name, font and page, without pages.
  ReportDocument frame() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

// What stands for the page count on a page laid out before the count is known.
const QString& TotalPagesMark();
void ResolveTotalPages(ReportPage& page, int total);

// The display formats of report texts and grid footers: "￥0.00", "￥#0.00",
// "0.0", "#,##0.00", "%2.2m", "%.2f", "%.2n", "%d", dates ("yyyy-MM-dd",
// "yyyy年MM月"). Money values are formatted exactly; NULL counts as 0 for a
// number format.
QString FormatValue(const QVariant& value, const QString& format);

}  // namespace shop::report
