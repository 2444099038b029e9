/*
 * Builds and judges FT1.2 frames and runs the IEC 60870-5-101 exchanges over a borrowed serial
 * port, sleeping on the calling thread between a request and its answer. An answer goes from the
 * port through JudgeIec101Answer, which locates the ASDU, to ParseAsdu, which fills the link's
 * reception; Receive turns both into one status. Between exchanges the link keeps the frame count
 * bit, the ACD flag that picks the class of the next data request, and the parser's setup and
 * reception. BeginIecPoll fills that setup before polling starts, and a link reset sets the count
 * bit to its starting value. The free functions at the end chain the link's steps into start, poll
 * tick, clock and delay sequences.
 */
#include "quenor/core/iec101_link.h"

#include <algorithm>

#include "common/core/clock.h"
#include "common/core/clock_sync.h"

namespace quenor {

namespace {

// Adds modulo 256, which is the FT1.2 checksum: 0xF0 and 0x20 give 0x10. An empty range gives 0,
// as for a five-byte answer starting with 0x68, where JudgeIec101Answer asks for [4, 3).
uint8_t Sum(const std::vector<uint8_t>& f, size_t from, size_t to) {  // [from, to)
  uint8_t sum = 0;
  for (size_t i = from; i < to && i < f.size(); ++i) sum = static_cast<uint8_t>(sum + f[i]);
  return sum;
}

// The longest FT1.2 frame: 0x68, L, L, 0x68, L bytes (at most 255), the
// checksum and 0x16. An answer is collected up to it.
constexpr size_t kLongestFt12Frame = 4 + 255 + 2;

// A refused command's cause of transmission is its answer's status.
static_assert(kReplyUnknownType == kCauseUnknownType && kReplyUnknownCause == kCauseUnknownCause &&
              kReplyUnknownCommonAddress == kCauseUnknownCommonAddress && kReplyUnknownIoa == kCauseUnknownIoa);

}  // namespace

// The cause keeps its default, activation; StartIec101Poll and SendIec101PollRequest set it in
// their own copies of the settings. The sizes are taken over as they are and clamped only by
// Sizes().
Iec101Settings MakeIec101Settings(const IecFieldSizes& sizes, uint8_t group) {
  Iec101Settings s;
  s.commonAddressSize = sizes.commonAddressSize;
  s.ioaSize = sizes.ioaSize;
  s.causeSize = sizes.causeSize;
  s.fixedFrameSize = sizes.fixedFrameSize;
  s.group = group;
  return s;
}

// ---- frames --------------------------------------------------------------------

std::vector<uint8_t> BuildFixedFrame(uint8_t control, uint16_t address, uint8_t addressSize) {
  // The checksum covers the control field and the address, not the start byte. Control 0x49 to
  // address 5 with one address byte gives 10 49 05 4E 16.
  std::vector<uint8_t> f = {0x10, control};
  AppendLowFirst(f, address, addressSize == 2 ? 2 : 1);
  f.push_back(Sum(f, 1, f.size()));
  f.push_back(0x16);
  return f;
}

// The control field, address and ASDU together must fit in 255 bytes, because L is a single byte.
std::vector<uint8_t> BuildVariableFrame(uint8_t control, uint16_t address, uint8_t addressSize,
                                        const std::vector<uint8_t>& asdu) {
  std::vector<uint8_t> f = {0x68, 0, 0, 0x68, control};
  AppendLowFirst(f, address, addressSize == 2 ? 2 : 1);
  f.insert(f.end(), asdu.begin(), asdu.end());
  f.push_back(Sum(f, 4, f.size()));
  f.push_back(0x16);
  // L is known only now; filling it in after the checksum is fine because the sum starts at index
  // 4. An interrogation ASDU of 7 bytes with a one-byte address makes a 15-byte frame, so L is 9.
  f[1] = f[2] = static_cast<uint8_t>(f.size() - 6);
  return f;
}

std::vector<uint8_t> BuildAsduHeader(uint8_t type, uint8_t cause, uint16_t commonAddress, uint32_t ioa,
                                     const IecAsduSizes& sizesIn) {
  // The sizes are clamped here and in the functions that measure the delay confirmation, so both
  // sides agree on the layout even for sizes out of range.
  const IecAsduSizes sizes = sizesIn.Clamped();
  std::vector<uint8_t> a = {type, 1, cause};
  if (sizes.causeSize == 2) a.push_back(2);  // originator address
  AppendLowFirst(a, commonAddress, sizes.commonAddressSize);
  AppendLowFirst(a, ioa, sizes.ioaSize);
  return a;
}

// The checks run from cheap to specific, and the first failure decides the status. acd, userData
// and noData stay false on a failure, so a damaged frame never asks for a class-1 request.
Iec101Answer JudgeIec101Answer(const std::vector<uint8_t>& a, uint8_t addressSize) {
  Iec101Answer out;
  const size_t n = a.size();
  // No complete frame is shorter than 5 bytes, so the indexing from the end below stays in range.
  // The single character 0xE5 is the one short answer with a meaning of its own.
  if (n < 5) {
    out.status = n == 0 ? kReplyNothing : (n == 1 && a[0] == kSingleAck) ? kReplySingleE5 : kReplyShort;
    out.noData = out.status == kReplySingleE5;
    return out;
  }
  const bool fixed = a[0] == 0x10;
  if (!fixed && a[0] != 0x68) {
    out.status = kReplyBadStart;
    return out;
  }
  // The control field follows 0x10 directly, but comes after 0x68 L L 0x68 in a variable frame.
  // The checksum also starts there.
  const size_t ctrlAt = fixed ? 1 : 4;
  if (Sum(a, ctrlAt, n - 2) != a[n - 2]) {
    out.status = kReplyBadChecksum;
    return out;
  }
  if (a[n - 1] != 0x16) {
    out.status = kReplyBadEnd;
    return out;
  }
  const uint8_t control = a[ctrlAt];
  const size_t linkAddress = addressSize == 2 ? 2 : 1;
  out.acd = (control & kAcdBit) != 0;
  // User data whatever ACD and DFC say: ACD asks for a class-1 request next,
  // DFC only stops further user data of ours.
  if ((control & ~(kAcdBit | kDfcBit)) == 0x08) {
    // The ASDU lies between the link address and the checksum: with a one-byte address in a
    // variable frame it starts at index 6. The comparison keeps the unsigned subtraction from
    // wrapping; a fixed frame with this function code gets length 0.
    out.userData = true;
    out.asduOffset = ctrlAt + linkAddress + 1;
    out.asduLength = n - 2 > out.asduOffset ? n - 2 - out.asduOffset : 0;
    return out;
  }
  // The cause is the third ASDU byte, after type and VSQ: index 4 + 1 + 3 = 8 with a one-byte
  // address. It must lie before the checksum to count.
  const size_t causeAt = ctrlAt + linkAddress + 3;
  const bool hasCause = !fixed && causeAt < n - 2;
  const uint8_t cause = hasCause ? static_cast<uint8_t>(a[causeAt] & kCauseMask) : 0;
  switch (control & 0x0F) {
    case 0: out.status = kReplyOk; break;
    // "Link busy" and "no data": negative acknowledgements.
    case 1: case 9: out.status = fixed ? kReplyNegativeAck : hasCause ? cause : kReplyShort; break;
    // Function code 11 is the link status; with DFC set the station takes no further user data, so
    // it does not pass as kReplyOk.
    case 11: out.status = (control & kDfcBit) ? kReplyUnexpected : kReplyOk; break;
    default: out.status = kReplyNoLink; break;
  }
  // Only function code 9 means no data. A fixed "link busy" shares its status, so
  // ReceiveIec101PollAnswer needs this flag to tell them apart.
  out.noData = fixed && (control & 0x0F) == 9;
  return out;
}

// acd is cleared first because AcquireDelay passes the link's own flag: after a refusal, or a
// single 0xE5, which carries no control field, the next request is for class 2.
bool IsDelayAcknowledgement(const std::vector<uint8_t>& a, uint8_t addressSize, bool& acd) {
  acd = false;
  if (a.size() == 1) return a[0] == kSingleAck;
  if (a.empty() || a[0] != 0x10 || !Ft12FrameValid(a, addressSize) || (a[1] & 0x0F) != 0) return false;
  acd = (a[1] & kAcdBit) != 0;
  return true;
}

// 0x68 L L 0x68, control, link address, then the ASDU (type, VSQ, cause,
// common address, IOA, CP16Time2a), checksum, 0x16.
size_t DelayConfirmationLength(const IecAsduSizes& sizesIn) {
  // With one-byte cause and common address and a two-byte object address this is 5 + 1 + 2 + 1 + 1
  // + 2 + 2 + 2 = 16 bytes.
  const IecAsduSizes sizes = sizesIn.Clamped();
  return 5u + sizes.commonAddressSize + 2u + sizes.causeSize + sizes.commonAddressSize + sizes.ioaSize + 2u + 2u;
}

std::optional<uint16_t> DelayConfirmationTime(const std::vector<uint8_t>& a, const IecAsduSizes& sizesIn) {
  const IecAsduSizes sizes = sizesIn.Clamped();
  const size_t n = DelayConfirmationLength(sizes);
  if (a.size() != n || a[0] != 0x68 || a[n - 1] != 0x16 || Sum(a, 4, n - 2) != a[n - 2]) return std::nullopt;
  // The two time bytes stand just before the checksum and end byte, low byte first: 10 27 is 10000
  // ms.
  const size_t at = n - 4;
  const uint16_t deviceMs = static_cast<uint16_t>(a[at] | a[at + 1] << 8);
  if (deviceMs == 0) return std::nullopt;
  return deviceMs;
}

// Frame() stays readable after Result::Frame, because the finished bytes are cleared only by the
// next Push or by Reset. A variable frame refused partway, for unequal length bytes for example,
// stays in the buffer until Reset.
Ft12Collector::Result Ft12Collector::Push(uint8_t b) {
  if (frame_.empty()) {
    // 0xE5 is an acknowledgement only where a frame could start; inside a frame it is an ordinary
    // byte.
    if (b == kSingleAck) {
      frame_.push_back(b);
      return Result::Frame;
    }
    if (b != 0x10 && b != 0x68) return Result::Pending;  // skipped
    frame_.push_back(b);
    return Result::Pending;
  }
  // A completed frame was not taken: a new one begins.
  const bool complete = (frame_[0] == kSingleAck) ||
                        (frame_[0] == 0x10 && frame_.size() == 4u + addressSize_) ||
                        (frame_[0] == 0x68 && frame_.size() >= 4 && frame_.size() == frame_[1] + 6u);
  if (complete) {
    frame_.clear();
    // The buffer is empty now, so this call goes no deeper; the byte is treated as a possible
    // start byte and is not lost.
    return Push(b);
  }
  frame_.push_back(b);
  if (frame_[0] == 0x10) {
    if (frame_.size() < 4u + addressSize_) return Result::Pending;
    return Ft12FrameValid(frame_, addressSize_) ? Result::Frame : Result::Bad;
  }
  // Variable frame: 0x68 L L 0x68, then L bytes, checksum, 0x16.
  if (frame_.size() == 3 && frame_[2] != frame_[1]) return Result::Bad;
  if (frame_.size() == 4 && frame_[3] != 0x68) return Result::Bad;
  if (frame_.size() == 2 && frame_[1] < 3) return Result::Bad;  // control, address, one byte
  // The 6 bytes outside L are the four of the start, the checksum and the end byte, so L = 9
  // completes at 15 bytes.
  if (frame_.size() < 4 || frame_.size() < frame_[1] + 6u) return Result::Pending;
  return Ft12FrameValid(frame_, addressSize_) ? Result::Frame : Result::Bad;
}

// Unlike JudgeIec101Answer, this also compares the frame's length with its L bytes or, for a fixed
// frame, with the address size. The test for 5 bytes comes first so that the reads of f[1] to f[3]
// stay in range.
bool Ft12FrameValid(const std::vector<uint8_t>& f, uint8_t addressSize) {
  const size_t n = f.size();
  if (n == 1) return f[0] == kSingleAck;
  if (n < 5 || f[n - 1] != 0x16) return false;
  if (f[0] == 0x10) return n == 4u + (addressSize == 2 ? 2 : 1) && Sum(f, 1, n - 2) == f[n - 2];
  if (f[0] != 0x68 || f[1] != f[2] || f[3] != 0x68 || n != f[1] + 6u) return false;
  return Sum(f, 4, n - 2) == f[n - 2];
}

// ---- the link --------------------------------------------------------------------

uint8_t Iec101Link::WithFcb(uint8_t control) {
  // fcb_ holds the bit for the next frame, not the last one sent. After a reset, successive
  // class-2 requests go out as 0x7B, 0x5B, 0x7B.
  if (fcb_) {
    fcb_ = false;
    return control | kFcbBit;
  }
  fcb_ = true;
  return control;
}

void Iec101Link::Write(const std::vector<uint8_t>& frame) {
  // Without a port nothing is sent; ReadQueued then returns nothing and Receive returns
  // kReplyNoLink.
  if (port_) port_->Write(frame);
}

std::vector<uint8_t> Iec101Link::ReadQueued(size_t capacity) {
  if (!port_) return {};
  std::vector<uint8_t> got = port_->ReadAvailable(capacity);
  // What does not fit is read and dropped, so that it does not stay queued
  // for the next answer.
  uint8_t scratch[256];
  // Only a full buffer can mean that more bytes are waiting, so a shorter read skips the draining.
  if (got.size() == capacity)
    while (port_->ReadAvailable(scratch, sizeof scratch) > 0) {
    }
  return got;
}

// Reads once after a fixed wait and judges the answer by its length, 5 or 6 bytes for a one- or
// two-byte address, and its function code. ACD does not disturb the match: 0x2B still gives 11,
// and leaves acd_ set so that the next data request is for class 1.
bool Iec101Link::LinkService(uint8_t control, uint8_t answerFc, uint16_t address, const Iec101Settings& s) {
  Write(BuildFixedFrame(control, address, s.commonAddressSize));
  vqd::GetClock().SleepMs(kLinkAnswerWaitMs);
  const std::vector<uint8_t> a = ReadQueued(kDelayBufferSize);
  acd_ = a.size() >= 5 && (a[1] & kAcdBit) != 0;
  if (a.size() == 1 && a[0] == kSingleAck) return true;
  return (a.size() == 5 || a.size() == 6) && (a[1] & 0x0F) == answerFc;
}

bool Iec101Link::RequestLinkStatus(uint16_t address, const Iec101Settings& s) {
  return LinkService(kCtrlRequestStatus, 11, address, s);
}

bool Iec101Link::ResetRemoteLink(uint16_t address, const Iec101Settings& s) {
  const bool ok = LinkService(kCtrlResetLink, 0, address, s);
  // Set whatever the answer was, since StartIec101Poll goes on after a failed reset. The first
  // counted frame after a reset thus carries FCB = 1.
  fcb_ = true;
  return ok;
}

void Iec101Link::RequestClass2(uint16_t address, const Iec101Settings& s, int toggle) {
  const uint8_t control = toggle == 1 ? WithFcb(kCtrlClass2) : kCtrlClass2;
  Write(BuildFixedFrame(control, address, s.commonAddressSize));
}

void Iec101Link::RequestClass1(uint16_t address, const Iec101Settings& s, int toggle) {
  const uint8_t control = toggle == 1 ? WithFcb(kCtrlClass1) : kCtrlClass1;
  Write(BuildFixedFrame(control, address, s.commonAddressSize));
}

void Iec101Link::RequestData(uint16_t address, const Iec101Settings& s, int toggle) {
  // Sending does not clear acd_; it changes only when another answer is judged.
  if (acd_) RequestClass1(address, s, toggle);
  else RequestClass2(address, s, toggle);
}

// The address serves as link address and as common address, and the object address is 0. These
// frames follow the FCB rule whatever the caller's toggle says.
void Iec101Link::SendCommand(uint16_t address, const Iec101Settings& s, uint8_t type, uint8_t cause,
                             const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> asdu = BuildAsduHeader(type, cause, address, 0, s.Sizes());
  asdu.insert(asdu.end(), payload.begin(), payload.end());
  Write(BuildVariableFrame(WithFcb(kCtrlUserData), address, s.commonAddressSize, asdu));
}

void Iec101Link::SendAsdu(uint16_t address, uint8_t type, uint32_t ioa, const Iec101Settings& s) {
  std::vector<uint8_t> asdu = BuildAsduHeader(type, s.cause, address, ioa, s.Sizes());
  // The read goes out with the class-2 function code.
  const uint8_t control = WithFcb(type == kTypeInterrogation ? kCtrlUserData : kCtrlClass2);
  // The qualifier is 20 for the whole station and 23 for group 3. A read ends with its object
  // address and has no such byte.
  if (type == kTypeInterrogation) asdu.push_back(static_cast<uint8_t>(20 + s.group));
  Write(BuildVariableFrame(control, address, s.commonAddressSize, asdu));
}

void Iec101Link::SendClockSync(uint16_t address, const Iec101Settings& s) {
  // The time is taken right before the frame is built and written; work put in between would make
  // the device's clock late by that much.
  const std::array<uint8_t, 7> t = Cp56Time(vqd::UtcAtSecondStart(vqd::GetClock()));
  SendCommand(address, s, kTypeClockSync, kCauseActivation, std::vector<uint8_t>(t.begin(), t.end()));
}

// Sends the PC's time within the minute, fetches the confirmation with a second request, and
// halves the difference between its arrival and the device time in it. Each early return gives 0,
// which MeasureDelayIec101 takes as a failure.
uint16_t Iec101Link::AcquireDelay(uint16_t address, const Iec101Settings& s) {
  vqd::Clock& clock = vqd::GetClock();
  const uint16_t sent = Cp16Time(clock.UtcNow());
  SendCommand(address, s, kTypeDelayAcquisition, kCauseActivation,
              {static_cast<uint8_t>(sent & 0xFF), static_cast<uint8_t>(sent >> 8)});
  clock.SleepMs(kCommandWaitMs);
  const std::vector<uint8_t> ack = ReadQueued(kDelayBufferSize);
  if (!IsDelayAcknowledgement(ack, s.commonAddressSize, acd_)) return 0;

  // The confirmation comes in class 1 where the acknowledgement says so.
  RequestData(address, s, 1);
  // The request is drained before t0 is taken, so transmitting it does not use up the 500 ms
  // window.
  if (port_) port_->Drain(kDrainWaitMs);
  const IecAsduSizes sizes = s.Sizes();
  const size_t expected = DelayConfirmationLength(sizes);
  std::vector<uint8_t> answer;
  uint16_t firstMs = 0;
  const int64_t t0 = clock.NowMs();
  for (;;) {
    if (answer.size() < kDelayBufferSize) {
      const std::vector<uint8_t> got = ReadQueued(kDelayBufferSize - answer.size());
      // The arrival time is that of the first bytes only; stamping later reads would add the
      // frame's own transmission time to the delay.
      if (!got.empty() && answer.empty()) firstMs = Cp16Time(clock.UtcNow());
      answer.insert(answer.end(), got.begin(), got.end());
    }
    // An answer of any other length runs until the window closes and is then refused by
    // DelayConfirmationTime.
    if (answer.size() == expected || clock.NowMs() - t0 > kDelayAnswerWindowMs) break;
    clock.SleepMs(1);
  }
  const std::optional<uint16_t> deviceMs = DelayConfirmationTime(answer, sizes);
  if (!deviceMs) return 0;
  // Index 4 exists here: the confirmation's length and start byte have been checked.
  acd_ = (answer[4] & kAcdBit) != 0;
  // Both times restart every minute, so an arrival before the device time has passed a minute
  // boundary: 30 ms against 59990 becomes 60030, a difference of 40 and a delay of 20 ms.
  const int first = firstMs < *deviceMs ? firstMs + 60000 : firstMs;
  return static_cast<uint16_t>((first - *deviceMs) / 2);
}

void Iec101Link::SendDelay(uint16_t address, const Iec101Settings& s, uint16_t delayMs) {
  SendCommand(address, s, kTypeDelayAcquisition, kCauseSpontaneous,
              {static_cast<uint8_t>(delayMs & 0xFF), static_cast<uint8_t>(delayMs >> 8)});
  if (port_) port_->Drain(kDrainWaitMs);
  vqd::GetClock().SleepMs(kCommandWaitMs);
  // Reading the answer keeps it from being taken for the reply to the next request.
  ReadQueued(kDelayBufferSize);  // the answer is not acted on
}

// Frame errors and link-level answers return before the parser runs, so reception still describes
// the last ASDU parsed. A caller that looks at reception after kReplyOk has to allow for that, as
// SyncClockIec101 does.
ReplyStatus Iec101Link::Receive(std::vector<uint8_t>& reply, const Iec101Settings& s) {
  if (!port_ || !port_->IsOpen()) return kReplyNoLink;
  const std::vector<uint8_t> a = port_->CollectReply(kLongestFt12Frame);
  last_ = JudgeIec101Answer(a, s.commonAddressSize);
  acd_ = last_.acd;
  const Iec101Answer& judged = last_;
  if (!judged.userData) return judged.status;
  setup.sizes = s.Sizes();
  ParseAsdu(a.data() + judged.asduOffset, judged.asduLength, setup, reception);
  if (reception.newData) {
    reception.newData = false;
    reply.push_back(0);
    reply.push_back(0);
    // The values are copied before RestartReception begins the next batch.
    reply.insert(reply.end(), reception.values.begin(), reception.values.end());
    RestartReception(setup, reception);
  }
  const uint8_t c = reception.cause;
  if (reception.type == kTypeInterrogation) {
    // Refused: the cause is the status where it has a text of its own, else
    // the interrogation was not confirmed.
    if (reception.negative || IsUnknownCause(c)) return IecRefusalText(c, "").empty() ? kReplyNotConfirmed : c;
    // A deactivation confirmation counts too, because StartIec101Poll sends the interrogation with
    // that cause outside kIecPollGroup.
    const bool confirmed = c == kCauseActivationCon || c == kCauseDeactivationCon || c == kCauseActivationTerm;
    return confirmed ? kReplyOk : kReplyUnexpected;
  }
  if (IsUnknownCause(c)) return c;
  return kReplyOk;
}

// ---- what the dialog calls -----------------------------------------------------------

void BeginIecPoll(IecParseSetup& setup, IecReception& reception, const RowTable& rows, const GroupCodes& groupCodes,
                  IecPollMode mode, uint8_t group, uint16_t requestCount, uint32_t lastRegister,
                  const IecAsduSizes& sizes) {
  setup.sizes = sizes;
  setup.mode = mode;
  setup.group = group;
  setup.cyclicRowCount = requestCount;
  setup.rows = rows;
  setup.groupCodes = groupCodes;
  BeginReception(setup, reception);
  // These two are set after BeginReception so that preparing the collection cannot overwrite them.
  reception.lastIoa = lastRegister;
  reception.asduCounter = mode == kIecPollGroup ? 1 : 0;
}

Iec101StartOutcome StartIec101Poll(Iec101Link& link, uint16_t address, Iec101Settings s, IecPollMode mode,
                                   uint32_t requestStart, bool linkReady, int fcbToggle) {
  vqd::Clock& clock = vqd::GetClock();
  if (!linkReady) {
    if (!link.RequestLinkStatus(address, s)) return {Iec101StartResult::LinkInitFailed, kReplyOk};
    // The result is not looked at: if the reset failed, the interrogation below shows whether the
    // station answers.
    link.ResetRemoteLink(address, s);
  }
  s.cause = mode == kIecPollGroup ? kCauseActivation : kCauseDeactivation;
  link.SendAsdu(address, kTypeInterrogation, requestStart, s);
  clock.SleepMs(Iec101Link::kCommandWaitMs);
  std::vector<uint8_t> discarded;
  ReplyStatus status = link.Receive(discarded, s);
  // Either a plain acknowledgement or 0xE5 lets polling start. Otherwise one more data request
  // fetches the reason, and its status is reported in place of the first.
  if (status != kReplyOk && status != kReplySingleE5) {
    link.RequestData(address, s, fcbToggle);
    clock.SleepMs(Iec101Link::kCommandWaitMs);
    status = link.Receive(discarded, s);
    return {Iec101StartResult::NotConfirmed, status};
  }
  // Only the request goes out here; its answer is left for the first poll tick.
  SendIec101PollRequest(link, address, s, mode, requestStart, fcbToggle);
  return {Iec101StartResult::Polling, status};
}

void SendIec101PollRequest(Iec101Link& link, uint16_t address, Iec101Settings s, IecPollMode mode,
                           uint32_t requestStart, int fcbToggle) {
  // Waiting class-1 data goes first even in read mode; the read is sent on a later tick, once an
  // answer comes without ACD. fcbToggle affects only the data requests, since SendAsdu always
  // follows the FCB rule.
  if (mode == kIecPollRead && !link.Class1Waiting()) {
    s.cause = kCauseRequest;
    link.SendAsdu(address, kTypeRead, requestStart, s);
  } else {
    link.RequestData(address, s, fcbToggle);
  }
}

ReplyStatus ReceiveIec101PollAnswer(Iec101Link& link, std::vector<uint8_t>& reply, const Iec101Settings& s) {
  const ReplyStatus status = link.Receive(reply, s);
  return link.LastAnswer().noData ? kReplyOk : status;
}

namespace {

// Fetches the answer of a refused exchange: one more request for data.
IecExchangeOutcome Refusal(Iec101Link& link, uint16_t address, const Iec101Settings& s, int fcbToggle) {
  link.RequestData(address, s, fcbToggle);
  vqd::GetClock().SleepMs(Iec101Link::kCommandWaitMs);
  std::vector<uint8_t> discarded;
  const ReplyStatus status = link.Receive(discarded, s);
  // The result is Refused even when this answer is kReplyOk; the status only selects the text
  // shown.
  return {IecExchangeResult::Refused, status, 0};
}

}  // namespace

IecExchangeOutcome SyncClockIec101(Iec101Link& link, uint16_t address, const Iec101Settings& s, int fcbToggle) {
  vqd::Clock& clock = vqd::GetClock();
  if (!link.RequestLinkStatus(address, s)) return {IecExchangeResult::LinkStatusFailed, kReplyOk, 0};
  // Unlike at the start of polling, a failed reset ends the exchange before the command is sent.
  if (!link.ResetRemoteLink(address, s)) return {IecExchangeResult::LinkResetFailed, kReplyOk, 0};
  link.SendClockSync(address, s);
  clock.SleepMs(Iec101Link::kCommandWaitMs);
  std::vector<uint8_t> discarded;
  const ReplyStatus ack = link.Receive(discarded, s);
  if (ack != kReplyOk && ack != kReplySingleE5) return Refusal(link, address, s, fcbToggle);
  // The confirmation: only a positive activation confirmation of the clock
  // command counts.
  link.reception.type = 0;
  link.RequestData(address, s, fcbToggle);
  clock.SleepMs(Iec101Link::kCommandWaitMs);
  const ReplyStatus status = link.Receive(discarded, s);
  const IecReception& r = link.reception;
  // A fixed acknowledgement also gives kReplyOk without touching reception. With the type cleared
  // beforehand, a confirmation left from an earlier synchronisation cannot count here.
  if (status == kReplyOk && r.type == kTypeClockSync && r.cause == kCauseActivationCon && !r.negative) {
    return {IecExchangeResult::Confirmed, kReplyOk, 0};
  }
  // A link or frame error comes first, then the cause of a clock answer that was not a positive
  // confirmation; kReplyOk remains when the answer was something else.
  const ReplyStatus why = status != kReplyOk ? status : r.type == kTypeClockSync ? r.cause : kReplyOk;
  return {IecExchangeResult::Refused, why, 0};
}

IecExchangeOutcome MeasureDelayIec101(Iec101Link& link, uint16_t address, const Iec101Settings& s, int fcbToggle) {
  if (!link.RequestLinkStatus(address, s)) return {IecExchangeResult::LinkStatusFailed, kReplyOk, 0};
  if (!link.ResetRemoteLink(address, s)) return {IecExchangeResult::LinkResetFailed, kReplyOk, 0};
  const uint16_t delay = link.AcquireDelay(address, s);
  if (delay == 0) return Refusal(link, address, s, fcbToggle);
  // Confirmed means that the delay was measured and sent; the device's answer to this frame has no
  // influence on the result.
  link.SendDelay(address, s, delay);
  return {IecExchangeResult::Confirmed, kReplyOk, delay};
}

}  // namespace quenor
