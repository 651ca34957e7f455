// A scanner's run over dialogs: what counts as a scan by the times of its
// keys, and what it does in each kind of window, against a person's typing.
#include "common/ui/scanner_run.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <optional>
#include <vector>

#include "tests/support/timed_keys.h"

namespace shop::ui {
namespace {

using shop::test::TimedKeys;

const QString kCode = QStringLiteral("6902345678901");

// Key times from 1000 on, `gap` apart.
std::vector<quint64> Times(int n, quint64 gap) {
  std::vector<quint64> t;
  for (int i = 0; i < n; ++i) t.push_back(1000 + static_cast<quint64>(i) * gap);
  return t;
}
// The keys from `at` on moved by `by` milliseconds.
std::vector<quint64> ShiftedFrom(std::vector<quint64> t, std::size_t at, qint64 by) {
  for (std::size_t i = at; i < t.size(); ++i) t[i] = static_cast<quint64>(static_cast<qint64>(t[i]) + by);
  return t;
}

TEST(ScannerRun, WhatCountsAsAScan) {
  struct Row {
    const char* name;
    std::vector<quint64> keys;  // the characters' times
    quint64 returnAfter;        // Return this long after the last
    const char* scan;           // what the run is as a scan; "" none
  };
  const Row rows[] = {
      {"a scanner: 13 characters 2 ms apart", Times(13, 2), 2, "6902345678901"},
      {"a slow scanner setting: 40 ms apart", Times(13, 40), 40, "6902345678901"},
      {"at the bound: 50 ms between all keys", Times(8, 50), 50, "69023456"},
      {"the fastest typist: 60 ms apart", Times(13, 60), 60, ""},
      {"a person: 150 ms apart", Times(13, 150), 150, ""},
      {"8 characters at scanner speed", Times(8, 5), 5, "69023456"},
      {"7 characters at scanner speed", Times(7, 5), 5, ""},
      {"Return late after a scanner's code", Times(13, 5), 80, ""},
      {"a pause of 51 ms: the code is what follows it", ShiftedFrom(Times(13, 5), 3, 46), 5, "2345678901"},
      {"a pause with 7 characters after it", ShiftedFrom(Times(10, 5), 3, 46), 5, ""},
      {"keys without a time (made up by a program)", std::vector<quint64>(13, 0), 0, ""},
      {"a key timed before the one before it starts the run again", ShiftedFrom(Times(13, 5), 3, -200), 5,
       "2345678901"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    KeyRun run;
    const QString digits = kCode + kCode;
    for (std::size_t i = 0; i < r.keys.size(); ++i) run.type(digits.at(static_cast<int>(i)), r.keys[i]);
    const quint64 last = r.keys.empty() ? 0 : r.keys.back();
    const bool scan = run.endsAsScanAt(last == 0 ? 0 : last + r.returnAfter);
    EXPECT_EQ(scan ? run.text().toStdString() : std::string(), r.scan);
  }
}

// A dialog with a box and a default button (Return in the box presses it),
// under a guard that records what it hands on.
struct Guarded {
  explicit Guarded(std::chrono::milliseconds echo = std::chrono::hours(1))
      : guard([this](const ScannerRunGuard::Scan& s) { handed.push_back(s); }, echo) {
    qApp->installEventFilter(&guard);
  }
  ~Guarded() { qApp->removeEventFilter(&guard); }
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  static void show(QWidget& w) {
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  }

  ScannerRunGuard guard;
  std::vector<ScannerRunGuard::Scan> handed;
  TimedKeys keys;
};

struct BoxDialog {
  BoxDialog() {
    auto* lay = new QVBoxLayout(&d);
    lay->addWidget(box);
    lay->addWidget(ok);
    ok->setDefault(true);
  }
  QDialog d;
  QLineEdit* box = new QLineEdit(&d);
  QPushButton* ok = new QPushButton(QStringLiteral("确认"), &d);
};

TEST(ScannerRun, ADialogTakingNoCodesGetsNothingOfAScanAndAPersonsTypingAsAlways) {
  struct Row {
    const char* name;
    bool takesCodes;
    bool scanned;  // at scanner speed, else by hand
    const char* code;
    const char* typed;  // what the box shows after
    int presses;        // of its default button
    bool handed;
  };
  const Row rows[] = {
      {"a scan", false, true, "6902345678901", "", 0, true},
      {"the same code typed by hand", false, false, "6902345678901", "6902345678901", 1, false},
      {"a short code at scanner speed", false, true, "12345", "12345", 1, false},
      {"a scan in a dialog that takes codes", true, true, "6902345678901", "6902345678901", 1, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Guarded g;
    BoxDialog t;
    if (r.takesCodes) SetTakesCodes(&t.d);
    Guarded::show(t.d);
    t.box->setFocus();
    QSignalSpy pressed(t.ok, &QPushButton::clicked);
    if (r.scanned) {
      g.keys.scan(QString::fromLatin1(r.code));
    } else {
      g.keys.type(QString::fromLatin1(r.code));
      g.keys.key(Qt::Key_Return);
    }
    EXPECT_EQ(t.box->text().toStdString(), r.typed);
    EXPECT_EQ(pressed.count(), r.presses);
    EXPECT_TRUE(t.d.isVisible());
    ASSERT_EQ(g.handed.size(), r.handed ? 1u : 0u);
    if (r.handed) {
      EXPECT_EQ(g.handed[0].code.toStdString(), r.code);
      EXPECT_FALSE(g.handed[0].closedBox);
    }
  }
}

TEST(ScannerRun, AScanClosesABoxThatTellsAndAnswersNoQuestion) {
  Guarded g;
  QMessageBox info(QMessageBox::Information, QStringLiteral("提示"), QStringLiteral("未找到此编号的商品"));
  SetClosedByScan(&info, info.text());
  Guarded::show(info);
  g.keys.scan(kCode);
  EXPECT_FALSE(info.isVisible());
  ASSERT_EQ(g.handed.size(), 1u);
  EXPECT_EQ(g.handed[0].code, kCode);
  EXPECT_TRUE(g.handed[0].closedBox);
  EXPECT_EQ(g.handed[0].boxText.toStdString(), "未找到此编号的商品");

  QMessageBox question(QMessageBox::Question, QStringLiteral("询问"), QStringLiteral("是否现在录入?"));
  QPushButton* yes = question.addButton(QStringLiteral("是"), QMessageBox::YesRole);
  question.addButton(QStringLiteral("否"), QMessageBox::NoRole);
  question.setDefaultButton(yes);
  Guarded::show(question);
  g.keys.scan(kCode);
  EXPECT_TRUE(question.isVisible()) << "a scan answered the question";
  EXPECT_EQ(question.clickedButton(), nullptr);
  ASSERT_EQ(g.handed.size(), 2u);
  EXPECT_FALSE(g.handed[1].closedBox);
  // The cashier's own answer still works.
  g.keys.key(Qt::Key_Return);
  EXPECT_EQ(question.clickedButton(), yes);
}

TEST(ScannerRun, AKeyHeldBackIsTypedWhenNoKeyFollows) {
  Guarded g(std::chrono::milliseconds(0));
  BoxDialog t;
  Guarded::show(t.d);
  t.box->setFocus();
  g.keys.type(QStringLiteral("5"));
  EXPECT_EQ(t.box->text().toStdString(), "") << "held until it is known what it is";
  QApplication::processEvents();  // the echo: no key came after it
  EXPECT_EQ(t.box->text().toStdString(), "5");
}

TEST(ScannerRun, AScanEchoedMidwayIsTakenBackOutOfTheBox) {
  // The window's thread was held up while the scanner typed: the echo came
  // between its keys and typed some of them.
  Guarded g(std::chrono::milliseconds(0));
  BoxDialog t;
  Guarded::show(t.d);
  t.box->setText(QStringLiteral("7"));
  t.box->setFocus();
  QSignalSpy pressed(t.ok, &QPushButton::clicked);
  g.keys.typeAt(kCode.left(4), TimedKeys::kScanGapMs);
  QApplication::processEvents();
  EXPECT_EQ(t.box->text().toStdString(), "76902");
  g.keys.typeAt(kCode.mid(4), TimedKeys::kScanGapMs);
  g.keys.press(Qt::Key_Return, QString(), Qt::NoModifier, TimedKeys::kScanGapMs);
  EXPECT_EQ(t.box->text().toStdString(), "7");
  EXPECT_EQ(pressed.count(), 0);
  ASSERT_EQ(g.handed.size(), 1u);
  EXPECT_EQ(g.handed[0].code, kCode);
}

TEST(ScannerRun, HeldKeysReachTheBoxInOrderWithTheirReleases) {
  // A box that acts on each key's release (the discount rate does) sees the
  // text its press made.
  struct Releases : QObject {
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::KeyRelease) seen.push_back(static_cast<QLineEdit*>(o)->text().toStdString());
      return false;
    }
    std::vector<std::string> seen;
  } releases;
  Guarded g;
  BoxDialog t;
  t.box->installEventFilter(&releases);
  Guarded::show(t.d);
  t.box->setFocus();
  g.keys.type(QStringLiteral("12"));
  g.keys.key(Qt::Key_End);
  EXPECT_EQ(t.box->text().toStdString(), "12");
  EXPECT_EQ(releases.seen, (std::vector<std::string>{"1", "12", "12"}));
}

}  // namespace
}  // namespace shop::ui
