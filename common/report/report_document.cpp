/*
 * Lays a report template out over named datasets into pages of positioned draw items, and turns
 * bound values into display text. ReportLayout::check runs CheckBindings once and keeps its
 * verdict. The first layOut call builds the State: page bottom, master bands in order, and detail
 * rows indexed by key. Each step then places one master row with its detail lines, opening a new
 * page when a band does not fit, and complete pages queue in ready_ until takePages hands them
 * over. Prepare runs this to the end and replaces the total-pages mark with the final count.
 */
#include "common/report/report_document.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cmath>
#include <limits>
#include <utility>

#include "common/core/text/numbers.h"

namespace shop::report {

// Linear scan, case-insensitive; with duplicate names the first field wins.
int ReportDataset::field(const QString& f) const {
  for (int i = 0; i < fields.size(); ++i)
    if (fields[i].compare(f, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

// Case-insensitive, and the first dataset added under a name wins. Layout code relies on
// CheckBindings having found every name it looks up here.
const ReportDataset* ReportData::find(const QString& name) const {
  for (const ReportDataset& d : sets_)
    if (d.name.compare(name, Qt::CaseInsensitive) == 0) return &d;
  return nullptr;
}

// Every failure returns an invalid QVariant, which FormatValue prints as empty text.
QVariant ReportCursor::value(const QString& dataset, const QString& field) const {
  const ReportDataset* ds = data_.find(dataset);
  if (!ds) return {};
  // Rows are keyed in lower case by setRow and clearRow, so any spelling of the dataset name finds
  // the same current row.
  const auto it = rows_.find(dataset.toLower());
  if (it == rows_.end() || *it < 0 || *it >= static_cast<int>(ds->rows.size())) return {};
  const int col = ds->field(field);
  const QVariantList& row = ds->rows[static_cast<size_t>(*it)];
  if (col < 0 || col >= row.size()) return {};
  return row[col];
}

// Only Text items, in drawing order; lines and frames carry no text.
QStringList ReportPage::texts() const {
  QStringList out;
  for (const DrawItem& i : items)
    if (i.kind == DrawItem::Kind::Text) out << i.text;
  return out;
}

// ---- formats ---------------------------------------------------------------

namespace {

// A value as ten-thousandths when it is a number (a Money, a number or a
// number's text); NULL and empty count as 0.
std::optional<Money> AsMoney(const QVariant& v) {
  // A missing value formats as 0 under a number format, not as the raw text.
  if (!v.isValid() || v.isNull()) return Money();
  if (v.metaType() == QMetaType::fromType<Money>()) return v.value<Money>();
  switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
      // Beyond the money bound is not an amount (and would not fit Money).
      const qlonglong yuan = v.toLongLong();
      // The largest whole yuan kMaxMoney can hold; checking it before FromYuan keeps the
      // multiplication by kScale in range.
      const int64_t bound = kMaxMoney.units() / Money::kScale;
      if (yuan > bound || yuan < -bound) return std::nullopt;
      return Money::FromYuan(yuan);
    }
    case QMetaType::Double:
    case QMetaType::Float:
      return Money::FromDouble(v.toDouble());
    default:
      break;
  }
  // Anything else, such as a number held as text, is trimmed and parsed. Text that is not a
  // decimal gives nullopt, and callers then print the value's own text.
  const QString t = v.toString().trimmed();
  if (t.isEmpty()) return Money();
  if (std::optional<double> d = ParseDecimal(t.toStdString())) return Money::FromDouble(*d);
  return std::nullopt;
}

// Only ever given unsigned digits, because Fixed strips the sign first. For "1234567", commas go
// in at 4 and then at 1, giving "1,234,567".
QString Grouped(QString digits) {
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(i, QLatin1Char(','));
  return digits;
}

// Rounds m to `decimals` places (at most 4), halves away from zero.
QString Fixed(Money m, int decimals, bool thousands) {
  // Works on the integer ten-thousandths, so there is no floating rounding. For 123.4567 (units
  // 1234567) with 2 decimals: div 100, scaled (1234567+50)/100 = 12346, whole 123, frac 46, which
  // gives "123.46".
  decimals = std::clamp(decimals, 0, 4);
  int64_t div = 1;
  for (int i = decimals; i < 4; ++i) div *= 10;
  int64_t u = m.units();
  const bool neg = u < 0;
  if (neg) u = -u;
  int64_t scaled = (u + div / 2) / div;
  int64_t whole = scaled, frac = 0;
  int64_t pow = 1;
  for (int i = 0; i < decimals; ++i) pow *= 10;
  whole = scaled / pow;
  frac = scaled % pow;
  QString out = QString::number(whole);
  if (thousands) out = Grouped(out);
  if (decimals > 0) out += QLatin1Char('.') + QStringLiteral("%1").arg(frac, decimals, 10, QLatin1Char('0'));
  // The sign is added only when something non-zero survives rounding. -0.0004 at 2 decimals gives
  // scaled 0 and prints "0.00", not "-0.00".
  if (neg && scaled != 0) out.prepend(QLatin1Char('-'));
  return out;
}

QString Printf(const QVariant& v, const QString& format) {
  // Accepts "%", optional digits, an optional ".digits", and one of d f m n g. With no precision,
  // two decimals are used.
  static const QRegularExpression re(QStringLiteral("^%(\\d*)(?:\\.(\\d+))?([dfmng])$"));
  const QRegularExpressionMatch m = re.match(format);
  if (!m.hasMatch()) return v.toString();
  const std::optional<Money> money = AsMoney(v);
  if (!money) return v.toString();
  const QChar kind = m.captured(3).at(0);
  const int decimals = m.captured(2).isEmpty() ? 2 : m.captured(2).toInt();
  switch (kind.toLatin1()) {
    case 'd':
      return Fixed(*money, 0, false);
    case 'f':
      return Fixed(*money, decimals, false);
    case 'n':
      return Fixed(*money, decimals, true);
    case 'm': {
      QString t = Fixed(*money, decimals, true);
      // The minus goes before the currency sign: -1234.5 under "%.2m" prints "-￥1,234.50".
      if (t.startsWith(QLatin1Char('-'))) return QStringLiteral("-￥") + t.mid(1);
      return QStringLiteral("￥") + t;
    }
    default:
      // 'g' prints the plain number text of the value.
      return QString::fromStdString(NumberText(money->toDouble()));
  }
}

// Any format containing "yy", "dd" or "hh" is taken as a date pattern, e.g. "yyyy年MM月".
bool IsDateFormat(const QString& f) {
  return f.contains(QLatin1String("yy")) || f.contains(QLatin1String("dd")) ||
         f.contains(QLatin1String("hh"));
}

QString DateText(const QVariant& v, const QString& format) {
  if (v.metaType().id() == QMetaType::QDate) return v.toDate().toString(format);
  if (v.metaType().id() == QMetaType::QDateTime) return v.toDateTime().toString(format);
  const QString t = v.toString().trimmed();
  // Text is tried first as a full timestamp (first 19 characters), then as a bare date at midnight
  // (first 10). Text that is neither is returned unchanged.
  QDateTime dt = QDateTime::fromString(t.left(19), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
  if (!dt.isValid()) dt = QDateTime(QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
  if (!dt.isValid()) return t;
  return dt.toString(format);
}

}  // namespace

QString FormatValue(const QVariant& value, const QString& format) {
  // Without a format, Money uses its two-decimal text and doubles use NumberText, so 3.0 does not
  // print as "3.0000".
  if (format.isEmpty()) {
    if (value.metaType() == QMetaType::fromType<Money>())
      return QString::fromStdString(value.value<Money>().text2());
    if (value.metaType().id() == QMetaType::Double)
      return QString::fromStdString(NumberText(value.toDouble()));
    return value.toString();
  }
  // The order of checks matters: '%' formats, then date patterns, then number patterns.
  if (format.startsWith(QLatin1Char('%'))) return Printf(value, format);
  if (IsDateFormat(format)) return DateText(value, format);
  // A number pattern between a literal prefix and suffix: "￥#,##0.00", "0.0";
  // "0.##" shows up to two decimals, trailing zeros dropped (100, 85.71).
  static const QRegularExpression re(QStringLiteral("^([^#0,.]*)([#0,]*(?:\\.0*#*)?)(.*)$"));
  const QRegularExpressionMatch m = re.match(format);
  // For "￥#,##0.00" the prefix is "￥", the pattern "#,##0.00" and the suffix empty. A format with
  // no digits or grouping characters yields an empty pattern and the raw text.
  const QString pattern = m.captured(2);
  if (pattern.isEmpty()) return value.toString();
  const std::optional<Money> money = AsMoney(value);
  if (!money) return value.toString();
  const int dot = static_cast<int>(pattern.indexOf(QLatin1Char('.')));
  const int decimals = dot < 0 ? 0 : static_cast<int>(pattern.size()) - dot - 1;
  QString t = Fixed(*money, decimals, pattern.contains(QLatin1Char(',')));
  if (dot >= 0) {
    // Counts the '#' places after the last '0', which may be dropped when they are zero. For
    // "0.0#", optional is 1. When no '0' follows the dot, as in "0.##", every decimal is optional.
    int optional = static_cast<int>(pattern.size() - pattern.lastIndexOf(QLatin1Char('0')) - 1);
    if (pattern.lastIndexOf(QLatin1Char('0')) < dot) optional = decimals;
    while (optional-- > 0 && t.endsWith(QLatin1Char('0'))) t.chop(1);
    if (t.endsWith(QLatin1Char('.'))) t.chop(1);
  }
  // The minus is moved in front of the literal prefix, so -5 under "￥0.00" prints "-￥5.00".
  const bool neg = t.startsWith(QLatin1Char('-'));
  if (neg) t = t.mid(1);
  return (neg ? QStringLiteral("-") : QString()) + m.captured(1) + t + m.captured(3);
}

// ---- layout ----------------------------------------------------------------

namespace {

// Placed in page text wherever [TotalPages#] appears, and replaced by the count once the last page
// is known.
const QString kTotalPagesMark = QStringLiteral("\x01TP\x01");

// Every dataset and field the template names must be bound.
std::optional<TemplateError> CheckBindings(const ReportTemplate& t, const ReportData& d) {
  const auto fail = [&](int line, const QString& message) { return TemplateError{t.file, line, message}; };
  // Finds each [Dataset."Field"] and [SUM(Dataset."Field" reference in item text, capturing the
  // dataset and field names. The first failure is returned with the template file and line.
  static const QRegularExpression field(QStringLiteral("\\[\\s*(?:SUM\\(\\s*)?([^\\]\"(]+)\\.\"([^\"]+)\""),
                                        QRegularExpression::CaseInsensitiveOption);
  for (const TemplateBand& b : t.bands) {
    for (const QString& name : {b.dataset, b.master}) {
      if (!name.isEmpty() && !d.find(name)) return fail(b.line, QStringLiteral("未知的数据集“%1”").arg(name));
    }
    // A detail band's key must exist both in its own dataset and in its master's, because step
    // reads the key from the master row and begin indexes the detail rows by it.
    if (b.type == BandType::DetailData) {
      if (d.find(b.dataset)->field(b.key) < 0 || d.find(b.master)->field(b.key) < 0)
        return fail(b.line, QStringLiteral("关联字段“%1”不存在").arg(b.key));
    }
    for (const TemplateItem& it : b.items) {
      auto m = field.globalMatch(it.text);
      while (m.hasNext()) {
        const auto hit = m.next();
        const QString ds = hit.captured(1).trimmed();
        const ReportDataset* set = d.find(ds);
        if (!set) return fail(it.line, QStringLiteral("未知的数据集“%1”").arg(ds));
        if (set->field(hit.captured(2)) < 0)
          return fail(it.line, QStringLiteral("数据集“%1”没有字段“%2”").arg(ds, hit.captured(2)));
      }
    }
  }
  return std::nullopt;
}

}  // namespace

const QString& TotalPagesMark() { return kTotalPagesMark; }

void ResolveTotalPages(ReportPage& page, int total) {
  const QString text = QString::number(total);
  // Every item is scanned, including lines and frames, whose text is empty and so never changes.
  for (DrawItem& d : page.items) d.text.replace(kTotalPagesMark, text);
}

struct ReportLayout::State {
  // Holds references only: the template and data must outlive the layout.
  State(const ReportTemplate& t, const ReportData& d) : t_(t), d_(d), cursor_(d) {}

  const ReportTemplate& t_;
  const ReportData& d_;
  ReportCursor cursor_;
  std::optional<TemplateError> error_;
  // check() memo: CheckBindings runs at most once, and error_ is its verdict.
  bool checked_ = false;
  bool begun_ = false;
  bool done_ = false;
  // The master bands in order and where the layout stands in them.
  std::vector<const TemplateBand*> masters_;
  // master_ indexes masters_, and row_ is the next row of that master's dataset to place.
  size_t master_ = 0;
  int row_ = 0;
  // Per detail band, the rows of each key value, so a master row finds its
  // lines without walking every line.
  struct Detail {
    const TemplateBand* band;
    const ReportDataset* data;
    QHash<QString, std::vector<int>> rowsOf;
    const TemplateBand* header = nullptr;  // its detailHeader band, when the template has one
  };
  // Parallel to masters_: details_[i] holds the detail bands joined to masters_[i].
  std::vector<std::vector<Detail>> details_;  // per master band
  const TemplateBand* footer_ = nullptr;
  ReportPage current_;
  int pageNo_ = 0;
  std::vector<ReportPage> ready_;  // complete, not taken yet
  // y_ is where the next band starts, in millimetres from the page top. pageTop_ is y_ just below
  // the title and page header, and bottom_ is the lowest y a band may reach before the footer.
  double y_ = 0;
  double pageTop_ = 0;
  double bottom_ = 0;
  QSizeF pageSize_;

  void begin() {
    begun_ = true;
    // Page size in millimetres, swapped for landscape. frame() uses the same values.
    pageSize_ = t_.landscape ? QSizeF(297, 210) : QSizeF(210, 297);
    footer_ = t_.band(BandType::PageFooter);
    // The footer is reserved at the bottom of every page: with height 297, margin 10 and an 8 mm
    // footer, bands must end by 279.
    bottom_ = pageSize_.height() - t_.margin - (footer_ ? footer_->height : 0);
    masters_ = t_.bandsOf(BandType::MasterData);
    for (const TemplateBand* master : masters_) {
      std::vector<Detail> ds;
      for (const TemplateBand* b : t_.bandsOf(BandType::DetailData)) {
        // A detail band joins a master when the detail's master name equals the master's dataset,
        // ignoring case.
        if (b->master.compare(master->dataset, Qt::CaseInsensitive) != 0) continue;
        Detail d{b, d_.find(b->dataset), {}, nullptr};
        for (const TemplateBand* h : t_.bandsOf(BandType::DetailHeader))
          if (h->dataset.compare(b->dataset, Qt::CaseInsensitive) == 0) d.header = h;
        const int col = d.data->field(b->key);
        for (int j = 0; j < static_cast<int>(d.data->rows.size()); ++j)
          d.rowsOf[d.data->rows[static_cast<size_t>(j)].value(col).toString()].push_back(j);
        ds.push_back(std::move(d));
      }
      details_.push_back(std::move(ds));
    }
    // The report's title heads its first page, above the column headings.
    newPage(t_.band(BandType::Title));
  }

  // Places the next master row with its lines; at the end the summary, and
  // the last page is complete.
  void step() {
    // One master row per call, so layOut can stop between rows. A row with many detail lines can
    // still complete several pages in one call.
    while (master_ < masters_.size()) {
      const TemplateBand& master = *masters_[master_];
      const ReportDataset* ds = d_.find(master.dataset);
      // This master's dataset is used up: move on to the next master band, starting again at its
      // first row.
      if (row_ >= static_cast<int>(ds->rows.size())) {
        ++master_;
        row_ = 0;
        continue;
      }
      cursor_.setRow(master.dataset, row_);
      place(master);
      for (const Detail& detail : details_[master_]) {
        const QString key = cursor_.value(master.dataset, detail.band->key).toString();
        const auto it = detail.rowsOf.constFind(key);
        if (it != detail.rowsOf.constEnd()) {
          // The heading stays on the page of the first line it heads.
          if (detail.header) place(*detail.header, detail.header->height + detail.band->height);
          for (int j : *it) {
            cursor_.setRow(detail.band->dataset, j);
            place(*detail.band);
          }
        }
        // Dropping the detail row means later master bands and summaries read its fields as empty
        // rather than as the last line.
        cursor_.clearRow(detail.band->dataset);
      }
      ++row_;
      return;
    }
    // Once every master is placed, the summary goes on the last page, that page is closed, and the
    // layout is finished.
    if (const TemplateBand* summary = t_.band(BandType::Summary)) place(*summary);
    closePage();
    done_ = true;
  }

  void newPage(const TemplateBand* title = nullptr) {
    // Every page except the first closes its predecessor here, so its footer is drawn before the
    // new page starts.
    if (pageNo_ > 0) closePage();
    current_ = ReportPage();
    cursor_.page = ++pageNo_;
    y_ = t_.margin;
    if (title) {
      draw(*title, y_, current_);
      y_ += title->height;
    }
    if (const TemplateBand* header = t_.band(BandType::PageHeader)) {
      draw(*header, y_, current_);
      y_ += header->height;
    }
    pageTop_ = y_;
  }

  void closePage() {
    // [Page#] in the footer shows this page's number.
    cursor_.page = pageNo_;
    if (footer_) draw(*footer_, bottom_, current_);
    ready_.push_back(std::move(current_));
    current_ = ReportPage();
  }

  // room: what must fit below y_ for b to stay on this page (b's height
  // unless b keeps with what follows it).
  void place(const TemplateBand& b, double room = -1) {
    if (room < 0) room = b.height;
    // A band that does not fit moves to a new page, unless the page holds nothing below its
    // headers; then it is drawn anyway, overflowing, so an oversized band cannot open pages
    // forever. The 1e-9 absorbs floating error, so a band that ends exactly at bottom_ stays. With
    // y_ 270, a 10 mm band and bottom_ 279, a new page opens.
    if (y_ + room > bottom_ + 1e-9 && y_ > pageTop_ + 1e-9) newPage();
    draw(b, y_, current_);
    y_ += b.height;
  }

  void draw(const TemplateBand& b, double top, ReportPage& page) {
    for (const TemplateItem& it : b.items) {
      DrawItem d;
      // Converts by enumerator value, so the two Kind enums must list their members in the same
      // order.
      d.kind = static_cast<DrawItem::Kind>(it.kind);
      d.rect = QRectF(t_.margin + it.x, top + it.y, it.width, it.height);
      d.penWidth = it.penWidth;
      if (it.kind == TemplateItem::Kind::Text) {
        d.text = expand(it.text, it.format);
        d.align = it.align;
        // An item size of 0 or less falls back to the template's font size.
        d.size = it.size > 0 ? it.size : t_.fontSize;
        d.bold = it.bold;
        d.frame = it.frame;
      }
      page.items.push_back(std::move(d));
    }
  }

  QVariant evaluate(const QString& expr) {
    static const QRegularExpression fieldRe(QStringLiteral("^([^\"]+)\\.\"([^\"]+)\"$"));
    static const QRegularExpression sumRe(QStringLiteral("^SUM\\((.+)\\)$"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QString e = expr.trimmed();
    // SUM adds the field over every row of the dataset, whatever the cursor points at. Values that
    // are not numbers add 0, and an unknown dataset or field gives 0.
    if (const auto m = sumRe.match(e); m.hasMatch()) {
      const auto f = fieldRe.match(m.captured(1).trimmed());
      if (!f.hasMatch()) return {};
      const ReportDataset* ds = d_.find(f.captured(1).trimmed());
      const int col = ds ? ds->field(f.captured(2)) : -1;
      Money sum;
      if (col >= 0)
        for (const QVariantList& row : ds->rows) sum += AsMoney(row.value(col)).value_or(Money());
      return QVariant::fromValue(sum);
    }
    if (const auto m = fieldRe.match(e); m.hasMatch())
      return cursor_.value(m.captured(1).trimmed(), m.captured(2));
    const QString lower = e.toLower();
    // Page and TotalPages match with or without '#', in any case.
    if (lower == QLatin1String("page#") || lower == QLatin1String("page")) return cursor_.page;
    if (lower == QLatin1String("totalpages#") || lower == QLatin1String("totalpages")) return kTotalPagesMark;
    // The callback is asked only for names not handled above. Names it does not answer print as
    // empty text.
    if (d_.variables)
      if (std::optional<QVariant> v = d_.variables(e, cursor_)) return *v;
    return QString();
  }

  QString expand(const QString& text, const QString& format) {
    QString out;
    int i = 0;
    while (i < text.size()) {
      // Text between brackets is copied literally. A '[' with no closing ']' leaves the rest of
      // the text as it is.
      const int open = static_cast<int>(text.indexOf(QLatin1Char('['), i));
      if (open < 0) break;
      const int close = static_cast<int>(text.indexOf(QLatin1Char(']'), open));
      if (close < 0) break;
      out += text.mid(i, open - i);
      const QVariant v = evaluate(text.mid(open + 1, close - open - 1));
      // The mark bypasses FormatValue so that ResolveTotalPages can still find it unchanged.
      if (v.metaType().id() == QMetaType::QString && v.toString() == kTotalPagesMark)
        out += kTotalPagesMark;
      else
        out += FormatValue(v, format);
      i = close + 1;
    }
    out += text.mid(i);
    return out;
  }
};

ReportLayout::ReportLayout(const ReportTemplate& tmpl, const ReportData& data)
    : s_(std::make_unique<State>(tmpl, data)) {}
ReportLayout::~ReportLayout() = default;

std::optional<TemplateError> ReportLayout::check() {
  if (!s_->checked_) {
    s_->error_ = CheckBindings(s_->t_, s_->d_);
    s_->checked_ = true;
  }
  return s_->error_;
}

bool ReportLayout::layOut(int pages) {
  // A failed check makes layOut return false without laying out anything, the same result as a
  // finished report.
  if (check() || s_->done_) return false;
  if (!s_->begun_) s_->begin();
  // Counts from the pages already waiting, so each call adds at least one new page. Because a
  // single step can complete several pages, more than asked may be ready.
  const size_t want = s_->ready_.size() + static_cast<size_t>(std::max(1, pages));
  while (!s_->done_ && s_->ready_.size() < want) s_->step();
  return !s_->done_;
}

std::vector<ReportPage> ReportLayout::takePages() { return std::exchange(s_->ready_, {}); }

bool ReportLayout::done() const { return s_->done_; }
// pageNo_ includes the page still being filled, which is not complete. Right after begin, pageNo_
// is 1 and this returns 0.
int ReportLayout::pagesLaidOut() const { return s_->pageNo_ - (s_->done_ || !s_->begun_ ? 0 : 1); }

ReportDocument ReportLayout::frame() const {
  ReportDocument doc;
  doc.name = s_->t_.name;
  doc.fontFamily = s_->t_.fontFamily;
  doc.landscape = s_->t_.landscape;
  doc.pageSize = s_->t_.landscape ? QSizeF(297, 210) : QSizeF(210, 297);
  return doc;
}

PrepareResult Prepare(const ReportTemplate& tmpl, const ReportData& data) {
  PrepareResult r;
  ReportLayout layout(tmpl, data);
  // On failure only error is set; doc stays empty, so ok() is false.
  if (std::optional<TemplateError> e = layout.check()) {
    r.error = *e;
    return r;
  }
  // Each call runs until the report ends, since want can never be reached. The loop stops as soon
  // as layOut reports the end.
  while (layout.layOut(std::numeric_limits<int>::max())) {
  }
  ReportDocument doc = layout.frame();
  doc.pages = layout.takePages();
  const int total = static_cast<int>(doc.pages.size());
  // Every page is resolved here, so no returned page still carries the mark.
  for (ReportPage& p : doc.pages) ResolveTotalPages(p, total);
  r.doc = std::move(doc);
  return r;
}

}  // namespace shop::report
