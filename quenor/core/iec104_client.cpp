#include "quenor/core/iec104_client.h"

#include <algorithm>

#include "common/core/clock_sync.h"
#include "quenor/core/poll_status.h"
#include "quenor/core/readings.h"

namespace quenor {

namespace {

// Type, VSQ 1, cause and originator 0, common address (2), IOA (3).
std::vector<uint8_t> Asdu104(uint8_t type, uint8_t cause, uint16_t commonAddress, uint32_t ioa) {
  std::vector<uint8_t> a = {type, 1, cause, 0};
  AppendLowFirst(a, commonAddress, 2);
  AppendLowFirst(a, ioa, 3);
  return a;
}

}  // namespace

std::string RequestTimeTextNow(vqd::Clock& clock) {
  const vqd::UtcTime t = clock.UtcNow();
  return DeviceTimeText(t.hour, t.minute, static_cast<unsigned>(t.second * 1000 + t.millisecond), " : ");
}

// The worker's own state: none of it is seen by the GUI thread.
struct Iec104Client::Worker {
  Iec104Client& c;
  vqd::Clock& clock;
  IecParseSetup setup;
  IecReception rx;
  ApduReassembler reassembler;
  std::vector<uint8_t> buffer = std::vector<uint8_t>(kReceiveBufferSize);
  uint16_t sendCount = 0;
  uint16_t receiveCount = 0;
  uint16_t lastAcknowledged = 0;
  bool startSent = false;
  bool started = false;
  bool stopping = false;
  int emptyWaits = 0;
  int64_t oldestUnacknowledged = -1;  // when the oldest unacknowledged I-frame came; -1: none
  int64_t clockSentAt = -1;           // a clock command awaits its confirmation
  int64_t sendUntil = 0;              // the sends of this pass wait for room until then
  uint8_t lastApduCause = 0;
  uint8_t lastParsedType = 0;
  bool firstRead = true;  // the read mode's first read goes to the block planned at Start

  Worker(Iec104Client& client, vqd::Clock& clk) : c(client), clock(clk) {}

  vqd::StreamBackend* Stream() { return c.stream_.get(); }

  // The sends that follow share kSendBudgetMs of waiting for room.
  void NewSendBudget() { sendUntil = clock.NowMs() + kSendBudgetMs; }

  // false when the frame did not go out whole (the connection failed, or
  // the station read too slowly for the pass's budget, and part of the
  // frame may have gone): the station's framing can no longer be trusted, so
  // the connection ends as a closed one does, and nothing more is sent.
  bool Send(const std::vector<uint8_t>& frame) {
    vqd::StreamBackend* s = Stream();
    if (!s || c.finished_) return false;
    if (s->Send(frame, std::max<int64_t>(sendUntil - clock.NowMs(), 0))) return true;
    // A worker that Stop gave up leaves the connection to Stop.
    if (c.givenUp_) c.finished_ = true;
    else EndConnection();
    return false;
  }

  // N(S) counts the I-frames that went out.
  void SendI(const std::vector<uint8_t>& asdu) {
    if (!Send(BuildIFrame(sendCount, receiveCount, asdu))) return;
    sendCount = static_cast<uint16_t>((sendCount + 1) % kSequenceModulo);
  }

  void Acknowledge() {
    if (!Send(BuildSFrame(receiveCount))) return;
    lastAcknowledged = receiveCount;
    oldestUnacknowledged = -1;
  }

  bool Unacknowledged() const { return receiveCount != lastAcknowledged; }

  // The stop of data transfer. A station confirms STOPDT only once every
  // I-frame it sent is acknowledged: what has come is acknowledged first.
  void StopDataTransfer() {
    if (Unacknowledged()) Acknowledge();
    Send(BuildUFrame(kStopDtAct));
    stopping = true;
  }

  // The t2 rule: an I-frame waits no longer than kAckWithinMs for its
  // acknowledgement, also when fewer than kAckEvery have come.
  void AcknowledgeWhenDue() {
    if (!stopping && oldestUnacknowledged >= 0 && clock.NowMs() - oldestUnacknowledged >= kAckWithinMs) Acknowledge();
  }

  int64_t NextDeadline(int64_t until) const {
    if (!stopping && oldestUnacknowledged >= 0) until = std::min(until, oldestUnacknowledged + kAckWithinMs);
    return until;
  }

