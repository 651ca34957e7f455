#pragma once
// "关于软件": what the program is, its version and the shop's id.
#include <QDialog>

namespace shop::bo {

class TaboutForm : public QDialog {
  Q_OBJECT

 public:
  TaboutForm(const QString& versionText, const QString& shopId, QWidget* parent = nullptr);
};

}  // namespace shop::bo
