// The monitor's IEC 60870-5-104 controlling station on its own worker thread:
// STARTDT, interrogation, read or cyclic reception by poll mode,
// acknowledgements (an S-frame every kAckEvery I-frames and at the latest
// within t2 of the oldest unacknowledged one), TESTFR answers, the clock
// command on request and the STOPDT handshake with Stop: everything received
// is acknowledged before STOPDT act, and what still comes after it at once,
// since a station confirms the stop only when its I-frames are acknowledged.
// A read or an interrogation the station refuses is told with its cause and
// ends with the stop handshake. A frame that does not go out whole (a failed
// send, or a station that reads too slowly for the pass's budget) ends the
// connection as the station's close does: nothing follows half a frame.
//
// Threads. The worker owns the connection while it runs; the GUI thread starts
// it, asks for the clock command and stops it. Three atomic flags pass between
// them (stop request, finished, clock request); everything else the worker
// hands over (the batch of values, the device time words, last data type,
// cause, last IOA and the request-time text) is written under one lock, which
// the GUI thread takes in TakeBatch and around its request planner. The worker
// never waits for the GUI thread: the hooks it calls must return at once (post
// to the GUI thread), and are called without the lock. Stop raises the stop
// request and waits for the worker in steps of kStopStepMs (at most
// kStopSteps). A worker still running then is given up: Stop tells it to finish
// and shuts the connection's sending side down before it joins it, so that a
// send waiting for room fails at once; the worker leaves without its end
// sequence and Stop closes the connection. The worker looks at the finished
// flag between the APDUs it answers, and the sends of one pass wait for room at
// most kSendBudgetMs in all, so that a station that floods and stops reading
// holds neither it nor Stop.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/core/clock.h"
#include "common/core/stream.h"
#include "quenor/core/iec104_apdu.h"
#include "quenor/core/iec_asdu.h"

namespace quenor {

// What the worker is given at "Старт".
struct Iec104Setup {
  uint16_t commonAddress = 1;
  // The parser's poll mode, group, rows of kIecPollLinkLevel (the planner's
  // first block), rows and group codes; its field sizes are always
  // kIec104Sizes.
  IecParseSetup parse;
  uint32_t lastRegister = 0;    // the address the planner continues after
  int64_t pollPeriodMs = 500;
  // Read mode: the first read asks for firstRead, the block the dialog
  // planned at Start; every later one for the block the dialog's planner
  // chooses then. The plan so advances once per read sent, and every block
  // is read in turn. The planner is called on the worker thread with the
  // lock held, given the IOA of the last object received (the planner
  // continues after it); it returns the start register of the next block.
  uint32_t firstRead = 0;
  std::function<uint32_t(uint32_t lastIoa)> planNextRead;
};

// A batch handed to the GUI thread.
struct Iec104Batch {
  std::vector<uint8_t> answer;  // 0, 0, then the values (2 bytes per row)
  uint16_t timeWordA = 0;       // device time: milliseconds within the minute
  uint16_t timeWordB = 0;       // hour * 256 + minute
  // The type of the last data ASDU (below kTypeInterrogation, or
  // kTypePrivateSequence), not of the command answers after it such as the
  // interrogation's termination.
  uint8_t lastDataType = 0;
  uint8_t cause = 0;            // of the last ASDU (flags masked off)
  uint32_t lastIoa = 0;
  std::string requestTimeText;  // UTC time of the latest request
};

// The outcome of a clock command.
enum class Iec104ClockResult {
  Confirmed,     // positive activation confirmation
  Refused,       // negative confirmation or an unknown type, cause or address
  NotConfirmed,  // no confirmation within kClockConfirmMs
};

class Iec104Client {
 public:
  // The worker's waits: for data, at most this long per pass.
  static constexpr int64_t kWaitMs = 1000;
  // More data within this time belongs to the same collection.
  static constexpr int64_t kCollectMs = 20;
  // After this many consecutive empty waits: "Буфер обмена пуст" (or the
  // end, when stopping).
  static constexpr int kEmptyWaitsAllowed = 5;
  // An I-frame is acknowledged at the latest this long after it arrived
  // (t2 of the standard is 10 s; the margin covers a pass).
  static constexpr int64_t kAckWithinMs = 8000;
  // Acknowledged at once after this many I-frames.
  static constexpr uint16_t kAckEvery = 8;
  static constexpr int64_t kClockWaitMs = 500;
  static constexpr int64_t kClockConfirmMs = 15000;
  static constexpr int64_t kPeerStopWaitMs = 200;
  static constexpr int64_t kEndWaitMs = 500;
  // Stop's wait: steps of this length, at most this many.
  static constexpr int64_t kStopStepMs = 100;
  static constexpr int kStopSteps = 51;
  // How often the worker's waits look at the finished flag.
  static constexpr int64_t kWakeStepMs = 100;
  // The sends of one pass wait at most this long in all for room in a full
  // send queue (a station that has stopped reading); a send that finds no
  // room in that time ends the connection.
  static constexpr int64_t kSendBudgetMs = 1000;
  static constexpr size_t kReceiveBufferSize = 5000;

