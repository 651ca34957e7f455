#pragma once
// 类别设置: adds or edits a goods class or a service class. A new class
// must have a name no class has yet; an edit closes after its save, a new
// class leaves the dialog open for the next.
#include <QDialog>
#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace shop::db {
class Connection;
}

namespace shop::bo {

struct ClassFormInput {
  QString caption = QStringLiteral("增加类别");
  bool isEdit = false;
  int64_t class_id = 0;
  QString name;
  QString rate;
  int cType = 0;
};

class TclassFrm : public QDialog {
  Q_OBJECT

 public:
  // saved runs after each save (the tree is built again).
  TclassFrm(db::Connection& conn, const ClassFormInput& in, std::function<void()> saved,
            QWidget* parent = nullptr);
  void cxButton1Click();
  int savedCount() const { return saved_; }

 private:
  db::Connection& conn_;
  ClassFormInput in_;
  std::function<void()> onSaved_;
  int saved_ = 0;
  QLineEdit* nameEdit;
  QLineEdit* rateEdit;
  QComboBox* typeCbx;
  QPushButton* cxButton1;
};

}  // namespace shop::bo
