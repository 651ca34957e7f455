/*
 * Shows a report in a dialog as pages stacked one below another, painting only the pages in view.
 * One constructor lays the report out on a pool task in batches of 1, 2, 4 and so on up to 32
 * pages. Each batch is queued to the GUI thread, where addPages appends it and, on the last batch,
 * fills in the total page count. A flag shared with the task stops the layout once the dialog is
 * destroyed. Printing and PDF export are allowed only after the layout has finished, and they run
 * on the pool as well.
 */
#include "common/report/report_preview.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <functional>

#include "common/core/background.h"
#include "common/core/logging.h"
#include "common/report/report_print.h"
#include "common/ui/prompter.h"

namespace shop::report {

namespace {
constexpr int kGap = 12;           // pixels around and between the pages
constexpr double kMinScale = 1.0;  // pixels per millimetre
constexpr double kMaxScale = 12.0;
// The first batch is one page, so the first page shows at once; later ones
// grow, so a long report reaches the window in a few dozen hand-overs.
constexpr int kLargestBatch = 32;
}  // namespace

// The pages one below the other at the zoom; only those in view are drawn.
class ReportPagesView : public QAbstractScrollArea {
 public:
  explicit ReportPagesView(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("previewPages"));
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(40);
    // Scrolling updates the page label through onScrolled.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
      if (onScrolled) onScrolled();
    });
  }

  void setDocument(const ReportDocument* doc) {
    doc_ = doc;
    changed();
  }
  // More pages, or the count became known.
  void changed() {
    // In fit mode the scale follows the viewport: 654 px wide and a page 210 mm wide give
    // (654-24)/210 = 3.0 px per mm.
    if (fit_) fitWidth();
    updateBars();
    viewport()->update();
  }
  void setTotalKnown(bool known) {
    totalKnown_ = known;
    viewport()->update();
  }
  void zoom(double factor) {
    fit_ = false;
    // Zooming leaves fit mode; each step multiplies the scale, within 1 to 12 px per mm.
    scale_ = std::clamp(scale_ * factor, kMinScale, kMaxScale);
    changed();
  }
  void fitWidth() {
    fit_ = true;
    if (!doc_ || doc_->pageSize.width() <= 0) return;
    const double s = (viewport()->width() - 2.0 * kGap) / doc_->pageSize.width();
    scale_ = std::clamp(s, kMinScale, kMaxScale);
  }
  // The page at the top of the view, from 1; 0 without pages.
  int currentPage() const {
    if (!doc_ || doc_->pages.empty()) return 0;
    // The page whose span holds the view's top plus half a page height. With h 891, gap 12 and
    // scroll 1000: (1000+445)/903 = 1, so page 2 is shown.
    const int at = (verticalScrollBar()->value() + pageHeight() / 2) / std::max(1, pageHeight() + kGap);
    return std::clamp(at + 1, 1, static_cast<int>(doc_->pages.size()));
  }
  // The pages drawn by the last paint (tests and benches look).
  int lastPainted() const { return lastPainted_; }

  std::function<void()> onScrolled;

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QAbstractScrollArea::resizeEvent(e);
    changed();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), QColor(0x80, 0x80, 0x80));
    lastPainted_ = 0;
    if (!doc_ || doc_->pages.empty()) return;
    const int h = pageHeight(), w = pageWidth();
    const int top = verticalScrollBar()->value();
    // The page is centred when it fits the viewport; otherwise it starts at the gap and shifts
    // with the horizontal bar.
    const int left = std::max(kGap, (viewport()->width() - w) / 2) - horizontalScrollBar()->value();
    // Starts at the first page that can reach the view's top and stops once a page starts below
    // the viewport.
    const int first = std::max(0, (top - kGap) / (h + kGap));
    for (int i = first; i < static_cast<int>(doc_->pages.size()); ++i) {
      const int y = kGap + i * (h + kGap) - top;
      if (y > viewport()->height()) break;
      const QRect page(left, y, w, h);
      // A darker copy, offset by 3 px, draws a shadow under the page.
      p.fillRect(page.translated(3, 3), QColor(0x50, 0x50, 0x50));
      p.fillRect(page, Qt::white);
      p.save();
      p.translate(page.topLeft());
      p.setClipRect(QRect(0, 0, w, h));
      const ReportPage& rp = doc_->pages[static_cast<size_t>(i)];
      if (totalKnown_) {
        PaintPage(p, *doc_, rp, scale_);
      } else {
        // Laid out before the count is known: the count shows as "…".
        ReportPage shown = rp;
        for (DrawItem& d : shown.items) d.text.replace(TotalPagesMark(), QStringLiteral("…"));
        PaintPage(p, *doc_, shown, scale_);
      }
      p.restore();
      ++lastPainted_;
    }
  }

 private:
  int pageWidth() const { return doc_ ? static_cast<int>(std::lround(doc_->pageSize.width() * scale_)) : 0; }
  int pageHeight() const {
    return doc_ ? static_cast<int>(std::lround(doc_->pageSize.height() * scale_)) : 0;
  }
  void updateBars() {
    const int n = doc_ ? static_cast<int>(doc_->pages.size()) : 0;
    // Height of the whole stack: one gap, then each page followed by a gap.
    const int total = kGap + n * (pageHeight() + kGap);
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, std::max(0, total - viewport()->height()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setRange(0, std::max(0, pageWidth() + 2 * kGap - viewport()->width()));
  }

  const ReportDocument* doc_ = nullptr;
  double scale_ = 3.0;
  bool fit_ = true;
  bool totalKnown_ = false;
  int lastPainted_ = 0;
};

