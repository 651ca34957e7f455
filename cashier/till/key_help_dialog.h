#pragma once
// The till's key help: what each key does, with the shortcut names this till
// is set to, and the Enter-driven flow as this till runs it. Escape or Enter
// closes it.
#include <QDialog>
#include <QString>

class QLabel;
class QTableWidget;
class QVBoxLayout;

namespace shop::till {

struct TerminalSettings;

// The note on the Enter-driven flow. Enter in the empty code box goes to the
// salesperson box first while the shop has salespeople (unless only the
// hot keys are used), and to the cash box otherwise.
QString EnterFlowNote(bool salesBoxOn, bool onlyHotkey);

class ThelpForm : public QDialog {
  Q_OBJECT

 public:
  // salesBoxOn: the till's salesperson box takes codes (the shop has salespeople).
  explicit ThelpForm(const TerminalSettings& keys, bool salesBoxOn = false, QWidget* parent = nullptr);
  QString note() const;

  // The rows as shown: function, key.
  QList<QPair<QString, QString>> rows() const;

  // A code scanned while the help was up (its Enter closes the help): the
  // caller puts it on the sale, so a scan is never lost to the help.
  QString scanned() const { return scanned_; }

  void accept() override;

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  // The table's rows and the note's lines sized to their text.
  void fitToText(const QVBoxLayout& lay);

  QTableWidget* keyGrid;
  QLabel* noteLbl;
  QString typed_;
  QString scanned_;
};

}  // namespace shop::till
