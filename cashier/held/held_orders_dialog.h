#pragma once
// The held-order window (TguadanForm, "取单", F12): the held sales newest
// first; Enter takes the selected one back through the till's recall, the
// pop-up "删除" deletes it. The window only lists: holding, taking back and
// deleting are the held-orders unit's (cashier/held).
#include <QDialog>
#include <functional>

class QMenu;
class QStatusBar;
class QTreeWidget;

namespace shop::till {

class TguadanForm : public QDialog {
  Q_OBJECT

 public:
  // `recall` takes a held sale back onto the till; false when it did not
  // (the reason already shown): the window then stays open.
  TguadanForm(const QString& folder, std::function<bool(const QString& no)> recall,
              QWidget* parent = nullptr);

  void FormCreate();
  // Enter: recalls the selected sale and closes (an empty list just closes).
  void recallSelected();
  void deleteClick();
  QString selectedNo() const;

 protected:
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void selectRow(int row);

  QString folder_;
  std::function<bool(const QString&)> recall_;
  QTreeWidget* gdListView = nullptr;
  QStatusBar* statusBar = nullptr;
  QMenu* popup = nullptr;
};

}  // namespace shop::till
