#pragma once
// The till's key help: what each key does, with the shortcut names this till
// is set to. Escape or Enter closes it.
#include <QDialog>

class QTableWidget;

namespace shop::till {

struct TerminalSettings;

class ThelpForm : public QDialog {
  Q_OBJECT

 public:
  explicit ThelpForm(const TerminalSettings& keys, QWidget* parent = nullptr);

  // The rows as shown: function, key.
  QList<QPair<QString, QString>> rows() const;

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  QTableWidget* keyGrid;
};

}  // namespace shop::till