  // Waits up to ms for data, in short steps so that a finish request ends
  // it early, acknowledging on time meanwhile.
  vqd::StreamWait Wait(int64_t ms) {
    const int64_t deadline = clock.NowMs() + ms;
    for (;;) {
      if (!Stream()) return vqd::StreamWait::Failed;
      const int64_t now = clock.NowMs();
      const int64_t step = std::clamp<int64_t>(std::min(NextDeadline(deadline), now + kWakeStepMs) - now, 0, kWakeStepMs);
      const vqd::StreamWait r = Stream()->WaitReadable(step);
      if (r != vqd::StreamWait::TimedOut) return r;
      AcknowledgeWhenDue();
      if (c.finished_ || clock.NowMs() >= deadline) return vqd::StreamWait::TimedOut;
    }
  }

  // Sleeps ms likewise.
  void Sleep(int64_t ms) {
    const int64_t deadline = clock.NowMs() + ms;
    while (!c.finished_) {
      const int64_t now = clock.NowMs();
      if (now >= deadline) return;
      clock.SleepMs(std::max<int64_t>(std::min(NextDeadline(deadline), now + kWakeStepMs) - now, 0));
      AcknowledgeWhenDue();
    }
  }

  void Message(const std::string& text, bool stopPolling) {
    if (c.onMessage) c.onMessage(text, stopPolling);
  }

  void ClockResult(Iec104ClockResult result) {
    clockSentAt = -1;
    if (c.onClockResult) c.onClockResult(result);
  }

  void Prepare() {
    BeginReception(setup, rx);
    rx.lastIoa = c.setup_.lastRegister;
  }

  void SendInterrogation() {
    std::vector<uint8_t> a = Asdu104(kTypeInterrogation, kCauseActivation, c.setup_.commonAddress, 0);
    a.push_back(static_cast<uint8_t>(20 + setup.group));
    SendI(a);
  }

  void SendClockCommand() {
    const std::array<uint8_t, 7> t = Cp56Time(vqd::UtcAtSecondStart(clock));
    std::vector<uint8_t> a = Asdu104(kTypeClockSync, kCauseActivation, c.setup_.commonAddress, 0);
    a.insert(a.end(), t.begin(), t.end());
    SendI(a);
    clockSentAt = clock.NowMs();
  }

  void WriteRequestTime() {
    const std::string text = RequestTimeTextNow(clock);
    std::lock_guard<std::mutex> lock(c.mutex_);
    c.shared_.requestTimeText = text;
  }

  // Shuts the sending side, takes what the peer still sends, closes.
  void CloseConnection() {
    vqd::StreamBackend* s = Stream();
    if (!s) return;
    s->ShutdownSend();
    if (s->WaitReadable(kEndWaitMs) == vqd::StreamWait::Readable) {
      size_t n = 0;
      s->Receive(buffer.data(), buffer.size(), n);
    }
    std::lock_guard<std::mutex> lock(c.streamMutex_);
    c.stream_.reset();
  }

  void EndConnection() {
    CloseConnection();
    c.finished_ = true;
  }

  // One I-format APDU.
  void HandleI(const std::vector<uint8_t>& apdu) {
    receiveCount = static_cast<uint16_t>((receiveCount + 1) % kSequenceModulo);
    if (oldestUnacknowledged < 0) oldestUnacknowledged = clock.NowMs();
    ParseAsdu(apdu.data() + 6, apdu.size() - 6, setup, rx);
    lastApduCause = rx.cause;
    lastParsedType = rx.type;
    {
      std::lock_guard<std::mutex> lock(c.mutex_);
      c.shared_.timeWordA = rx.timeWordA;
      c.shared_.timeWordB = rx.timeWordB;
      c.shared_.lastDataType = rx.lastDataType;
      c.shared_.cause = rx.cause;
      c.shared_.lastIoa = rx.lastIoa;
    }
    const bool refused = rx.negative || IsUnknownCause(rx.cause);
    if (rx.type == kTypeInterrogation && rx.cause == kCauseActivationCon && !rx.negative) WriteRequestTime();
    // A read answered with its command (it is refused), and an
    // interrogation refused (a negative confirmation, or a cause that names
    // what the station does not know): the cause's text, and the stop.
    if (rx.type == kTypeRead || (rx.type == kTypeInterrogation && refused)) {
      // Any other cause: the caption's word alone.
      Message(IecRefusalText(rx.cause, kErrorCaption), false);
      c.stopRequest_ = true;
      stopping = true;
      emptyWaits = 0;
    }
    if (rx.type == kTypeClockSync && clockSentAt >= 0) {
      if (rx.cause == kCauseActivationCon && !rx.negative) ClockResult(Iec104ClockResult::Confirmed);
      else if (refused) ClockResult(Iec104ClockResult::Refused);
    }
  }

