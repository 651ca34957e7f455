#pragma once
// Navigator buttons over a grid: first, previous, next, last, and optionally
// insert, delete, post and cancel. The edit buttons only emit their signals
// unless the owner switches the default actions on; then, over a SqlRowModel
// that carries its service's writers, they insert, post, cancel and (after
// the delete question) delete through those writers, showing a refusal.
#include <QFlags>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

namespace shop::ui {

class DataGrid;

class DataNavigator : public QWidget {
  Q_OBJECT

 public:
  enum Button {
    First = 0x01,
    Prior = 0x02,
    Next = 0x04,
    Last = 0x08,
    Insert = 0x10,
    Delete = 0x20,
    Post = 0x40,
    Cancel = 0x80,
    Moves = First | Prior | Next | Last,
    All = 0xff,
  };
  Q_DECLARE_FLAGS(Buttons, Button)

  explicit DataNavigator(QWidget* parent = nullptr);

  void setGrid(DataGrid* grid);
  DataGrid* grid() const { return grid_; }
  void setVisibleButtons(Buttons buttons);
  QToolButton* button(Button b) const;
  // Off by default: the edit buttons only emit their signals.
  void setDefaultActions(bool on) {
    defaultActions_ = on;
    refreshButtons();
  }
  // The delete question ("是否删除当前记录？" unless set).
  void setDeleteQuestion(const QString& text) { deleteQuestion_ = text; }

  void refreshButtons();

 Q_SIGNALS:
  void insertClicked();
  void deleteClicked(int row);
  void postClicked();
  void cancelClicked();

 private:
  void move(Button b);
  void onInsert();
  void onDelete();
  void onPost();
  void onCancel();

  QPointer<DataGrid> grid_;
  QList<QMetaObject::Connection> gridConnections_;
  QToolButton* buttons_[8] = {};
  bool defaultActions_ = false;
  QString deleteQuestion_;
};

}  // namespace shop::ui

Q_DECLARE_OPERATORS_FOR_FLAGS(shop::ui::DataNavigator::Buttons)
