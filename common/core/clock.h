#pragma once
// Every "now" of the programs comes from one Clock, which tests replace.
#include <QDateTime>

namespace shop {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual QDateTime nowLocal() const { return QDateTime::currentDateTime(); }
  virtual QDateTime nowUtc() const { return QDateTime::currentDateTimeUtc(); }
};

// The process-wide clock; SetClock(nullptr) restores the system clock.
const Clock& CurrentClock();
void SetClock(const Clock* clock);

// Local time texts as the database stores them.
QString NowText();    // "yyyy-MM-dd hh:mm:ss"
QString TodayText();  // "yyyy-MM-dd"

}  // namespace shop
