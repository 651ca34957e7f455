#pragma once
// A page of the main window's page stack, or of a page or window that holds
// pages (the settings tabs and the boxes below 高级设置, the VIP window). Its
// host calls pageActivated() each time it brings the page up: the main window
// for a ribbon button, a holding page when it comes up itself.
#include <QWidget>

namespace shop::bo {

class PageBase : public QWidget {
  Q_OBJECT

 public:
  using QWidget::QWidget;

  // Runs the page's query, focuses its search box; nothing by default.
  virtual void pageActivated();
};

// Tells w that its host brought it up, when it is a page; a plain widget is
// left alone.
void ActivatePage(QWidget* w);

}  // namespace shop::bo
