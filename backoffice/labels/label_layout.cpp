#include "backoffice/labels/label_layout.h"

#include <QFont>
#include <QPainter>

#include "common/core/logging.h"
#include "common/core/text/numbers.h"
#include "common/ui/qr_image.h"
#include "platform/receipt_printer.h"

namespace shop::bo {

namespace {

const QString kLabelFamily = platform::kReceiptTitleFamily;
constexpr double kBarsHeightMm = 9.2;  // of the barcode's 12; its code goes under the bars

int WholeMillimetres(const QString& text) {
  const std::optional<int64_t> v = ParseWholeNumber(text.toStdString());
  return v && *v > 0 && *v <= 1000 ? static_cast<int>(*v) : 0;
}

}  // namespace

QSizeF LabelSizeFromBoxes(const QString& widthText, const QString& heightText) {
  const int w = WholeMillimetres(widthText);
  const int h = WholeMillimetres(heightText);
  return QSizeF(w > 0 ? w : 40, h > 0 ? h : 30);
}

int PreviewSide(const QString& boxText) { return WholeMillimetres(boxText) * 3; }

QString LabelPriceText(double price) {
  return QStringLiteral("￥") + QString::fromStdString(MoneyText(price));
}

std::vector<LabelItem> LabelLayout(const LabelRow& row) {
  std::vector<LabelItem> items;
  items.push_back({LabelItem::Kind::Text, QRectF(0, 0.47, 44, 4), row.name, 9, {}});
  items.push_back({LabelItem::Kind::Text, QRectF(0, 4.62, 40, 4), LabelPriceText(row.price), 9, {}});
  const QImage bars = ui::RenderCode128B(row.code);
  if (bars.isNull()) {
    items.push_back({LabelItem::Kind::Text, QRectF(0, 9.15, 32.54, 12), row.code, 9, {}});
  } else {
    items.push_back({LabelItem::Kind::Bars, QRectF(0, 9.15, 32.54, kBarsHeightMm), {}, 0, bars});
    items.push_back({LabelItem::Kind::Text, QRectF(0, 9.15 + kBarsHeightMm, 32.54, 12 - kBarsHeightMm), row.code, 6, {}});
  }
  return items;
}

bool DrawLabel(platform::PrintJob& job, const LabelRow& row) {
  const double px = job.metrics().dpi / 25.4;
  for (const LabelItem& item : LabelLayout(row)) {
    const QRect target(qRound(item.mm.x() * px), qRound(item.mm.y() * px), qRound(item.mm.width() * px),
                       qRound(item.mm.height() * px));
    const bool ok = item.kind == LabelItem::Kind::Bars
                        ? job.drawImage(target, item.bars)
                        : job.drawText(target.x(), target.y(), item.text, {kLabelFamily, item.points});
    if (!ok) return false;
  }
  return true;
}

void PaintLabel(QPainter& painter, const LabelRow& row, double pxPerMm) {
  painter.save();
  painter.setPen(Qt::black);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  for (const LabelItem& item : LabelLayout(row)) {
    const QRectF r(item.mm.x() * pxPerMm, item.mm.y() * pxPerMm, item.mm.width() * pxPerMm,
                   item.mm.height() * pxPerMm);
    if (item.kind == LabelItem::Kind::Bars) {
      painter.drawImage(r, item.bars);
      continue;
    }
    QFont f(kLabelFamily);
    // Points at 72 a inch, as the printer takes them.
    f.setPixelSize(std::max(6, qRound(item.points / 72.0 * 25.4 * pxPerMm)));
    painter.setFont(f);
    painter.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, item.text);
  }
  painter.restore();
}

LabelPrintResult PrintLabelsOn(platform::PrintJob& job, const std::vector<LabelRow>& rows) {
  LabelPrintResult out;
  std::vector<int64_t> drawn;
  for (size_t i = 0; i < rows.size(); ++i) {
    if ((i > 0 && !job.newPage()) || !DrawLabel(job, rows[i])) {
      out.message = job.error().isEmpty() ? QStringLiteral("打印条码时出错") : job.error();
      job.abort();
      return out;
    }
    drawn.push_back(rows[i].rowid);
  }
  if (!job.finish()) {
    out.message = job.error().isEmpty() ? QStringLiteral("打印条码时出错") : job.error();
    return out;
  }
  out.ok = true;
  out.printed = std::move(drawn);
  return out;
}

LabelPrintResult PrintLabels(platform::ReceiptPrinter& printer, const QString& printerName, const QSizeF& pageMm,
                             const std::vector<LabelRow>& rows) {
  LabelPrintResult out;
  if (rows.empty()) {
    out.ok = true;
    return out;
  }
  const QString name = printerName.isEmpty() ? printer.defaultName() : printerName;
  if (name.isEmpty()) {
    out.message = QStringLiteral("没有可用的打印机，请先安装打印机");
    return out;
  }
  QString error;
  std::unique_ptr<platform::PrintJob> job = printer.beginSizedJob(name, pageMm, &error);
  if (!job) {
    qCWarning(lcBackoffice) << "label job did not begin:" << error;
    out.message = error.isEmpty() ? QStringLiteral("打印机无法开始打印") : error;
    return out;
  }
  return PrintLabelsOn(*job, rows);
}

}  // namespace shop::bo
