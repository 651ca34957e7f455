#pragma once
// Drawing a laid-out report: onto any painter device, into a PDF file, or in
// the print preview (which prints to any CUPS printer).
#include <QString>
#include <functional>

#include "common/report/report_document.h"
#include "common/ui/prompter.h"

class QDialog;
class QFont;
class QPainter;
class QPrinter;
class QWidget;

namespace shop::report {

// Paints one page; the painter's device is dotsPerMm device pixels per millimetre.
// A text wider than its box is cut with "…" rather than mid-letter.
void PaintPage(QPainter& painter, const ReportDocument& doc, const ReportPage& page, double dotsPerMm);
// Where a text item's letters fall on its page, in millimetres, as PaintPage
// draws them (its box less half a millimetre each side; the text's whole
// width, even where it would be cut).
QRectF TextInk(const ReportDocument& doc, const DrawItem& item);
// Paints every page onto the printer, a new page between them. False when the
// printer cannot be drawn on.
[[nodiscard]] bool PrintDocument(QPrinter& printer, const ReportDocument& doc);
// Writes the document as a PDF file; false with a message when it cannot.
[[nodiscard]] bool ExportPdf(const ReportDocument& doc, const QString& path, QString* error);
// Shows the preview of a laid-out report modally; run replaces exec()
// (tests record the dialog).
void ShowPreview(ReportDocument doc, QWidget* parent, const std::function<void(QDialog&)>& run = {});

// Reads the template of stem (the program folder's, else the built-in one)
// and shows the preview, which lays the report out over data on the task
// pool page by page (report_preview.h). A missing or broken template, or a
// dataset the data lacks, shows the error box naming the file and line and
// returns false.
// openPath opens the folder or file of a PDF once it is written (see
// ReportPreview::setOpenPath).
bool RunReport(const QString& appPath, const QString& stem, ReportData data, QWidget* parent,
               const std::function<void(QDialog&)>& run = {}, const ui::OpenPath& openPath = {});

}  // namespace shop::report
