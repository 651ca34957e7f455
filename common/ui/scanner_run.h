#pragma once
// A barcode scanner's run over the program's dialogs. A scanner types its
// code as keys, faster than any hand, and ends it with Return. Such a run
// reaching a dialog that takes no codes (a message box, a question, a
// quantity or a discount dialog) is neither typed into it nor lets its
// Return press a button: the guard keeps the run and hands it to the
// program, which puts it where a scan belongs once the window has closed. A
// box that only tells something (one 确定) is closed by the run instead, its
// text handed on for the status line; a question is never answered by it.
// Dialogs that take codes say so (SetTakesCodes) and get every key as before.
//
// What is a scan (KeyRun): at least ScannerSpeed::minChars characters, each
// typed within maxGap of the one before, and Return within maxGap of the
// last. The bounds, and why:
// - 50 ms between keys: a scanner types a character every 1-10 ms, and its
//   slow settings (an inter-character delay for old keyboard ports) still
//   stay near 20-40 ms; a person's keys come 80 ms apart and more, the
//   fastest typist's bursts 60 ms, and never eight of them in a row below 50.
// - 8 characters: the shortest retail barcode (EAN-8), and the till's own
//   rule for a run of digits in a money box. A short code typed by a person
//   at any speed stays what it is.
// - A key whose time is unknown (timestamp 0: a key made up by a program)
//   and a key held down (auto-repeat) are never part of a scan.
//
// To keep a run out of a dialog, the guard holds each character back until
// it knows: the next key after a longer gap, any other key or echoDelay with
// no key at all sends the held keys on, in order, as they were typed. A
// person sees a key echoed that much later; a scan is never seen.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class QKeyEvent;
class QLineEdit;
class QWidget;

namespace shop::ui {

struct ScannerSpeed {
  int minChars = 8;
  quint64 maxGapMs = 50;
};

// The characters typed one after another at scanner speed, by the times of
// their keys (milliseconds, as the key events carry them).
class KeyRun {
 public:
  explicit KeyRun(ScannerSpeed speed = {}) : speed_(speed) {}

  // True when a character typed at `time` goes on with the run so far (or
  // starts it); false when it comes too late, or its time is unknown.
  bool continuesAt(quint64 time) const;
  // A character at `time`: joins the run, or starts a new one.
  void type(QChar c, quint64 time);
  // True when Return at `time` ends the run as a scan.
  bool endsAsScanAt(quint64 time) const;
  const QString& text() const { return text_; }
  bool empty() const { return text_.isEmpty(); }
  void clear() { text_.clear(); }

 private:
  ScannerSpeed speed_;
  QString text_;
  quint64 last_ = 0;
};

// Marks a window whose boxes take codes (a card number, a payment code, a
// receipt number, a barcode to look for): the guard leaves its keys alone.
void SetTakesCodes(QWidget* window);
bool TakesCodes(const QWidget* window);
// Marks a window that only tells something: a scan closes it, and `text`
// (may be empty) goes to the program's status line.
void SetClosedByScan(QWidget* window, const QString& text);

class ScannerRunGuard : public QObject {
  Q_OBJECT

 public:
  // A scan that reached a dialog taking no codes.
  struct Scan {
    QString code;
    bool closedBox = false;  // the scan closed it: a box that only tells
    QString boxText;         // what that box told (may be empty)
  };
  // Called as the scan ends, the dialog (or what lay under the box) still
  // up: the program keeps the code until its windows are closed.
  using Hook = std::function<void(const Scan& scan)>;
  // Install it on the application (after any other key filter, so it sees
  // the keys first).
  ScannerRunGuard(Hook scanned, std::chrono::milliseconds echoDelay, ScannerSpeed speed = {},
                  QObject* parent = nullptr);
  ~ScannerRunGuard() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  struct Held {
    QPointer<QWidget> target;
    std::unique_ptr<QKeyEvent> event;
  };
  bool keyPressed(QWidget* target, QKeyEvent* k);
  bool keyReleased(QWidget* at, QKeyEvent* k);
  // The run ends as typing: what was held is sent on.
  void endRun();
  void hold(QWidget* target, const QKeyEvent& k);
  // Sends the held keys on; the run goes on only for the echo.
  void sendHeld(bool runGoesOn);
  void takeScan(QWidget* window);

  Hook scanned_;
  KeyRun run_;
  std::vector<Held> held_;
  QPointer<QWidget> runWindow_;  // the dialog the run is typed in
  // Keys the echo already typed into a box while the run went on: what the
  // box held before them comes back if the run turns out to be a scan.
  QPointer<QLineEdit> echoedInto_;
  QString echoedOver_;
  const QKeyEvent* sending_ = nullptr;  // the held key being sent on
  int swallowRelease_ = 0;              // the key whose release follows a taken scan
  QTimer echo_;
};

}  // namespace shop::ui
