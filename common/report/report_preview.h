#pragma once
// The preview of a report. The report is laid out on the task pool a few
// pages at a time, so a report of hundreds of pages never holds the window:
// each page is shown as soon as it is complete, the page count once the
// last one is. Only the pages in view are drawn. Printing and the PDF take
// the whole report and run on the pool as well; they wait for the layout to
// end.
#include <QDialog>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

#include "common/report/report_document.h"
#include "common/report/report_template.h"
#include "common/ui/prompter.h"

class QLabel;
class QPrinter;
class QPushButton;

namespace shop::report {

class ReportPagesView;

class ReportPreview : public QDialog {
  Q_OBJECT

 public:
  // Lays tmpl out over data (bound as check() of ReportLayout wants; the
  // caller checked them). The dialog is named after the template:
  // "<name>Preview".
  ReportPreview(ReportTemplate tmpl, ReportData data, QWidget* parent = nullptr);
  // A report laid out already.
  ReportPreview(ReportDocument doc, QWidget* parent = nullptr);
  // Stops the layout: the pages still to come are not laid out.
  ~ReportPreview() override;

  // Pages shown so far; the layout has ended (the count is final).
  int pageCount() const;
  bool laidOut() const { return laidOut_; }
  // The pages so far ([TotalPages#] resolved once laid out).
  const ReportDocument& document() const { return *doc_; }

  void printClick();
  void pdfClick();
  // Prints on a printer the print dialog set up (tests hand in a PDF printer).
  void printTo(std::shared_ptr<QPrinter> printer);
  // What opens the folder or the file once the PDF or a print to a file is
  // written ("已导出到 …"); the desktop's program when not set.
  void setOpenPath(ui::OpenPath open) { openPath_ = std::move(open); }

 Q_SIGNALS:
  void pagesShown(int count);
  void layoutEnded(int pages);

 private:
  void build();
  void addPages(std::vector<ReportPage> pages, bool last);
  void layoutFailed();
  void showCounts();
  // Runs the document's painting on the pool, telling the user what it
  // waits for; paint answers why it failed, empty when it did not. A painting
  // into a file (file not empty) says where it went once it is written.
  void paintOnPool(const QString& waitText, std::function<QString(const ReportDocument&)> paint,
                   const QString& file = {});

  std::shared_ptr<ReportDocument> doc_;
  std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
  bool laidOut_ = false;
  bool painting_ = false;
  ui::OpenPath openPath_;
  ReportPagesView* view_;
  QLabel* pageLbl;
  QLabel* layoutLbl;
  QPushButton* printBtn;
  QPushButton* pdfBtn;
};

}  // namespace shop::report
