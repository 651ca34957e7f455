/*
 * Keeps the process-wide clock in an atomic pointer that falls back to a built-in system clock,
 * and formats local now as text.
 */
#include "common/core/clock.h"

#include <atomic>

namespace shop {
namespace {
const Clock kSystemClock;
std::atomic<const Clock*> gClock{&kSystemClock};
}  // namespace

const Clock& CurrentClock() { return *gClock.load(); }
// The pointer is stored, not the clock, so a clock passed in must outlive its use.
void SetClock(const Clock* clock) { gClock.store(clock ? clock : &kSystemClock); }

QString NowText() { return CurrentClock().nowLocal().toString("yyyy-MM-dd hh:mm:ss"); }
QString TodayText() { return CurrentClock().nowLocal().toString("yyyy-MM-dd"); }

}  // namespace shop