ReportPreview::ReportPreview(ReportTemplate tmpl, ReportData data, QWidget* parent)
    : QDialog(parent), doc_(std::make_shared<ReportDocument>()) {
  // The job owns the template and data and is shared with the task, so both outlive the layout
  // even if the dialog closes first.
  auto job = std::make_shared<std::pair<ReportTemplate, ReportData>>(std::move(tmpl), std::move(data));
  {
    // A throwaway layout supplies the name, font and page size before any page exists, so the view
    // can size itself.
    const ReportLayout probe(job->first, job->second);
    *doc_ = probe.frame();
  }
  build();
  const QPointer<ReportPreview> self(this);
  // The pages travel to the window in batches; a closed preview stops the
  // layout at the next batch.
  TaskPool().start([job, self, stop = stop_] {
    const auto hand = [&self](std::vector<ReportPage> pages, bool last) {
      // Pages go into a shared_ptr so the queued lambda can be copied while the pages are moved
      // only once.
      auto moved = std::make_shared<std::vector<ReportPage>>(std::move(pages));
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [self, moved, last] {
            // Queued on the application object, so it runs on the GUI thread. The QPointer turns a
            // batch that arrives after the dialog is gone into a no-op.
            if (self) self->addPages(std::move(*moved), last);
          },
          Qt::QueuedConnection);
    };
    try {
      ReportLayout layout(job->first, job->second);
      int batch = 1;
      while (!stop->load()) {
        // layOut returns false when the report ends or its check fails. Either way this batch is
        // handed over as the last one, and a failed check shows up as a finished report with no
        // pages.
        const bool more = layout.layOut(batch);
        hand(layout.takePages(), !more);
        if (!more) return;
        batch = std::min(batch * 2, kLargestBatch);
      }
    } catch (const std::exception& e) {
      qCWarning(lcReport) << "report layout failed:" << e.what();
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [self] {
            if (self) self->layoutFailed();
          },
          Qt::QueuedConnection);
    }
  });
}

ReportPreview::ReportPreview(ReportDocument doc, QWidget* parent)
    : QDialog(parent), doc_(std::make_shared<ReportDocument>(std::move(doc))) {
  build();
  laidOut_ = true;
  view_->setTotalKnown(true);
  view_->changed();
  showCounts();
}

// Stops the background layout at its next batch; pages already queued are dropped by the QPointer
// check.
ReportPreview::~ReportPreview() { stop_->store(true); }

void ReportPreview::build() {
  setObjectName(doc_->name + QStringLiteral("Preview"));
  setWindowTitle(QStringLiteral("报表预览"));
  resize(1000, 680);
  const auto button = [this](const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QLatin1String(name));
    // None of the buttons becomes the dialog's default button.
    b->setAutoDefault(false);
    return b;
  };
  printBtn = button("printBtn", QStringLiteral("打印"));
  pdfBtn = button("pdfBtn", QStringLiteral("导出PDF"));
  auto* zoomOut = button("zoomOutBtn", QStringLiteral("缩小"));
  auto* zoomIn = button("zoomInBtn", QStringLiteral("放大"));
  auto* fit = button("fitBtn", QStringLiteral("适合宽度"));
  auto* close = button("closeBtn", QStringLiteral("关闭"));
  pageLbl = new QLabel(this);
  pageLbl->setObjectName("pageLbl");
  layoutLbl = new QLabel(this);
  layoutLbl->setObjectName("layoutLbl");
  layoutLbl->setStyleSheet(QStringLiteral("color: #1f5fbf;"));
  view_ = new ReportPagesView(this);
  view_->setDocument(doc_.get());
  view_->onScrolled = [this] { showCounts(); };
  auto* bar = new QHBoxLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{printBtn, pdfBtn, zoomOut, zoomIn, fit})
    bar->addWidget(w);
  bar->addStretch();
  bar->addWidget(layoutLbl);
  bar->addWidget(pageLbl);
  bar->addWidget(close);
  auto* v = new QVBoxLayout(this);
  v->addLayout(bar);
  v->addWidget(view_, 1);
  connect(printBtn, &QPushButton::clicked, this, [this] { printClick(); });
  connect(pdfBtn, &QPushButton::clicked, this, [this] { pdfClick(); });
  connect(zoomOut, &QPushButton::clicked, this, [this] { view_->zoom(1 / 1.25); });
  connect(zoomIn, &QPushButton::clicked, this, [this] { view_->zoom(1.25); });
  connect(fit, &QPushButton::clicked, this, [this] {
    // fitWidth only sets the scale; changed() then resizes the scroll bars and repaints.
    view_->fitWidth();
    view_->changed();
  });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  showCounts();
}