  Iec104Client() = default;
  ~Iec104Client();  // stops a running worker
  Iec104Client(const Iec104Client&) = delete;
  Iec104Client& operator=(const Iec104Client&) = delete;

  // Hooks, called on the worker thread without the lock; they must not
  // block (the dialog posts to the GUI thread).
  // kIecPollLinkLevel: a batch is ready (the dialog handles it as a tick of
  // its poll timer).
  std::function<void()> onBatch;
  // A message for the user ("Ошибка" caption); stopPolling: then run Stop.
  std::function<void(const std::string& text, bool stopPolling)> onMessage;
  // The device's answer to a clock command.
  std::function<void(Iec104ClockResult)> onClockResult;
  // The worker has ended: on its own (the peer closed or stopped the
  // connection, a fault) or at Stop.
  std::function<void()> onEnded;

  // Clears the finished and clock-request flags and starts the worker on
  // the connection. false when a worker still runs or stream is null.
  bool Start(std::unique_ptr<vqd::StreamBackend> stream, Iec104Setup setup);
  // The clock button: the worker sends C_CS_NA_1 on its next pass.
  void RequestClock() { clockRequest_ = true; }
  // The stop handshake (GUI thread); returns with the worker ended and the
  // connection closed, at most about a second after its wait. Does nothing
  // when no worker was started.
  void Stop();
  // The dialog's window goes away: the worker is given up at once, as Stop
  // gives it up after its wait.
  void Finish() { GiveUp(); }

  bool Running() const { return thread_.joinable(); }
  bool Finished() const { return finished_; }

  // The lock of everything handed over (the dialog holds it around its
  // request planner in read mode).
  std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(mutex_); }
  // Under the lock: the batch when new data has come (the new-data flag is
  // then cleared), else nothing.
  std::optional<Iec104Batch> TakeBatch();

 private:
  struct Worker;
  void Run();
  // Tells the worker to finish at once, leaving the connection to Stop.
  void GiveUp() {
    givenUp_ = true;
    finished_ = true;
  }

  // The worker uses the connection without a lock; streamMutex_ guards only
  // its end (the worker closing it) against Stop shutting it down meanwhile.
  std::mutex streamMutex_;
  std::unique_ptr<vqd::StreamBackend> stream_;
  Iec104Setup setup_;
  vqd::Clock* clock_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stopRequest_{false};
  std::atomic<bool> finished_{true};
  std::atomic<bool> clockRequest_{false};
  std::atomic<bool> givenUp_{false};

  std::mutex mutex_;
  bool newData_ = false;
  Iec104Batch shared_;
};

// "%.2d : %.2d : %.2f" of the UTC hour, minute and seconds.
std::string RequestTimeTextNow(vqd::Clock& clock);

}  // namespace quenor
