#include "common/report/report_template.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include "common/core/logging.h"

namespace shop::report {

namespace {

struct BandName {
  const char* name;
  BandType type;
};
// A band's type attribute must match one of these names exactly, case included.
constexpr BandName kBands[] = {
    {"title", BandType::Title},           {"pageHeader", BandType::PageHeader},
    {"masterData", BandType::MasterData}, {"detailHeader", BandType::DetailHeader},
    {"detailData", BandType::DetailData}, {"summary", BandType::Summary},
    {"pageFooter", BandType::PageFooter},
};

// Every code but the two named gets the general message.
QString XmlErrorText(QXmlStreamReader::Error e) {
  switch (e) {
    case QXmlStreamReader::PrematureEndOfDocumentError:
      return QStringLiteral("文件不完整，内容在结尾之前就中断了");
    case QXmlStreamReader::NotWellFormedError:
      return QStringLiteral("文件格式已损坏（标记不成对，或含有不允许的字符）");
    default:
      return QStringLiteral("文件格式不正确，无法读取");
  }
}

class Reader {
 public:
  Reader(const QByteArray& xml, const QString& file) : xml_(xml) { result_.error.file = file; }

  TemplateResult run() {
    ReportTemplate t;
    t.file = result_.error.file;
    bool sawReport = false;
    // Any start element at top level whose name is not report fails with the root message.
    while (!xml_.atEnd() && ok_) {
      xml_.readNext();
      if (!xml_.isStartElement()) continue;
      if (xml_.name() != QLatin1String("report")) return fail(QStringLiteral("根元素必须是 report"));
      sawReport = true;
      readReport(t);
    }
    // Checked only while no message of ours is set, so the first problem reported is the one the
    // user sees.
    if (ok_ && xml_.hasError()) {
      // Qt's own text is English: the log keeps it, the user gets ours.
      qCWarning(lcReport).noquote() << "template" << result_.error.file << "line" << line()
                                    << xml_.errorString();
      fail(XmlErrorText(xml_.error()));
    }
    if (ok_ && !sawReport) fail(QStringLiteral("没有 report 元素"));
    // The template goes into the result only on success; the result's ok() is whether it holds
    // one.
    if (ok_) result_.tmpl = std::move(t);
    return result_;
  }

 private:
  int line() const { return static_cast<int>(xml_.lineNumber()); }

  // Keeps only the first failure, with the reader's line at that moment; later calls change
  // nothing. Returns the result so run can return fail(...) directly.
  TemplateResult fail(const QString& message) {
    if (ok_) {
      ok_ = false;
      result_.error.line = line();
      result_.error.message = message;
    }
    return result_;
  }

  // A missing or blank attribute gives the fallback. A negative or unreadable value fails but
  // still returns the fallback, so the caller goes on until ok_ stops the loops. For example,
  // width="-3" fails, while " 12.5 " reads as 12.5.
  double number(const char* attr, double fallback) {
    const QString v = xml_.attributes().value(QLatin1String(attr)).toString().trimmed();
    if (v.isEmpty()) return fallback;
    bool good = false;
    const double d = v.toDouble(&good);
    if (!good || d < 0) {
      fail(QStringLiteral("属性 %1 的值“%2”不是有效的数").arg(QLatin1String(attr), v));
      return fallback;
    }
    return d;
  }
  QString text(const char* attr) { return xml_.attributes().value(QLatin1String(attr)).toString(); }
  // Only true, 1 or yes count as set, in any case and with surrounding spaces; anything else, an
  // absent attribute included, is false.
  bool flag(const char* attr) {
    const QString v = text(attr).trimmed().toLower();
    return v == QLatin1String("true") || v == QLatin1String("1") || v == QLatin1String("yes");
  }

  // Any orientation other than landscape is portrait; the font attribute replaces the default
  // family only when it is non-empty.
  void readReport(ReportTemplate& t) {
    t.name = text("name");
    t.landscape = text("orientation").trimmed().toLower() == QLatin1String("landscape");
    t.margin = number("margin", 10);
    t.fontSize = number("size", 9);
    if (!text("font").isEmpty()) t.fontFamily = text("font");
    // readNextStartElement returns false at the report's end tag, which ends the loop.
    while (ok_ && xml_.readNextStartElement()) {
      if (xml_.name() != QLatin1String("band")) {
        fail(QStringLiteral("未知元素 %1").arg(xml_.name().toString()));
        return;
      }
      TemplateBand b;
      b.line = line();
      const QString type = text("type");
      bool known = false;
      // The names are distinct, so at most one entry matches even though the loop does not break.
      for (const BandName& n : kBands) {
        if (type == QLatin1String(n.name)) {
          b.type = n.type;
          known = true;
        }
      }
      if (!known) {
        fail(QStringLiteral("未知的带区类型“%1”").arg(type));
        return;
      }
      // A band without a height has height 0, and the items' heights default to the band's.
      b.height = number("height", 0);
      b.dataset = text("dataset");
      b.master = text("master");
      b.key = text("key");
      // Data bands need a dataset; detail rows also need master and key, checked in that order.
      if ((b.type == BandType::MasterData || b.type == BandType::DetailHeader ||
           b.type == BandType::DetailData) &&
          b.dataset.isEmpty()) {
        fail(QStringLiteral("数据带区缺少 dataset 属性"));
        return;
      }
      if (b.type == BandType::DetailData && (b.master.isEmpty() || b.key.isEmpty())) {
        fail(QStringLiteral("明细带区缺少 master 或 key 属性"));
        return;
      }
      // The band is kept even if an item failed, but ok_ is then false and run discards the whole
      // template.
      readItems(b);
      t.bands.push_back(std::move(b));
    }
  }

