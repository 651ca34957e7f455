/*
 * Lays out and prints price labels. LayOutLabel turns a queue row, a page size in dots and a
 * text-measuring function into positioned items or a refusal, and DrawLabel replays those items on
 * any PrintJob. RenderLabel runs the same pair on an ImageJob backed by a QImage, so the preview
 * measures and draws text as a print does. PrintLabelsOn and PrintLabels lay out the whole queue
 * first, then draw one label a page. Sizes move between millimetres and dots through Dots and
 * Millimetres at the job's dpi.
 */
#include "backoffice/labels/label_layout.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "common/core/logging.h"
#include "common/core/text/numbers.h"
#include "common/ui/qr_image.h"

namespace shop::bo {

namespace {

const QString kLabelFamily = platform::kReceiptTitleFamily;
constexpr double kNameTopMm = 0.47;
constexpr double kPriceTopMm = 4.62;
constexpr double kBarsTopMm = 9.15;
constexpr double kTextPoints = 9;
constexpr double kCodePoints = 6;
// The size the scale is measured from; smaller labels keep scale 1.
constexpr double kDesignWidthMm = 40;
constexpr double kDesignHeightMm = 30;

int WholeMillimetres(const QString& text) {
  const std::optional<int64_t> v = ParseWholeNumber(text.toStdString());
  // Text that does not parse, or lies outside 1 to 1000, gives 0, which callers take as no size.
  return v && *v > 0 && *v <= 1000 ? static_cast<int>(*v) : 0;
}

// Rounds to the nearest dot: 1.5 mm at 203 dpi is 1.5 × 203 / 25.4 ≈ 11.99, so 12 dots.
int Dots(double mm, int dpi) { return static_cast<int>(std::lround(mm * dpi / 25.4)); }
double Millimetres(int dots, int dpi) { return dots * 25.4 / dpi; }
// Font sizes in half points, as printer drivers take them.
double Rounded(double points) { return std::round(points * 2) / 2; }

// The text cut at the end, with "…", so that it is no wider than width.
QString Fitted(const QString& text, const platform::PrintFont& font, int width,
               const LabelTextWidth& textWidth) {
  // Characters are dropped from the end one at a time, each time measuring the cut text plus the
  // ellipsis; an empty result means not even the ellipsis fits, and the caller then draws nothing.
  if (textWidth(text, font) <= width) return text;
  const QString ellipsis = QStringLiteral("…");
  QString cut = text;
  while (!cut.isEmpty() && textWidth(cut + ellipsis, font) > width) cut.chop(1);
  return cut.isEmpty() ? QString() : cut + ellipsis;
}

// The height is forced to one row and each module becomes dotsPerModule pixels wide without
// smoothing, e.g. 101 modules at 3 dots give 303 × 1; the bars item's rectangle stretches it down
// later.
QImage Widened(const QImage& modules, int dotsPerModule) {
  return modules.scaled(modules.width() * dotsPerModule, 1, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

QFont ImageFont(const platform::PrintFont& f, int dpi) {
  QFont q(f.family);
  // The pixel size equals the line step, at least 1, so text fits the one-step-high box drawText
  // gives it.
  q.setPixelSize(std::max(1, platform::LineStep(f, dpi)));
  return q;
}

// A print job on a picture, drawing as the printer's job does: texts from
// their top-left corner in a font whose height is the line step, pictures
// stretched without smoothing.
class ImageJob : public platform::PrintJob {
 public:
  ImageJob(QImage& image, int dpi) : image_(image), dpi_(dpi) {
    // Filled first, since a newly made QImage's pixels are not set.
    image_.fill(Qt::white);
    painter_.begin(&image_);
    painter_.setPen(Qt::black);
    // Without smoothing the one-row bars image stays sharp black and white when drawImage
    // stretches it.
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
  }
  platform::PageMetrics metrics() const override { return {image_.width(), image_.height(), dpi_}; }
  int textWidth(const QString& text, const platform::PrintFont& font) override {
    return QFontMetrics(ImageFont(font, dpi_), &image_).horizontalAdvance(text);
  }
  bool drawText(int x, int y, const QString& text, const platform::PrintFont& font) override {
    painter_.setFont(ImageFont(font, dpi_));
    // The box runs from x to the image's right edge, at least 1 wide, and one line step down;
    // TextDontClip lets overhanging glyphs still show.
    painter_.drawText(QRect(x, y, std::max(1, image_.width() - x), platform::LineStep(font, dpi_)),
                      Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, text);
    return true;
  }
  bool drawImage(const QRect& target, const QImage& image) override {
    painter_.drawImage(target, image);
    return true;
  }
  // A picture holds a single label, so a second page cannot start.
  bool newPage() override { return false; }
  bool finish() override {
    painter_.end();
    return true;
  }
  void abort() override { painter_.end(); }
  QString error() const override { return {}; }

 private:
  QImage& image_;
  int dpi_;
  QPainter painter_;
};

}  // namespace

QSizeF LabelSizeFromBoxes(const QString& widthText, const QString& heightText) {
  const int w = WholeMillimetres(widthText);
  const int h = WholeMillimetres(heightText);
  // Each side falls back on its own: width "55" and height "x" give 55 × 30.
  return QSizeF(w > 0 ? w : 40, h > 0 ? h : 30);
}

// At 3 pixels a millimetre a 40 mm box gives 120; drawPreview divides by 3 to get millimetres
// back.
int PreviewSide(const QString& boxText) { return WholeMillimetres(boxText) * 3; }

QString LabelPriceText(double price) {
  return QStringLiteral("￥") + QString::fromStdString(MoneyText(price));
}

LabelLayout LayOutLabel(const LabelRow& row, const QSize& pageDots, int dpi,
                        const LabelTextWidth& textWidth) {
  LabelLayout out;
  const int margin = std::max(1, Dots(kLabelMarginMm, dpi));
  const int left = margin;
  // The width between both margins, never negative.
  const int usable = std::max(0, pageDots.width() - 2 * margin);
  // The layout is drawn for 40 x 30 mm; a larger label gets it larger, as
  // far as both its sides allow, so that its texts and digits grow with it.
  const double scale = std::max(1.0, std::min(Millimetres(pageDots.width(), dpi) / kDesignWidthMm,
                                              Millimetres(pageDots.height(), dpi) / kDesignHeightMm));
  // Worked: a 60 × 40 mm page gives a scale of min(1.5, about 1.333), so about 1.333, and text of
  // 9 × 1.333 = 12 pt and the code of 6 × 1.333 = 8 pt after rounding to half points.
  const platform::PrintFont text{kLabelFamily, Rounded(kTextPoints * scale)};
  const platform::PrintFont small{kLabelFamily, Rounded(kCodePoints * scale)};
  const int textStep = platform::LineStep(text, dpi);
  const int codeStep = platform::LineStep(small, dpi);
  auto addText = [&](int top, int step, const QString& s, const platform::PrintFont& font) {
    const QString fitted = Fitted(s, font, usable, textWidth);
    if (!fitted.isEmpty())
      out.items.push_back(
          {LabelItem::Kind::Text, QRect(left, top, usable, step), fitted, font.pointSize, {}});
  };
  // Tops scale with the label: on that 60 × 40 page the price sits near 4.62 × 1.333 ≈ 6.16 mm.
  addText(Dots(kNameTopMm * scale, dpi), textStep, row.name, text);
  addText(Dots(kPriceTopMm * scale, dpi), textStep, LabelPriceText(row.price), text);

  const int barsTop = Dots(kBarsTopMm * scale, dpi);
  const QImage modules = ui::RenderCode128B(row.code);
  // A null image means RenderCode128B gave no symbol for the code; the label then has no bars and
  // dotsPerModule stays 0.
  if (modules.isNull()) {
    addText(barsTop, textStep, row.code, text);
    return out;
  }
  // Every module the same whole number of dots, as many as the page's width
  // allows with the quiet zones, no wider than the widest module.
  const int span = modules.width() + 2 * kLabelQuietModules;
  const int widest = std::max(1, Dots(kLabelMaxModuleMm, dpi));
  // Worked at 203 dpi on a 40 mm label: margin 12, usable 320 − 24 = 296; a 101-module code gives
  // span 121, so 296 / 121 = 2 dots, under the widest of 3.
  const int dotsPerModule = std::min(usable / span, widest);
  // The bars take the height down to the code at the bottom margin, so that
  // no label keeps an empty lower part; on a tall label no more than half
  // its height.
  const int tallest = std::max(Dots(kLabelBarsHeightMm * scale, dpi), pageDots.height() / 2);
  const int barsHeight = std::min(tallest, pageDots.height() - margin - codeStep - barsTop);
  // Integer division gives 0 when the span fits not even at one dot a module; the width asked for
  // is span plus both margins, rounded up to whole millimetres.
  if (dotsPerModule < 1) {
    const int needed = span + 2 * margin;
    out.refusal = QStringLiteral("标签宽度不够，条码“%1”至少要%2毫米宽")
                      .arg(row.code)
                      .arg(static_cast<int>(std::ceil(Millimetres(needed, dpi))));
    return out;
  }
  // The height asked for is the bars' top plus the least bar height, the code line and the margin,
  // rounded up.
  if (barsHeight < Dots(kLabelMinBarsHeightMm, dpi)) {
    const int needed = barsTop + Dots(kLabelMinBarsHeightMm, dpi) + codeStep + margin;
    out.refusal = QStringLiteral("标签高度不够，条码至少要%1毫米高")
                      .arg(static_cast<int>(std::ceil(Millimetres(needed, dpi))));
    return out;
  }
  out.dotsPerModule = dotsPerModule;
  // The left quiet zone lies inside the margin, so the bars start ten modules in.
  const int barsLeft = left + kLabelQuietModules * dotsPerModule;
  const QImage bars = Widened(modules, dotsPerModule);
  out.items.push_back(
      {LabelItem::Kind::Bars, QRect(barsLeft, barsTop, bars.width(), barsHeight), {}, 0, bars});
  // The code is cut to the width from the bars' left edge to the right margin, though its box is
  // only as wide as the bars.
  const QString code = Fitted(row.code, small, usable - (barsLeft - left), textWidth);
  out.items.push_back({LabelItem::Kind::Text,
                       QRect(barsLeft, barsTop + barsHeight, bars.width(), codeStep),
                       code,
                       small.pointSize,
                       {}});
  return out;
}

bool DrawLabel(platform::PrintJob& job, const LabelLayout& layout) {
  for (const LabelItem& item : layout.items) {
    // Text is drawn in the label family at the points stored in the item; the first failed call
    // stops the label.
    const bool ok = item.kind == LabelItem::Kind::Bars
                        ? job.drawImage(item.dots, item.bars)
                        : job.drawText(item.dots.x(), item.dots.y(), item.text, {kLabelFamily, item.points});
    if (!ok) return false;
  }
  return true;
}

QImage RenderLabel(const LabelRow& row, const QSizeF& pageMm, int dpi) {
  // A size the image cannot hold gives a null image, returned as it is.
  QImage image(Dots(pageMm.width(), dpi), Dots(pageMm.height(), dpi), QImage::Format_RGB32);
  if (image.isNull()) return image;
  ImageJob job(image, dpi);
  // Text is measured by the same job that draws it, so the cuts match the picture.
  const LabelLayout layout =
      LayOutLabel(row, image.size(), dpi,
                  [&job](const QString& t, const platform::PrintFont& f) { return job.textWidth(t, f); });
  (void)DrawLabel(job, layout);  // a picture never fails
  (void)job.finish();
  return image;
}

LabelPrintResult PrintLabelsOn(platform::PrintJob& job, const std::vector<LabelRow>& rows) {
  LabelPrintResult out;
  // The layout uses the job's own page size and dpi.
  const platform::PageMetrics page = job.metrics();
  const auto measure = [&job](const QString& t, const platform::PrintFont& f) { return job.textWidth(t, f); };
  // Every label is laid out before the first is drawn: a queue holding one
  // that its page cannot carry prints none.
  std::vector<LabelLayout> layouts;
  layouts.reserve(rows.size());
  for (const LabelRow& row : rows) {
    layouts.push_back(LayOutLabel(row, QSize(page.width, page.height), page.dpi, measure));
    // The first refusal aborts the job before anything is drawn and leaves printed empty.
    if (!layouts.back().refusal.isEmpty()) {
      out.message = layouts.back().refusal;
      job.abort();
      return out;
    }
  }
  std::vector<int64_t> drawn;
  for (size_t i = 0; i < rows.size(); ++i) {
    // Each label after the first starts a new page; a failed page or draw aborts the job, and
    // labels drawn before it are not reported as printed.
    if ((i > 0 && !job.newPage()) || !DrawLabel(job, layouts[i])) {
      out.message = job.error().isEmpty() ? QStringLiteral("打印条码时出错") : job.error();
      job.abort();
      return out;
    }
    drawn.push_back(rows[i].rowid);
  }
  // A failed finish also leaves printed empty.
  if (!job.finish()) {
    out.message = job.error().isEmpty() ? QStringLiteral("打印条码时出错") : job.error();
    return out;
  }
  out.ok = true;
  out.printed = std::move(drawn);
  return out;
}

LabelPrintResult PrintLabels(platform::ReceiptPrinter& printer, const QString& printerName,
                             const QSizeF& pageMm, const std::vector<LabelRow>& rows) {
  LabelPrintResult out;
  // An empty queue succeeds without beginning a job.
  if (rows.empty()) {
    out.ok = true;
    return out;
  }
  // An empty name takes the default printer; an empty default means no printer at all.
  const QString name = printerName.isEmpty() ? printer.defaultName() : printerName;
  if (name.isEmpty()) {
    out.message = QStringLiteral("没有可用的打印机，请先安装打印机");
    return out;
  }
  QString error;
  // The job is sized in millimetres; the layout then works on the dots its metrics report.
  std::unique_ptr<platform::PrintJob> job = printer.beginSizedJob(name, pageMm, &error);
  if (!job) {
    qCWarning(lcBackoffice) << "label job did not begin:" << error;
    out.message = error.isEmpty() ? QStringLiteral("打印机无法开始打印") : error;
    return out;
  }
  return PrintLabelsOn(*job, rows);
}

QString LabelsPrintedText(size_t count) {
  // 3 gives "已打印3张标签…".
  return QStringLiteral("已打印%1张标签，已从待打印列表中移除").arg(count);
}

}  // namespace shop::bo
