#pragma once
// "设置云服务密码" of the settings page: the password of the maker's cloud back
// office, sent as its digest. A standalone widget the settings page places.
#include <QWidget>

class QGroupBox;
class QLineEdit;

namespace shop::bo {

class TDM;

class TcloudPasswordBox : public QWidget {
  Q_OBJECT

 public:
  TcloudPasswordBox(TDM& dm, QWidget* parent);
  void cxButton12Click();  // 设置云服务密码: shows or hides the box
  void cxButton16Click();  // 确定
  bool sending() const { return sending_; }

 private:
  TDM& dm_;
  QGroupBox* setpswPanel;
  QLineEdit* yunpswEdit1;
  QLineEdit* yunpswEdit2;
  bool sending_ = false;
};

}  // namespace shop::bo