  void readItems(TemplateBand& b) {
    while (ok_ && xml_.readNextStartElement()) {
      TemplateItem it;
      it.line = line();
      const auto name = xml_.name();
      if (name == QLatin1String("text")) {
        it.kind = TemplateItem::Kind::Text;
        it.x = number("x", 0);
        it.y = number("y", 0);
        it.width = number("width", 0);
        // A size of 0 means the report's size, as TemplateItem::size documents.
        it.height = number("height", b.height);
        it.format = text("format");
        it.size = number("size", 0);
        it.bold = flag("bold");
        it.frame = flag("frame");
        const QString a = text("align").trimmed().toLower();
        // Any other align value, or none, keeps left alignment.
        if (a == QLatin1String("center"))
          it.align = Qt::AlignHCenter;
        else if (a == QLatin1String("right"))
          it.align = Qt::AlignRight;
        // Skips child elements and leaves the reader past the text's end tag, ready for the next
        // sibling.
        it.text = xml_.readElementText(QXmlStreamReader::SkipChildElements);
      } else if (name == QLatin1String("line")) {
        it.kind = TemplateItem::Kind::Line;
        // Stored as a start point plus an offset: x1=10, x2=190 gives x=10, width=180; an x2 below
        // x1 gives a negative width.
        it.x = number("x1", 0);
        it.y = number("y1", 0);
        it.width = number("x2", 0) - it.x;
        it.height = number("y2", 0) - it.y;
        it.penWidth = number("pen", 0.2);
        // Moves past the end tag, so the next readNextStartElement finds the next sibling.
        xml_.skipCurrentElement();
      } else if (name == QLatin1String("frame")) {
        it.kind = TemplateItem::Kind::Frame;
        it.x = number("x", 0);
        it.y = number("y", 0);
        it.width = number("width", 0);
        it.height = number("height", b.height);
        it.penWidth = number("pen", 0.2);
        xml_.skipCurrentElement();
      } else {
        fail(QStringLiteral("未知元素 %1").arg(name.toString()));
        return;
      }
      b.items.push_back(std::move(it));
    }
  }

  QXmlStreamReader xml_;
  TemplateResult result_;
  bool ok_ = true;
};

}  // namespace

// The first band of the type in file order, or nullptr when there is none.
const TemplateBand* ReportTemplate::band(BandType t) const {
  for (const TemplateBand& b : bands)
    if (b.type == t) return &b;
  return nullptr;
}

// Pointers into bands remain valid only while bands is not changed.
std::vector<const TemplateBand*> ReportTemplate::bandsOf(BandType t) const {
  std::vector<const TemplateBand*> out;
  for (const TemplateBand& b : bands)
    if (b.type == t) out.push_back(&b);
  return out;
}

QString TemplateError::text() const {
  const QString name = QFileInfo(file).fileName();
  if (line > 0) return QStringLiteral("报表模板 %1 第 %2 行：%3").arg(name).arg(line).arg(message);
  return QStringLiteral("报表模板 %1：%2").arg(name, message);
}

TemplateResult ParseTemplate(const QByteArray& xml, const QString& fileName) {
  return Reader(xml, fileName).run();
}

TemplateResult ReadTemplate(const QString& path) {
  QFile f(path);
  if (!f.exists()) {
    TemplateResult r;
    r.error = {path, 0, QStringLiteral("文件不存在")};
    return r;
  }
  if (!f.open(QIODevice::ReadOnly)) {
    TemplateResult r;
    r.error = {path, 0, QStringLiteral("无法读取文件")};
    return r;
  }
  return ParseTemplate(f.readAll(), path);
}

QString TemplatePath(const QString& appPath, const QString& stem) {
  // appPath is joined to the stem with no separator added.
  return appPath + stem + QLatin1String(kTemplateExtension);
}

QString BuiltInTemplatePath(const QString& stem) {
  return QStringLiteral(":/builtin_reports/") + stem + QLatin1String(kTemplateExtension);
}

TemplateResult ReadReportTemplate(const QString& appPath, const QString& stem) {
  const QString own = TemplatePath(appPath, stem);
  if (QFileInfo::exists(own)) return ReadTemplate(own);
  const QString builtIn = BuiltInTemplatePath(stem);
  if (QFileInfo::exists(builtIn)) return ReadTemplate(builtIn);
  // With neither file present, reading the folder's path yields its "file does not exist" error
  // naming that path.
  return ReadTemplate(own);
}

}  // namespace shop::report
