#pragma once
// The till window's side of the input rule (input_rule.h): it reads the
// window's state for the rule, moves the focus where the rule says after
// each event, and sends a typed key where the rule says before the control
// with the focus sees it. Every flow of the till that moves the focus after
// a change calls After() with its event.
#include <QObject>
#include <QPointer>
#include <QString>

#include "cashier/till/input_rule.h"

class QKeyEvent;
class QLineEdit;
class QWidget;

namespace shop::till {

struct TillParts;

class TillInput : public QObject {
  Q_OBJECT

 public:
  explicit TillInput(TillParts& parts);
  ~TillInput() override;

  // Wires the focus watch once the panels are built.
  void connectParts();

  // Moves the focus where the rule says after `event`.
  void After(TillEvent event, bool storedCoversDue = false);
  TillInputState State() const;
  InputPlace PlaceOf(const QObject* target) const;

  // A key pressed in the till window, after the key map: true when the rule
  // took it (typed into the code box instead, or the start of a scan moved
  // out of a money box).
  bool TypedKey(QObject* target, QKeyEvent* e);

  // A code that came while a window was over the till: a scan the scanner
  // rule kept from a dialog, or one a window handed back as it closed (the
  // help, the card dialog). Once the handler that opened the window is done
  // and the till is idle, it goes where the input rule sends a held scan;
  // `status`, when given, is the status line once it is there (the text of
  // a box the scan closed).
  void ScanAfterWindow(const QString& code, const QString& status = {});

 private:
  void focusPlace(InputPlace place);
  void takeHeldScan(const QString& code, const QString& status);
  bool moneyBoxKey(QLineEdit* box, const QString& text);
  void endRun();

  TillParts& parts_;
  // The digits typed one after another into a money box, and what the box
  // held before them: a run that turns out to be a scan goes to the sale
  // and the box gets its text back.
  QPointer<QLineEdit> runBox_;
  QString runHeld_;
  QString run_;
};

}  // namespace shop::till
