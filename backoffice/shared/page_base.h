#pragma once
// A page of the main window's page stack. Its host calls pageActivated()
// each time a ribbon button brings the page up.
#include <QWidget>

namespace shop::bo {

class PageBase : public QWidget {
  Q_OBJECT

 public:
  using QWidget::QWidget;

  // Runs the page's query, focuses its search box; nothing by default.
  virtual void pageActivated();
};

}  // namespace shop::bo
