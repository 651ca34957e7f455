#pragma once
// 修改密码 (TpsweditForm): the gateway password's change, checked against the
// stored one; newpsw is empty unless a change was confirmed.
#include <QDialog>
#include <QString>

class QLineEdit;

namespace shop::bo {

class TpsweditForm : public QDialog {
  Q_OBJECT

 public:
  TpsweditForm(const QString& oldpsw, QWidget* parent = nullptr);
  QString newpsw() const { return newpsw_; }

  void confirmClick();  // 确认修改

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QString oldpsw_;
  QString newpsw_;
  QLineEdit* oldEdt;
  QLineEdit* newEdt;
  QLineEdit* confirmEdt;
};

}  // namespace shop::bo
