#include "quenor/core/poller.h"

#include "common/core/clock.h"

namespace quenor {

namespace {

// A MODBUS read of the plan's block (kFnReadInput): the device address's low
// byte, the start register's low 16 bits, the count's low byte.
struct ReadRequest {
  uint8_t address;
  uint16_t reg;
  std::vector<uint8_t> payload;
};
ReadRequest ReadOf(const PollRequest& r) {
  return {static_cast<uint8_t>(r.deviceAddress & 0xFF), static_cast<uint16_t>(r.plan->start & 0xFFFF),
          {0, static_cast<uint8_t>(r.plan->count & 0xFF)}};
}

// A reply from another device (on a shared line, or behind another unit
// identifier), to another function or, over TCP, of another protocol than
// MODBUS is not this device's answer, whatever it says; nor is one with
// another byte count than the rows asked for, which answers some other
// request (a late one): its bytes would land on the wrong rows. (Over TCP,
// replies to earlier requests are already passed over by their transaction
// identifier.) An exception reply to this request keeps its own status.
PollAnswer CheckedAnswer(PollAnswer a, const SerialLink& port, const PollRequest& r) {
  const ReplyFacts& facts = port.LastReplyFacts();
  if (!ReplyFitsRequest(facts, ReadOf(r).address, kFnReadInput) ||
      (a.status == kReplyOk && facts.byteCount != BlockDataBytes(*r.rows, *r.plan)))
    a.status = kReplyNotThisRequest;
  return a;
}

// The clock write over MODBUS: the input emptied, the time payload written
// to the clock register (kFnWriteMultiple), its reply after a wait; only a
// whole echo of the write confirms it.
ClockOutcome WriteClockModbus(SerialLink& port, vqd::StreamBackend* stream, bool ascii, const PollRequest& r,
                              const ClockWrite& write) {
  // The waits of the write before its reply is read, ms.
  constexpr int64_t kAsciiClockWaitMs = 500;
  constexpr int64_t kRtuClockWaitMs = 350;
  const auto failed = [](const char* text) { return ClockOutcome{ClockOutcome::Result::Failed, text, {}}; };
  // The answer to the last poll request, or whatever else is on its way.
  port.EmptyInput(stream);
  vqd::GetClock().SleepMs(0);
  std::vector<uint8_t> payload = {0, write.registers, write.bytes};
  SerialLink::BuildTimePayload(payload);
  const uint8_t address = static_cast<uint8_t>(r.deviceAddress & 0xFF);
  const uint16_t reg = static_cast<uint16_t>(write.reg & 0xFFFF);
  std::vector<uint8_t> reply;
  if (ascii) {
    port.SendAscii(address, kFnWriteMultiple, reg, payload, nullptr);
    vqd::GetClock().SleepMs(kAsciiClockWaitMs);
    if (port.ReceiveAscii(reply, nullptr) != kReplyOk) return failed(kLinkErrorText);
  } else {
    port.SendRtu(address, kFnWriteMultiple, reg, payload, stream);
    vqd::GetClock().SleepMs(kRtuClockWaitMs);
    if (port.ReceiveRtu(reply, stream) != kReplyOk) return failed(kClockSyncFailedText);
  }
  // Another device's reply confirms nothing.
  const bool fits = ReplyFitsRequest(port.LastReplyFacts(), address, kFnWriteMultiple);
  return fits && ClockWriteEchoed(reply, reg, payload) ? ClockOutcome{} : failed(kClockSyncFailedText);
}

}  // namespace

// ---- MODBUS ASCII and RTU ---------------------------------------------------------------

PollBegin ModbusSerialPoller::Begin(const PollRequest& r) {
  Send(r);
  return {};
}

PollAnswer ModbusSerialPoller::Receive(const PollRequest& r, uint32_t&) {
  PollAnswer a;
  if (!port_.IsOpen()) return a;
  a.status = ascii_ ? port_.ReceiveAscii(a.bytes, nullptr) : port_.ReceiveRtu(a.bytes, nullptr);
  return CheckedAnswer(std::move(a), port_, r);
}

PollSent ModbusSerialPoller::Send(const PollRequest& r) {
  if (!port_.IsOpen()) return PollSent::Sent;
  const ReadRequest q = ReadOf(r);
  if (ascii_) port_.SendAscii(q.address, kFnReadInput, q.reg, q.payload, nullptr);
  else port_.SendRtu(q.address, kFnReadInput, q.reg, q.payload, nullptr);
  return PollSent::Sent;
}

ClockOutcome ModbusSerialPoller::SyncClock(const PollRequest& r, const ClockWrite& write) {
  return WriteClockModbus(port_, nullptr, ascii_, r, write);
}

// ---- MODBUS TCP/IP ---------------------------------------------------------------------

PollBegin ModbusTcpPoller::Begin(const PollRequest& r) {
  Send(r);
  return {};
}

PollAnswer ModbusTcpPoller::Receive(const PollRequest& r, uint32_t&) {
  PollAnswer a;
  if (!socket_) return a;
  a.status = port_.ReceiveRtu(a.bytes, socket_.get());
  return CheckedAnswer(std::move(a), port_, r);
}

PollSent ModbusTcpPoller::Send(const PollRequest& r) {
  if (!socket_) return PollSent::Sent;
  const ReadRequest q = ReadOf(r);
  port_.SendRtu(q.address, kFnReadInput, q.reg, q.payload, socket_.get());
  return PollSent::Sent;
}

ClockOutcome ModbusTcpPoller::SyncClock(const PollRequest& r, const ClockWrite& write) {
  if (!socket_) return {ClockOutcome::Result::Failed, kClockSyncFailedText, {}};
  return WriteClockModbus(port_, socket_.get(), false, r, write);
}

// ---- IEC 60870-5-101 ---------------------------------------------------------------------

PollBegin Iec101Poller::Begin(const PollRequest& r) {
  if (!port_.IsOpen()) return {};
  link_.SetPort(&port_);
  const Iec101StartOutcome o =
      StartIec101Poll(link_, r.deviceAddress, r.iec, r.mode, r.plan->start, linkReady, r.fcbToggle);
  linkReady = false;
  switch (o.result) {
    case Iec101StartResult::Polling: return {PollBegin::Result::Polling, {}, r.mode == kIecPollRead};
    case Iec101StartResult::LinkInitFailed: return {PollBegin::Result::Failed, kLinkInitFailedText, false};
    case Iec101StartResult::NotConfirmed:
      return {PollBegin::Result::Failed, IecRefusalText(o.status, kNoConfirmationText), false};
  }
  return {PollBegin::Result::Failed, {}, false};
}

// The link's answer: a complete batch as two 0 bytes and the values.
PollAnswer Iec101Poller::Receive(const PollRequest& r, uint32_t& lastRegister) {
  PollAnswer a;
  if (!port_.IsOpen()) return a;
  link_.SetPort(&port_);
  a.status = ReceiveIec101PollAnswer(link_, a.bytes, r.iec);
  IecReception& rx = link_.reception;
  IecAnswerFacts facts;
  // An answer without an ASDU (no data, an acknowledgement) has no cause:
  // the last ASDU's, an activation termination's above all, is not taken again.
  facts.cause = link_.LastAnswer().userData ? rx.cause : 0;
  lastRegister = rx.lastIoa;
  facts.lastDataType = rx.lastDataType;
  if (r.mode == kIecPollRead) rx.asduCounter = 0;
  if (rx.type != kTypeInterrogation) facts.deviceTime = std::array<uint16_t, 2>{rx.timeWordA, rx.timeWordB};
  a.iec = std::move(facts);
  return a;
}

// After an activation termination a new interrogation (Start without the
// link's initialisation), otherwise a read (kIecPollRead) or a class-2 request.
PollSent Iec101Poller::Send(const PollRequest& r) {
  if (!port_.IsOpen()) return PollSent::Sent;
  link_.SetPort(&port_);
  if (r.cause == kCauseActivationTerm) {
    linkReady = true;
    return PollSent::RestartInterrogation;
  }
  const bool requestTimeNow = r.mode == kIecPollGroup && link_.reception.asduCounter == 1;
  SendIec101PollRequest(link_, r.deviceAddress, r.iec, r.mode, r.plan->start, r.fcbToggle);
  return requestTimeNow ? PollSent::RequestTimeNow : PollSent::Sent;
}

void Iec101Poller::PrepareExchange() {
  port_.EmptyInput();
  link_.SetPort(&port_);
}

ClockOutcome Iec101Poller::SyncClock(const PollRequest& r, const ClockWrite&) {
  PrepareExchange();
  return {ClockOutcome::Result::Iec101, {}, SyncClockIec101(link_, r.deviceAddress, r.iec, r.fcbToggle)};
}

IecExchangeOutcome Iec101Poller::MeasureDelay(const PollRequest& r) {
  PrepareExchange();
  return MeasureDelayIec101(link_, r.deviceAddress, r.iec, r.fcbToggle);
}

// ---- IEC 60870-5-104 ---------------------------------------------------------------------

// The worker takes the connection over.
PollBegin Iec104Poller::Begin(const PollRequest&) {
  if (!socket_) return {};
  Iec104Setup setup = workerSetup();
  if (!client_.Start(std::move(socket_), std::move(setup))) return {PollBegin::Result::NoConnection, {}, false};
  return {};
}

// The worker's batch, when one has come.
PollAnswer Iec104Poller::Receive(const PollRequest&, uint32_t& lastRegister) {
  PollAnswer a;
  // A worker that has ended has no connection left.
  if (!client_.Running() || client_.Finished()) return a;
  a.status = kReplyOk;
  std::optional<Iec104Batch> batch = client_.TakeBatch();
  if (!batch) return a;
  a.bytes = std::move(batch->answer);
  IecAnswerFacts facts;
  facts.deviceTime = std::array<uint16_t, 2>{batch->timeWordA, batch->timeWordB};
  facts.requestTimeText = std::move(batch->requestTimeText);
  facts.lastDataType = batch->lastDataType;
  // The end of an interrogation carries its last values too.
  facts.cause = batch->cause == kCauseActivationTerm ? 20 : batch->cause;
  {
    const auto lock = client_.Lock();
    lastRegister = batch->lastIoa;
  }
  a.iec = std::move(facts);
  return a;
}

// The worker sends its requests itself.
PollSent Iec104Poller::Send(const PollRequest&) { return PollSent::Sent; }

ClockOutcome Iec104Poller::SyncClock(const PollRequest&, const ClockWrite&) {
  client_.RequestClock();
  return {ClockOutcome::Result::Requested, {}, {}};
}

// ---- the table ---------------------------------------------------------------------------

Poller* Pollers::Of(int protocol) {
  switch (protocol) {
    case kPollModbusAscii: return &ascii;
    case kPollModbusRtu: return &rtu;
    case kPollModbusTcp: return &tcp;
    case kPollIec101: return &iec101;
    case kPollIec104: return &iec104;
    default: return nullptr;
  }
}

}  // namespace quenor