int ReportPreview::pageCount() const { return static_cast<int>(doc_->pages.size()); }

void ReportPreview::addPages(std::vector<ReportPage> pages, bool last) {
  for (ReportPage& p : pages) doc_->pages.push_back(std::move(p));
  if (last) {
    laidOut_ = true;
    const int total = pageCount();
    // The last batch fixes the count, and pages shown earlier with "…" get the real number too.
    for (ReportPage& p : doc_->pages) ResolveTotalPages(p, total);
    view_->setTotalKnown(true);
  }
  view_->changed();
  showCounts();
  Q_EMIT pagesShown(pageCount());
  if (last) Q_EMIT layoutEnded(pageCount());
}

void ReportPreview::layoutFailed() {
  laidOut_ = false;
  stop_->store(true);
  // Shows the pages laid out so far and disables printing and export, since those need the whole
  // report.
  layoutLbl->setText(QStringLiteral("报表未能排完，只显示前 %1 页").arg(pageCount()));
  printBtn->setEnabled(false);
  pdfBtn->setEnabled(false);
}

void ReportPreview::showCounts() {
  const int n = pageCount();
  // While the layout runs, the total is unknown, so only the current page and the number laid out
  // so far are shown.
  if (laidOut_) {
    layoutLbl->clear();
    pageLbl->setText(QStringLiteral("第 %1 页 / 共 %2 页").arg(view_->currentPage()).arg(n));
  } else {
    layoutLbl->setText(QStringLiteral("正在排版，已排 %1 页……").arg(n));
    pageLbl->setText(n > 0 ? QStringLiteral("第 %1 页").arg(view_->currentPage()) : QString());
  }
  // Printing takes the whole report.
  printBtn->setEnabled(laidOut_ && !painting_);
  pdfBtn->setEnabled(laidOut_ && !painting_);
}

void ReportPreview::paintOnPool(const QString& waitText, std::function<QString(const ReportDocument&)> paint,
                                const QString& file) {
  // painting_ disables both buttons until the result arrives, so only one print or export runs at
  // a time.
  painting_ = true;
  showCounts();
  layoutLbl->setText(waitText);
  // The pages no longer change once laid out: the task reads them as they are.
  RunTask(
      this, [doc = std::shared_ptr<const ReportDocument>(doc_), paint] { return paint(*doc); },
      [this, file](TaskResult<QString> r) {
        painting_ = false;
        showCounts();
        // An exception from the task and a returned message both show an error box; empty text
        // means success.
        if (!r.ok()) {
          ui::ShowErrorBox(r.error);
        } else if (!r.value->isEmpty()) {
          ui::ShowErrorBox(*r.value);
        } else if (!file.isEmpty()) {
          // A long report takes a minute: the bar keeps saying where it went.
          layoutLbl->setText(ui::ExportedToText(file));
          ui::ShowExportedTo(file, openPath_, QStringLiteral("打开PDF文件"));
        }
      });
}

void ReportPreview::printClick() {
  if (!laidOut_ || painting_) return;
  // Shared with the painting task, so the printer outlives this method.
  auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
  printer->setDocName(doc_->name);
  QPrintDialog dialog(printer.get(), this);
  if (dialog.exec() != QDialog::Accepted) return;
  printTo(printer);
}

void ReportPreview::printTo(std::shared_ptr<QPrinter> printer) {
  if (!laidOut_ || painting_) return;
  // "打印到文件" in the print dialog writes a PDF: it is an export like 导出PDF.
  const QString file = printer->outputFormat() == QPrinter::PdfFormat ? printer->outputFileName() : QString();
  paintOnPool(
      file.isEmpty() ? QStringLiteral("正在打印……") : QStringLiteral("正在打印到文件……"),
      [printer, file](const ReportDocument& doc) {
        if (PrintDocument(*printer, doc)) return QString();
        return file.isEmpty() ? QStringLiteral("打印失败，请检查打印机")
                              : QStringLiteral("无法写入文件 %1").arg(QFileInfo(file).fileName());
      },
      file);
}

void ReportPreview::pdfClick() {
  if (!laidOut_ || painting_) return;
  const std::optional<QString> path =
      ui::SaveFileName(QStringLiteral("导出PDF"), doc_->name + QStringLiteral(".pdf"),
                       QStringLiteral("PDF 文件 (*.pdf)"), QStringLiteral("pdf"));
  // A cancelled or empty file choice does nothing.
  if (!path || path->isEmpty()) return;
  paintOnPool(
      QStringLiteral("正在导出PDF……"),
      [target = *path](const ReportDocument& doc) {
        QString why;
        // ExportPdf fills why on failure, and that text becomes the error box message.
        return ExportPdf(doc, target, &why) ? QString() : why;
      },
      *path);
}

}  // namespace shop::report
