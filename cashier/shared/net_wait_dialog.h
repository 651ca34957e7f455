#pragma once
// The till's wait for work on the task pool (a web request, a picture): a
// small window over the till names what is awaited and how long it has been,
// while the till's own timers and repaints go on. The work runs with its own
// bound; the wait adds one of its own and, where allowed, Escape gives up.
// A result that comes after the wait ended goes to `late`, while the
// receiver of the wait still exists.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "common/core/background.h"

class QLabel;
class QProgressBar;
class QTimer;

namespace shop::till {

struct NetWaitOptions {
  QString text;                        // what is awaited, "正在查询微信会员卡"
  std::chrono::milliseconds bound{0};  // 0: only the work's own bound
  bool escapeGivesUp = true;
};

enum class WaitEnd {
  Done,      // the work answered
  Failed,    // the work ended with an exception (logged)
  GaveUp,    // Escape
  TimedOut,  // the wait's bound passed first
};

// "已等待 12 秒"
QString WaitedText(qint64 elapsedMs);

// The window that was active before a wait is active again after it (not
// every window system hands the activation back by itself).
void RestoreActiveWindow(const QPointer<QWidget>& window);

class TNetWaitForm : public QDialog {
  Q_OBJECT

 public:
  TNetWaitForm(const NetWaitOptions& options, QWidget* parent = nullptr);
  ~TNetWaitForm() override;

  WaitEnd end() const { return end_; }
  // The work came back: the wait ends with `how`.
  void finish(WaitEnd how);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void showWaited();

  NetWaitOptions options_;
  WaitEnd end_ = WaitEnd::TimedOut;
  bool finished_ = false;
  QElapsedTimer waited_;
  QTimer* tick_;
  QTimer* bound_;
  QLabel* textLbl;
  QLabel* waitedLbl;
  QProgressBar* progress;
};

template <typename T>
struct [[nodiscard]] WaitResult {
  WaitEnd end = WaitEnd::TimedOut;
  std::optional<T> value;  // only with Done
  bool done() const { return end == WaitEnd::Done && value.has_value(); }
};

namespace detail {
template <typename T>
struct WaitState {
  QPointer<TNetWaitForm> form;
  std::optional<TaskResult<T>> result;
  std::function<void(TaskResult<T>)> late;
};
}  // namespace detail

// Runs work() on the task pool and waits for it over `parent` (the window
// that stays responsive; it is also the receiver of a late result).
template <typename Work, typename T = std::decay_t<std::invoke_result_t<Work&>>>
WaitResult<T> WaitForWork(QWidget* parent, const NetWaitOptions& options, Work work,
                          std::function<void(TaskResult<T>)> late = {}) {
  auto state = std::make_shared<detail::WaitState<T>>();
  state->late = std::move(late);
  TNetWaitForm form(options, parent);
  state->form = &form;
  QObject* receiver = parent ? static_cast<QObject*>(parent) : static_cast<QObject*>(&form);
  RunTask(receiver, std::move(work), [state](TaskResult<T> r) {
    if (state->form) {
      const bool ok = r.ok();
      state->result = std::move(r);
      state->form->finish(ok ? WaitEnd::Done : WaitEnd::Failed);
      return;
    }
    if (state->late) state->late(std::move(r));
  });
  // The work may have answered before the window was up.
  QPointer<QWidget> active = QApplication::activeWindow();
  if (!active && parent) active = parent->window();
  if (!state->result) form.exec();
  RestoreActiveWindow(active);
  WaitResult<T> out;
  out.end = state->result ? (state->result->ok() ? WaitEnd::Done : WaitEnd::Failed) : form.end();
  if (state->result && state->result->ok()) out.value = std::move(state->result->value);
  state->form = nullptr;
  return out;
}

}  // namespace shop::till