  // false when the connection ended.
  bool Handle(const std::vector<uint8_t>& apdu) {
    const uint8_t control = apdu[2];
    switch (FormatOf(control)) {
      case ApduFormat::S:
        break;
      case ApduFormat::I:
        HandleI(apdu);
        break;
      case ApduFormat::U:
        switch (control) {
          case kStartDtAct:
            Send(BuildUFrame(kStartDtCon));
            started = true;
            startSent = false;
            break;
          case kStartDtCon:
            started = true;
            startSent = false;
            if (setup.mode == kIecPollGroup) SendInterrogation();
            break;
          case kStopDtAct:
            Send(BuildUFrame(kStopDtCon));
            started = true;
            startSent = false;
            clock.SleepMs(kPeerStopWaitMs);
            EndConnection();
            return false;
          case kStopDtCon:
            started = true;
            startSent = false;
            EndConnection();
            return false;
          case kTestFrAct:
            Send(BuildUFrame(kTestFrCon));
            break;
          default:  // TESTFR con and anything unknown
            break;
        }
        break;
    }
    if (!stopping && SequenceDistance(receiveCount, lastAcknowledged) >= kAckEvery) Acknowledge();
    return true;
  }

  void HandOver() {
    if (!rx.newData) return;
    rx.newData = false;
    // The clock is read before the lock is taken, as everywhere else.
    const bool cyclic = setup.mode == kIecPollLinkLevel;
    const std::string requestTime = cyclic ? RequestTimeTextNow(clock) : std::string();
    {
      std::lock_guard<std::mutex> lock(c.mutex_);
      c.shared_.answer.assign(2, 0);
      c.shared_.answer.insert(c.shared_.answer.end(), rx.values.begin(), rx.values.end());
      if (cyclic) c.shared_.requestTimeText = requestTime;
      c.newData_ = true;
    }
    RestartReception(setup, rx);
    if (cyclic && c.onBatch) c.onBatch();
  }

  // Receives what has come and whatever follows within kCollectMs; false
  // when the peer closed or the connection failed.
  bool Collect(size_t& used) {
    used = 0;
    vqd::StreamBackend* s = Stream();
    for (;;) {
      size_t n = 0;
      const vqd::StreamRead r = s->Receive(buffer.data() + used, buffer.size() - used, n);
      if (r == vqd::StreamRead::Closed || r == vqd::StreamRead::Failed) return false;
      if (r != vqd::StreamRead::Data) return true;
      used += n;
      if (used == buffer.size() || s->WaitReadable(kCollectMs) != vqd::StreamWait::Readable) return true;
    }
  }

  // One pass of the loop after data became readable.
  void Receive() {
    emptyWaits = 0;
    size_t used = 0;
    const bool open = Collect(used);
    reassembler.Feed(buffer.data(), used);
    std::vector<uint8_t> apdu;
    for (;;) {
      // A batch holds hundreds of APDUs: a finish request ends it between
      // two of them.
      if (c.finished_) return;
      const ApduReassembler::Result r = reassembler.Next(apdu);
      if (r == ApduReassembler::Result::NeedMore) break;
      if (r == ApduReassembler::Result::Bad) {
        Message(PollStatusText(kReplyBadStart), true);
        EndConnection();
        return;
      }
      if (!Handle(apdu)) return;
    }
    // Once data transfer is stopping, what still comes (what the station
    // had sent before it heard the stop) is acknowledged at once: the
    // station confirms the stop only then.
    if (stopping && Unacknowledged()) Acknowledge();
    HandOver();
    if (!stopping) {
      if (lastParsedType == kTypeInterrogation && lastApduCause == kCauseActivationTerm) {
        lastParsedType = 0;
        Sleep(c.setup_.pollPeriodMs);
        SendInterrogation();
      }
      if (setup.mode == kIecPollRead && started) {
        uint32_t start = c.setup_.firstRead;
        if (!firstRead) {
          std::lock_guard<std::mutex> lock(c.mutex_);
          start = c.setup_.planNextRead ? c.setup_.planNextRead(rx.lastIoa) : rx.lastIoa;
        }
        firstRead = false;
        SendI(Asdu104(kTypeRead, kCauseRequest, c.setup_.commonAddress, start));
        WriteRequestTime();
        Sleep(c.setup_.pollPeriodMs);
      }
    }
    if (!open) EndConnection();
  }

