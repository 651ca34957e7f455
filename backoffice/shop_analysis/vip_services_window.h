#pragma once
// VIP服务 (Tzengzhifrm): the shop's services, the sales analysis and the
// health check, one page shown at a time with its tabs hidden. The main
// window sets the property "startPage" before showing it: 0 or 1 the
// services page, 2 the analysis, 3 the health check.
//
// The pages are made from one table (ZengzhiPages() in zengzhi_form.cpp),
// in startPage order; a page is a widget made by its factory from the
// window's context, so a new page or a page with more widgets is one row or
// one factory there.
#include <QDialog>
#include <QString>
#include <functional>
#include <vector>

class QStackedWidget;

namespace shop::bo {

struct PageContext;
class TDM;
class Tzengzhifrm;

struct ZengzhiOptions {
  // How long a pause of the health check lasts, from its nominal
  // milliseconds (tests pass none).
  std::function<int(int ms)> pause = [](int ms) { return ms; };
  // "一键优化": the clean-up of the backup folder, offered by a health check
  // that finds the folder above 100 MB. Without one the button stays off.
  std::function<void(QWidget& window)> optimise;
  // "从云备份恢复数据库" on the services page; without one the button stays off.
  std::function<void(QWidget& window)> cloudRestore;
};

struct ZengzhiContext {
  TDM& dm;
  const ZengzhiOptions& options;
  Tzengzhifrm& window;
};

struct ZengzhiPage {
  const char* objectName;
  // The widget of the page; when it is a PageBase, it is activated each time
  // the window opens on it.
  QWidget* (*create)(ZengzhiContext& ctx, QWidget* parent);
};
// The pages in startPage order, the services page first.
const std::vector<ZengzhiPage>& ZengzhiPages();

class Tzengzhifrm : public QDialog {
  Q_OBJECT

 public:
  Tzengzhifrm(TDM& dm, ZengzhiOptions options = {}, QWidget* parent = nullptr);

  // The page of the "startPage" property; made current (and told so) when
  // the window is shown.
  QWidget* startPageWidget() const;
  QWidget* currentPage() const;
  QWidget* page(const QString& objectName) const;
  // Makes the page current and activates it.
  void showPage(QWidget* page);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TDM& dm_;
  ZengzhiOptions options_;
  QStackedWidget* pages_;
  std::vector<QWidget*> pageList_;
};

// The main window's factory: the window with the program's own options.
QDialog* CreateZengzhiForm(PageContext& ctx, QWidget* parent);

}  // namespace shop::bo
