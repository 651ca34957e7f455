#pragma once
// Report templates: our own XML band layout (extension .xrpt), one file per
// report in the program folder, read anew by every report command.
//
//   <report name="dayReport" orientation="portrait" margin="10" size="9">
//     <band type="title" height="16">
//       <text x="0" y="0" width="190" height="8" align="center" size="14" bold="true">[riqi]</text>
//     </band>
//     <band type="masterData" dataset="Dataset1" height="6">
//       <text x="0" y="0" width="30" height="6" format="￥0.00">[Dataset1."total_money"]</text>
//       <line x1="0" y1="6" x2="190" y2="6"/>
//       <frame x="0" y="0" width="190" height="6"/>
//     </band>
//     <band type="detailData" dataset="order_detail" master="Dataset1" key="order_id" height="5">…</band>
//   </report>
//
// Lengths are millimetres on an A4 page; bands: title, pageHeader,
// masterData, detailHeader, detailData, summary, pageFooter. A detailHeader
// (dataset="order_detail") heads the lines of each master row that has any,
// so lines carry headings of their own rather than the master's. A text holds literal parts and
// [dataset."field"], [variable], [SUM(dataset."field")], [Page#] and
// [TotalPages#]; its format applies to every value in it.
#include <QString>
#include <optional>
#include <vector>

namespace shop::report {

enum class BandType { Title, PageHeader, MasterData, DetailHeader, DetailData, Summary, PageFooter };

struct TemplateItem {
  enum class Kind { Text, Line, Frame };
  Kind kind = Kind::Text;
  double x = 0, y = 0, width = 0, height = 0;  // a line: x,y to x+width,y+height
  QString text;
  QString format;
  Qt::Alignment align = Qt::AlignLeft;
  double size = 0;  // points; 0: the report's size
  bool bold = false;
  bool frame = false;  // a text with a box around it
  double penWidth = 0.2;
  int line = 0;  // where it stands in the file
};

struct TemplateBand {
  BandType type = BandType::MasterData;
  double height = 0;
  QString dataset;
  QString master;  // detail: the master dataset
  QString key;     // detail: the field both share
  std::vector<TemplateItem> items;
  int line = 0;
};

struct ReportTemplate {
  QString name;
  QString file;
  bool landscape = false;
  double margin = 10;
  double fontSize = 9;
  QString fontFamily = QStringLiteral("WenQuanYi Micro Hei");
  std::vector<TemplateBand> bands;

  const TemplateBand* band(BandType t) const;
  std::vector<const TemplateBand*> bandsOf(BandType t) const;
};

// A problem with a template, with where it is.
struct TemplateError {
  QString file;
  int line = 0;
  QString message;
  // "报表模板 dayReport.xrpt 第 3 行：…", as the error box shows it.
  QString text() const;
};

struct TemplateResult {
  std::optional<ReportTemplate> tmpl;
  TemplateError error;
  bool ok() const { return tmpl.has_value(); }
};

[[nodiscard]] TemplateResult ReadTemplate(const QString& path);
TemplateResult ParseTemplate(const QByteArray& xml, const QString& fileName);

// The template file of a report stem ("dayReport") in the program folder.
QString TemplatePath(const QString& appPath, const QString& stem);
inline constexpr const char* kTemplateExtension = ".xrpt";
// The template of a stem built into the program (a Qt resource).
QString BuiltInTemplatePath(const QString& stem);
// The folder's template when the folder has one (a shop's own layout wins),
// else the built-in one; a stem with neither is "文件不存在" for the folder's file.
[[nodiscard]] TemplateResult ReadReportTemplate(const QString& appPath, const QString& stem);

}  // namespace shop::report