  void Loop() {
    while (!c.finished_) {
      if (!Stream()) break;
      NewSendBudget();
      if (Wait(kWaitMs) == vqd::StreamWait::Failed) {
        EndConnection();
        break;
      }
      if (!startSent && !started) {
        Send(BuildUFrame(kStartDtAct));
        startSent = true;
      }
      if (c.clockRequest_.exchange(false)) {
        SendClockCommand();
        Sleep(kClockWaitMs);
        startSent = false;
        started = false;
      }
      const vqd::StreamWait w = Wait(kWaitMs);
      if (w == vqd::StreamWait::Failed) {
        EndConnection();
        break;
      }
      if (w == vqd::StreamWait::Readable) {
        Receive();
      } else if (!c.finished_ && ++emptyWaits > kEmptyWaitsAllowed) {
        emptyWaits = 0;
        if (stopping) c.finished_ = true;
        else Message(PollStatusText(kReplyNothing), true);
      }
      if (clockSentAt >= 0 && clock.NowMs() - clockSentAt > kClockConfirmMs) ClockResult(Iec104ClockResult::NotConfirmed);
      if (c.stopRequest_ && Stream()) {
        c.stopRequest_ = false;
        StopDataTransfer();
      }
      clock.SleepMs(0);
    }
    // A worker that Stop gave up leaves the connection to Stop.
    if (Stream() && !c.givenUp_) {
      NewSendBudget();
      if (!stopping) StopDataTransfer();
      clock.SleepMs(kEndWaitMs);
      CloseConnection();
    }
    if (clockSentAt >= 0 && !stopping) ClockResult(Iec104ClockResult::NotConfirmed);
  }
};

Iec104Client::~Iec104Client() {
  if (!thread_.joinable()) return;
  GiveUp();
  Stop();
}

bool Iec104Client::Start(std::unique_ptr<vqd::StreamBackend> stream, Iec104Setup setup) {
  if (thread_.joinable() || !stream) return false;
  stream_ = std::move(stream);
  setup_ = std::move(setup);
  clock_ = &vqd::GetClock();
  finished_ = false;
  givenUp_ = false;
  stopRequest_ = false;
  clockRequest_ = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    newData_ = false;
    shared_ = Iec104Batch{};
  }
  clock_->ThreadStarting();
  thread_ = std::thread([this] { Run(); });
  return true;
}

void Iec104Client::Run() {
  struct Leave {
    vqd::Clock& clock;
    ~Leave() { clock.ThreadEnded(); }
  } leave{*clock_};
  Worker w(*this, *clock_);
  w.setup = setup_.parse;
  w.setup.sizes = kIec104Sizes;
  w.Prepare();
  w.Loop();
  if (onEnded) onEnded();
}

void Iec104Client::Stop() {
  if (!thread_.joinable()) {
    stream_.reset();
    return;
  }
  stopRequest_ = true;
  for (int i = 0; i < kStopSteps && !finished_; ++i) clock_->SleepMs(kStopStepMs);
  // Still running (no STOPDT con came, or the station floods and does not
  // read what the worker sends): it is given up, and the connection's
  // sending side is shut down first, so that a send waiting for room fails
  // at once. The worker then leaves within one wait step.
  if (!finished_) GiveUp();
  if (givenUp_) {
    std::lock_guard<std::mutex> lock(streamMutex_);
    if (stream_) stream_->ShutdownSend();
  }
  {
    vqd::ClockOutsideWait outside(*clock_);
    thread_.join();
  }
  // A worker that ended by itself has closed the connection.
  stream_.reset();
}

std::optional<Iec104Batch> Iec104Client::TakeBatch() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!newData_) return std::nullopt;
  newData_ = false;
  return shared_;
}

}  // namespace quenor
