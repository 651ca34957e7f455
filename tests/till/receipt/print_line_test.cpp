// The print line: printer calls on the task pool, one at a time and in order,
// a late note once the bound has passed, the answer whenever it comes, and
// nothing for an asker that is gone.
#include "cashier/receipt/print_line.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <atomic>
#include <stdexcept>

#include "tests/support/fake_printer.h"

namespace shop::till::test {
namespace {

using namespace std::chrono_literals;

class PrintLineTest : public ::testing::Test {
 protected:
  ~PrintLineTest() override {
    printer.release();  // a test that failed half-way leaves no pool thread behind
    EXPECT_TRUE(QTest::qWaitFor([&] { return line.idle(); }, 5000));
  }
  // One call that names the printer's default, noting its answer and a late note.
  void ask(const QString& tag, QObject* receiver = nullptr) {
    line.run(
        receiver ? receiver : &asker,
        [this](platform::ReceiptPrinter& p) {
          ++made;
          return p.defaultName();
        },
        [this, tag](TaskResult<QString> r) { answers << tag + ":" + r.value.value_or("-"); },
        [this, tag] { lates << tag; });
  }

  std::shared_ptr<shop::test::FakePrinter> printerPtr = std::make_shared<shop::test::FakePrinter>();
  shop::test::FakePrinter& printer = *printerPtr;
  PrintLine line{printerPtr, 100ms};
  QObject asker;
  QStringList answers;
  QStringList lates;
  std::atomic<int> made{0};  // calls that reached the printer
};

TEST(PrintLine, AnAnswerInTimeComesBackWithoutALateNote) {
  auto printer = std::make_shared<shop::test::FakePrinter>();
  PrintLine line(printer, 10s);
  QObject asker;
  QString answer;
  bool late = false;
  line.run(
      &asker, [](platform::ReceiptPrinter& p) { return p.defaultName(); },
      [&](TaskResult<QString> r) { answer = r.value.value_or("-"); }, [&] { late = true; });
  EXPECT_TRUE(answer.isEmpty());  // never answered on the asker's thread
  ASSERT_TRUE(QTest::qWaitFor([&] { return line.idle(); }, 5000));
  EXPECT_EQ(answer, "POS58");
  EXPECT_FALSE(late);
  EXPECT_EQ(printer->windowThreadCalls(), 0);
}

TEST_F(PrintLineTest, AHungPrinterIsToldOnceAfterTheBoundAndAnswersWhenReleased) {
  printer.hang();
  int ticks = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
  tick.start(10);
  ask("一");
  ask("二");  // behind the first
  ASSERT_TRUE(QTest::qWaitFor([&] { return lates.size() == 2; }, 5000));
  EXPECT_EQ(lates, QStringList({"一", "二"}));  // each call's wait counts from its asking
  EXPECT_EQ(printer.blockedCalls(), 1);         // one call at a time holds one pool thread
  EXPECT_TRUE(answers.isEmpty());
  EXPECT_GT(ticks, 3);  // the asker's thread kept running
  printer.release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() == 2; }, 5000));
  EXPECT_EQ(answers, QStringList({"一:POS58", "二:POS58"}));
  EXPECT_TRUE(line.idle());
}

TEST_F(PrintLineTest, AnAskerThatIsGoneHearsNothingAndItsWaitingCallIsNotMade) {
  printer.hang();
  auto gone = std::make_unique<QObject>();
  ask("running", gone.get());
  ASSERT_TRUE(QTest::qWaitFor([&] { return printer.blockedCalls() == 1; }, 5000));
  ask("waiting", gone.get());
  ask("kept");
  gone.reset();
  printer.release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return line.idle(); }, 5000));
  EXPECT_EQ(answers, QStringList{"kept:POS58"});
  EXPECT_FALSE(lates.contains("running"));
  EXPECT_FALSE(lates.contains("waiting"));
  EXPECT_EQ(made.load(), 2);  // the running one and the kept one
}

TEST_F(PrintLineTest, AFailingCallAnswersWithItsErrorAndTheLineGoesOn) {
  QString error;
  line.run(
      &asker, [](platform::ReceiptPrinter&) -> int { throw std::runtime_error("boom"); },
      [&](TaskResult<int> r) { error = r.ok() ? QStringLiteral("value") : r.error; });
  ask("next");
  ASSERT_TRUE(QTest::qWaitFor([&] { return line.idle(); }, 5000));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_NE(error, "value");
  EXPECT_EQ(answers, QStringList{"next:POS58"});
}

TEST_F(PrintLineTest, ThePrinterListIsReadOnThePoolAndKept) {
  printer.names = {"POS58", "Cups-PDF"};
  printer.defaultPrinter = "Cups-PDF";
  printer.hang();
  std::optional<PrinterList> got;
  bool late = false;
  line.readPrinters(
      &asker, [&](const PrinterList& l) { got = l; }, [&] { late = true; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return late; }, 5000));
  EXPECT_FALSE(line.knownPrinters());
  printer.release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return got.has_value(); }, 5000));
  EXPECT_EQ(got->names, QStringList({"POS58", "Cups-PDF"}));
  EXPECT_EQ(got->defaultName, "Cups-PDF");
  ASSERT_TRUE(line.knownPrinters());
  EXPECT_EQ(line.knownPrinters()->defaultName, "Cups-PDF");
  EXPECT_EQ(printer.windowThreadCalls(), 0);
}

}  // namespace
}  // namespace shop::till::test
