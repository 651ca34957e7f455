#pragma once
// The till's one busy guard. While a settle runs, a scan payment waits or a
// modal dialog is open (the member card dialog included), a second settle is
// refused and changes pushed into the sale wait in a queue; they run, in
// order, once the till is idle again.
#include <QObject>
#include <QTimer>
#include <deque>
#include <functional>

namespace shop::till {

class TillBusy : public QObject {
 public:
  // dialogOpen: whether a dialog the guard does not open itself is up.
  explicit TillBusy(std::function<bool()> dialogOpen, QObject* parent = nullptr);

  bool busy() const;
  // Runs change now when idle, else once the till is idle.
  void RunWhenIdle(std::function<void()> change);
  std::size_t heldCount() const { return held_.size(); }

  class Scope {
   public:
    explicit Scope(TillBusy& b);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    TillBusy& b_;
  };

 private:
  void drain();
  std::function<bool()> dialogOpen_;
  int depth_ = 0;
  std::deque<std::function<void()>> held_;
  QTimer retry_;  // a dialog the guard did not open gives no end signal
};

}  // namespace shop::till
