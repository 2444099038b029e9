// Handing calls from a worker thread to the GUI thread.
#include "common/gui/gui_call.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace vqd::gui {
namespace {

void ProcessEventsUntil(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done() && std::chrono::steady_clock::now() < end) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TEST(GuiCall, RunsOnTheGuiThreadAndWaits) {
  QObject receiver;
  std::atomic<bool> ranOnGui{false};
  std::atomic<int> result{-1};
  std::thread worker([&] {
    result = static_cast<int>(CallOnGuiThread(&receiver, [&] { ranOnGui = QThread::currentThread() == receiver.thread(); }));
  });
  ProcessEventsUntil([&] { return result >= 0; });
  worker.join();
  EXPECT_EQ(result, static_cast<int>(GuiCallResult::Done));
  EXPECT_TRUE(ranOnGui);
  // On the GUI thread itself the call runs at once.
  bool ran = false;
  EXPECT_EQ(CallOnGuiThread(&receiver, [&] { ran = true; }), GuiCallResult::Done);
  EXPECT_TRUE(ran);
}

TEST(GuiCall, ABusyGuiThreadIsNotWaitedForOnceAbandoned) {
  // The GUI thread is busy (Stop joining the worker): the worker's call is
  // abandoned when the stop flag rises, and never runs afterwards.
  QObject receiver;
  std::atomic<bool> abandon{false};
  std::atomic<bool> ran{false};
  GuiCallResult result = GuiCallResult::Done;
  std::thread worker([&] { result = CallOnGuiThread(&receiver, [&] { ran = true; }, &abandon); });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  abandon = true;
  worker.join();  // returns: no deadlock
  EXPECT_EQ(result, GuiCallResult::Abandoned);
  QCoreApplication::processEvents();
  EXPECT_FALSE(ran);
  // A posted call runs later; one for a receiver that is gone is dropped.
  int posted = 0;
  std::thread poster([&] { PostToGuiThread(&receiver, [&] { ++posted; }); });
  poster.join();
  auto* gone = new QObject;
  std::thread poster2([&] { PostToGuiThread(gone, [&] { posted += 10; }); });
  poster2.join();
  delete gone;
  ProcessEventsUntil([&] { return posted > 0; });
  QCoreApplication::processEvents();
  EXPECT_EQ(posted, 1);
}

}  // namespace
}  // namespace vqd::gui
