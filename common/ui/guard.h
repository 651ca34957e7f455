#pragma once
// No exception leaves an event handler: the guard catches it and shows it in
// the error box, as a desktop program's default error box would, in our own
// words (a database error as db::ErrorMessage maps it; SQLite's text and the
// statement go to the log).
#include <QApplication>
#include <QObject>
#include <QString>
#include <cstddef>
#include <exception>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace shop::ui {

// Runs fn; anything it throws is shown with ShowErrorBox. Returns false when
// something was caught.
bool Guarded(const std::function<void()>& fn);
// The text the guard shows for the exception being handled.
QString ExceptionText(std::exception_ptr e);

// Runs fn once the guarded handler in progress on this thread has returned
// (every one of them, when they nest), at once when none is. What a dialog
// hands on as it closes waits so for the code that opened the dialog to
// finish with its answer. The program's own events all go through the guard
// (GuardedApplication), so "returned" is the end of the event in hand.
void WhenHandlersDone(std::function<void()> fn);
// How many guarded handlers are in progress on this thread.
int GuardedDepth();

namespace detail {

// Calls f with the longest prefix of args it accepts, so a slot may take fewer
// arguments than its signal (clicked(bool) -> void()).
template <typename F, typename Tuple, std::size_t... I>
constexpr bool InvocableWithPrefix(std::index_sequence<I...>) {
  return std::is_invocable_v<F&, std::tuple_element_t<I, Tuple>...>;
}

template <std::size_t N, typename F, typename Tuple>
constexpr std::size_t UsableArgCount() {
  if constexpr (InvocableWithPrefix<F, Tuple>(std::make_index_sequence<N>{})) {
    return N;
  } else {
    static_assert(N > 0, "slot cannot be called with the signal's arguments");
    return UsableArgCount<N - 1, F, Tuple>();
  }
}

template <typename F, typename Tuple, std::size_t... I>
void CallPrefix(F& f, Tuple& t, std::index_sequence<I...>) {
  std::invoke(f, std::get<I>(t)...);
}

template <typename F, typename... A>
void CallWithPrefix(F& f, A&&... args) {
  using Tuple = std::tuple<A&&...>;
  constexpr std::size_t n = UsableArgCount<sizeof...(A), F, Tuple>();
  Tuple t(std::forward<A>(args)...);
  CallPrefix(f, t, std::make_index_sequence<n>{});
}

}  // namespace detail

// connect() through the guard. fn is any callable; it may take fewer
// arguments than the signal. The connection lives as long as context.
template <typename Sender, typename Signal, typename Fn>
QMetaObject::Connection ConnectGuarded(const Sender* sender, Signal signal, const QObject* context, Fn fn) {
  return QObject::connect(sender, signal, context, [fn = std::move(fn)](auto&&... args) mutable {
    Guarded([&] { detail::CallWithPrefix(fn, std::forward<decltype(args)>(args)...); });
  });
}

// connect() to a member function of receiver through the guard.
template <typename Sender, typename Signal, typename Receiver, typename R, typename C, typename... P>
QMetaObject::Connection ConnectGuarded(const Sender* sender, Signal signal, Receiver* receiver,
                                       R (C::*slot)(P...)) {
  return ConnectGuarded(sender, signal, static_cast<const QObject*>(receiver),
                        [receiver, slot](P... args) { (receiver->*slot)(std::forward<P>(args)...); });
}

template <typename Sender, typename Signal, typename Receiver, typename R, typename C, typename... P>
QMetaObject::Connection ConnectGuarded(const Sender* sender, Signal signal, Receiver* receiver,
                                       R (C::*slot)(P...) const) {
  return ConnectGuarded(sender, signal, static_cast<const QObject*>(receiver),
                        [receiver, slot](P... args) { (receiver->*slot)(std::forward<P>(args)...); });
}

// A last net for exceptions thrown from event handlers that were not
// connected through the guard (virtual event functions of widgets).
class GuardedApplication : public QApplication {
 public:
  GuardedApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace shop::ui
