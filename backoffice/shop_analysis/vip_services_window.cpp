/*
 * The VIP window makes one page for each row of a static table, in table order. Each page comes
 * from its factory, given a context that holds the data module, the window's own options and the
 * window itself. The pages are kept in a stacked widget and in a list. When the program shows the
 * window, it reads the "startPage" property, makes that page current and activates it. Pages can
 * also be looked up by their object name.
 */
#include "backoffice/shop_analysis/vip_services_window.h"

#include <QLabel>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "backoffice/shared/page_base.h"
#include "backoffice/shared/page_host.h"
#include "backoffice/shop_analysis/analysis_page.h"
#include "backoffice/shop_analysis/analysis_tools.h"
#include "backoffice/shop_analysis/health_check_page.h"
#include "backoffice/shop_analysis/services_page.h"
#include "common/ui/guard.h"

namespace shop::bo {

const std::vector<ZengzhiPage>& ZengzhiPages() {
  // Built once, on the first call; a row's position plus one is its startPage number.
  static const std::vector<ZengzhiPage> pages = {
      {"vipSheet", &CreateServicesPage},
      {"yejiSheet", &CreateAnalysisPage},
      {"tijianSheet", &CreateHealthPage},
  };
  return pages;
}

Tzengzhifrm::Tzengzhifrm(TDM& dm, ZengzhiOptions options, QWidget* parent)
    : QDialog(parent), dm_(dm), options_(std::move(options)) {
  setObjectName("Tzengzhifrm");
  setWindowTitle(QStringLiteral("VIP服务"));
  // Its own size serves the services page, one group; the analysis and the
  // health check open in the main window's size (ZengzhiGeometry).
  resize(760, 420);
  pages_ = new QStackedWidget(this);
  pages_->setObjectName("PageControl1");
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(pages_);
  // The context refers to the options_ member rather than the moved-from argument, so the pages'
  // references stay valid while the window lives.
  ZengzhiContext ctx{dm_, options_, *this};
  for (const ZengzhiPage& p : ZengzhiPages()) {
    QWidget* w = p.create(ctx, pages_);
    // The table's name replaces any name the factory set, and page() looks pages up by it.
    w->setObjectName(QLatin1String(p.objectName));
    pages_->addWidget(w);
    pageList_.push_back(w);
  }
}

QWidget* Tzengzhifrm::startPageWidget() const {
  // startPage counts the pages from 1; 0 (or anything unknown) is the first.
  const int n = property("startPage").toInt();
  // For example, startPage 3 gives pageList_[2], the health check; an unset property reads as 0
  // and, like 4 or -1, falls through to the first page.
  if (n >= 1 && n <= static_cast<int>(pageList_.size())) return pageList_[static_cast<size_t>(n - 1)];
  return pageList_.front();
}

QWidget* Tzengzhifrm::currentPage() const { return pages_->currentWidget(); }

QWidget* Tzengzhifrm::page(const QString& objectName) const {
  for (QWidget* w : pageList_)
    if (w->objectName() == objectName) return w;
  return nullptr;
}

void Tzengzhifrm::showPage(QWidget* page) {
  if (!page) return;
  pages_->setCurrentWidget(page);
  ui::Guarded([page] { ActivatePage(page); });
}

void Tzengzhifrm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Only shows made by the program reset the start page; a spontaneous show from the window system
  // keeps whichever page is current.
  if (!event->spontaneous()) showPage(startPageWidget());
}

QDialog* CreateZengzhiForm(PageContext& ctx, QWidget* parent) {
  // The tool options are built from the data module and moved into the window by value.
  return new Tzengzhifrm(ctx.dm, ZengzhiToolOptions(ctx.dm), parent);
}

}  // namespace shop::bo
