#pragma once
// The key handling of the till window: every key pressed in the window goes
// first through the key map (key_map.h), then through the input rule (a
// typed key that belongs in the code box goes there, till_input.h), then to
// the panel whose control has the focus. Installed on the application, it
// sees keys before the controls do. In the dialogs over the till, Enter
// presses the focused button (dialog_keys.h), and a scanner's run is kept
// out of every one that takes no codes and goes on the sale once the window
// has closed (scanner_run.h). When a modal window of the till closes, the
// till asks to be the active window again.
#include <QObject>
#include <QString>

#include "cashier/till/key_map.h"

class QKeyEvent;
class QWidget;

namespace shop::till {

struct TillParts;

class TillKeys : public QObject {
  Q_OBJECT

 public:
  explicit TillKeys(TillParts& parts);
  ~TillKeys() override;

  // Runs what the key map decided.
  void RunKeyAction(TillKeyAction action);
  // The key map's view of the window at this moment.
  TillKeyState KeyState(const QObject* keyTarget) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  // The key map: true when the key was taken.
  bool FormKeyDown(QObject* target, QKeyEvent* e);
  // A modal window of the till has closed.
  void windowClosed(QWidget* window);

  TillParts& parts_;
  QObject* dialogEnter_ = nullptr;
  QObject* scanRuns_ = nullptr;  // the scanner rule over the till's dialogs (common/ui/scanner_run.h)
};

// The status line while a scan waits for the window over the till to close.
QString HeldScanText(const QString& code);

}  // namespace shop::till
