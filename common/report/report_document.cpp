#include "common/report/report_document.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cmath>

#include "common/core/text/numbers.h"

namespace shop::report {

int ReportDataset::field(const QString& f) const {
  for (int i = 0; i < fields.size(); ++i)
    if (fields[i].compare(f, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

const ReportDataset* ReportData::find(const QString& name) const {
  for (const ReportDataset& d : sets_)
    if (d.name.compare(name, Qt::CaseInsensitive) == 0) return &d;
  return nullptr;
}

QVariant ReportCursor::value(const QString& dataset, const QString& field) const {
  const ReportDataset* ds = data_.find(dataset);
  if (!ds) return {};
  const auto it = rows_.find(dataset.toLower());
  if (it == rows_.end() || *it < 0 || *it >= static_cast<int>(ds->rows.size())) return {};
  const int col = ds->field(field);
  const QVariantList& row = ds->rows[static_cast<size_t>(*it)];
  if (col < 0 || col >= row.size()) return {};
  return row[col];
}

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
  if (!v.isValid() || v.isNull()) return Money();
  if (v.metaType() == QMetaType::fromType<Money>()) return v.value<Money>();
  switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    {
      // Beyond the money bound is not an amount (and would not fit Money).
      const qlonglong yuan = v.toLongLong();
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
  const QString t = v.toString().trimmed();
  if (t.isEmpty()) return Money();
  if (std::optional<double> d = ParseDecimal(t.toStdString())) return Money::FromDouble(*d);
  return std::nullopt;
}

QString Grouped(QString digits) {
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(i, QLatin1Char(','));
  return digits;
}

// Rounds m to `decimals` places (at most 4), halves away from zero.
QString Fixed(Money m, int decimals, bool thousands) {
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
  if (neg && scaled != 0) out.prepend(QLatin1Char('-'));
  return out;
}

QString Printf(const QVariant& v, const QString& format) {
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
      if (t.startsWith(QLatin1Char('-'))) return QStringLiteral("-￥") + t.mid(1);
      return QStringLiteral("￥") + t;
    }
    default:
      return QString::fromStdString(NumberText(money->toDouble()));
  }
}

bool IsDateFormat(const QString& f) {
  return f.contains(QLatin1String("yy")) || f.contains(QLatin1String("dd")) || f.contains(QLatin1String("hh"));
}

QString DateText(const QVariant& v, const QString& format) {
  if (v.metaType().id() == QMetaType::QDate) return v.toDate().toString(format);
  if (v.metaType().id() == QMetaType::QDateTime) return v.toDateTime().toString(format);
  const QString t = v.toString().trimmed();
  QDateTime dt = QDateTime::fromString(t.left(19), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
  if (!dt.isValid()) dt = QDateTime(QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
  if (!dt.isValid()) return t;
  return dt.toString(format);
}

}  // namespace

QString FormatValue(const QVariant& value, const QString& format) {
  if (format.isEmpty()) {
    if (value.metaType() == QMetaType::fromType<Money>()) return QString::fromStdString(value.value<Money>().text2());
    if (value.metaType().id() == QMetaType::Double) return QString::fromStdString(NumberText(value.toDouble()));
    return value.toString();
  }
  if (format.startsWith(QLatin1Char('%'))) return Printf(value, format);
  if (IsDateFormat(format)) return DateText(value, format);
  // A number pattern between a literal prefix and suffix: "￥#,##0.00", "0.0".
  static const QRegularExpression re(QStringLiteral("^([^#0,.]*)([#0,]*(?:\\.0*)?)(.*)$"));
  const QRegularExpressionMatch m = re.match(format);
  const QString pattern = m.captured(2);
  if (pattern.isEmpty()) return value.toString();
  const std::optional<Money> money = AsMoney(value);
  if (!money) return value.toString();
  const int dot = static_cast<int>(pattern.indexOf(QLatin1Char('.')));
  const int decimals = dot < 0 ? 0 : static_cast<int>(pattern.size()) - dot - 1;
  QString t = Fixed(*money, decimals, pattern.contains(QLatin1Char(',')));
  const bool neg = t.startsWith(QLatin1Char('-'));
  if (neg) t = t.mid(1);
  return (neg ? QStringLiteral("-") : QString()) + m.captured(1) + t + m.captured(3);
}

// ---- layout ----------------------------------------------------------------

namespace {

const QString kTotalPagesMark = QStringLiteral("\x01TP\x01");

class Layout {
 public:
  Layout(const ReportTemplate& t, const ReportData& d) : t_(t), d_(d), cursor_(d) {}

  PrepareResult run() {
    PrepareResult r;
    if (!check()) {
      r.error = error_;
      return r;
    }
    doc_.name = t_.name;
    doc_.fontFamily = t_.fontFamily;
    doc_.landscape = t_.landscape;
    doc_.pageSize = t_.landscape ? QSizeF(297, 210) : QSizeF(210, 297);
    const TemplateBand* footer = t_.band(BandType::PageFooter);
    bottom_ = doc_.pageSize.height() - t_.margin - (footer ? footer->height : 0);
    // The report's title heads its first page, above the column headings.
    newPage(t_.band(BandType::Title));
    for (const TemplateBand* master : t_.bandsOf(BandType::MasterData)) runMaster(*master);
    if (const TemplateBand* summary = t_.band(BandType::Summary)) place(*summary);
    finish(footer);
    r.doc = std::move(doc_);
    return r;
  }

 private:
  bool fail(int line, const QString& message) {
    error_ = {t_.file, line, message};
    return false;
  }

  // Every dataset and field the template names must be bound.
  bool check() {
    static const QRegularExpression field(QStringLiteral("\\[\\s*(?:SUM\\(\\s*)?([^\\]\"(]+)\\.\"([^\"]+)\""),
                                          QRegularExpression::CaseInsensitiveOption);
    for (const TemplateBand& b : t_.bands) {
      for (const QString& name : {b.dataset, b.master}) {
        if (!name.isEmpty() && !d_.find(name)) return fail(b.line, QStringLiteral("未知的数据集“%1”").arg(name));
      }
      if (b.type == BandType::DetailData) {
        if (d_.find(b.dataset)->field(b.key) < 0 || d_.find(b.master)->field(b.key) < 0)
          return fail(b.line, QStringLiteral("关联字段“%1”不存在").arg(b.key));
      }
      for (const TemplateItem& it : b.items) {
        auto m = field.globalMatch(it.text);
        while (m.hasNext()) {
          const auto hit = m.next();
          const QString ds = hit.captured(1).trimmed();
          const ReportDataset* set = d_.find(ds);
          if (!set) return fail(it.line, QStringLiteral("未知的数据集“%1”").arg(ds));
          if (set->field(hit.captured(2)) < 0)
            return fail(it.line, QStringLiteral("数据集“%1”没有字段“%2”").arg(ds, hit.captured(2)));
        }
      }
    }
    return true;
  }

  void runMaster(const TemplateBand& master) {
    const ReportDataset* ds = d_.find(master.dataset);
    std::vector<const TemplateBand*> details;
    for (const TemplateBand* b : t_.bandsOf(BandType::DetailData))
      if (b->master.compare(master.dataset, Qt::CaseInsensitive) == 0) details.push_back(b);
    for (int i = 0; i < static_cast<int>(ds->rows.size()); ++i) {
      cursor_.setRow(master.dataset, i);
      place(master);
      for (const TemplateBand* detail : details) {
        const ReportDataset* dd = d_.find(detail->dataset);
        const QString key = cursor_.value(master.dataset, detail->key).toString();
        const int col = dd->field(detail->key);
        for (int j = 0; j < static_cast<int>(dd->rows.size()); ++j) {
          if (dd->rows[static_cast<size_t>(j)].value(col).toString() != key) continue;
          cursor_.setRow(detail->dataset, j);
          place(*detail);
        }
        cursor_.clearRow(detail->dataset);
      }
    }
  }

  void newPage(const TemplateBand* title = nullptr) {
    doc_.pages.emplace_back();
    cursor_.page = static_cast<int>(doc_.pages.size());
    y_ = t_.margin;
    if (title) {
      draw(*title, y_, doc_.pages.back());
      y_ += title->height;
    }
    if (const TemplateBand* header = t_.band(BandType::PageHeader)) {
      draw(*header, y_, doc_.pages.back());
      y_ += header->height;
    }
    pageTop_ = y_;
  }

  void place(const TemplateBand& b) {
    if (y_ + b.height > bottom_ + 1e-9 && y_ > pageTop_ + 1e-9) newPage();
    draw(b, y_, doc_.pages.back());
    y_ += b.height;
  }

  void draw(const TemplateBand& b, double top, ReportPage& page) {
    for (const TemplateItem& it : b.items) {
      DrawItem d;
      d.kind = static_cast<DrawItem::Kind>(it.kind);
      d.rect = QRectF(t_.margin + it.x, top + it.y, it.width, it.height);
      d.penWidth = it.penWidth;
      if (it.kind == TemplateItem::Kind::Text) {
        d.text = expand(it.text, it.format);
        d.align = it.align;
        d.size = it.size > 0 ? it.size : t_.fontSize;
        d.bold = it.bold;
        d.frame = it.frame;
      }
      page.items.push_back(std::move(d));
    }
  }

  void finish(const TemplateBand* footer) {
    const QString total = QString::number(doc_.pages.size());
    for (size_t i = 0; i < doc_.pages.size(); ++i) {
      cursor_.page = static_cast<int>(i + 1);
      if (footer) draw(*footer, bottom_, doc_.pages[i]);
      for (DrawItem& d : doc_.pages[i].items) d.text.replace(kTotalPagesMark, total);
    }
  }

  QVariant evaluate(const QString& expr) {
    static const QRegularExpression fieldRe(QStringLiteral("^([^\"]+)\\.\"([^\"]+)\"$"));
    static const QRegularExpression sumRe(QStringLiteral("^SUM\\((.+)\\)$"), QRegularExpression::CaseInsensitiveOption);
    const QString e = expr.trimmed();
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
    if (const auto m = fieldRe.match(e); m.hasMatch()) return cursor_.value(m.captured(1).trimmed(), m.captured(2));
    const QString lower = e.toLower();
    if (lower == QLatin1String("page#") || lower == QLatin1String("page")) return cursor_.page;
    if (lower == QLatin1String("totalpages#") || lower == QLatin1String("totalpages")) return kTotalPagesMark;
    if (d_.variables)
      if (std::optional<QVariant> v = d_.variables(e, cursor_)) return *v;
    return QString();
  }

  QString expand(const QString& text, const QString& format) {
    QString out;
    int i = 0;
    while (i < text.size()) {
      const int open = static_cast<int>(text.indexOf(QLatin1Char('['), i));
      if (open < 0) break;
      const int close = static_cast<int>(text.indexOf(QLatin1Char(']'), open));
      if (close < 0) break;
      out += text.mid(i, open - i);
      const QVariant v = evaluate(text.mid(open + 1, close - open - 1));
      if (v.metaType().id() == QMetaType::QString && v.toString() == kTotalPagesMark)
        out += kTotalPagesMark;
      else
        out += FormatValue(v, format);
      i = close + 1;
    }
    out += text.mid(i);
    return out;
  }

  const ReportTemplate& t_;
  const ReportData& d_;
  ReportCursor cursor_;
  ReportDocument doc_;
  TemplateError error_;
  double y_ = 0;
  double pageTop_ = 0;
  double bottom_ = 0;
};

}  // namespace

PrepareResult Prepare(const ReportTemplate& tmpl, const ReportData& data) { return Layout(tmpl, data).run(); }

}  // namespace shop::report
