/*
 * Line bytes are collected into link frames, and a frame from the primary to this station's
 * address gets at most one answer, chosen by its function code. The application data comes from
 * station_; since only one ASDU goes out per request, the rest waits in queue_, or in class1_ when
 * the classes are kept apart. A confirmed command is therefore only acknowledged, and later class
 * requests fetch its answers one by one.
 */
#include "tools/sim/iec101_sim.h"

#include "common/core/clock.h"
#include "common/core/format.h"

namespace vqd::sim {

using namespace quenor;

namespace {
// A new frame starts after this much silence on the line.
constexpr int64_t kFrameGapMs = 50;
}  // namespace

// station_ and collector_ are built from config_, since the parameter has been moved from by then;
// config_ must stay declared before them.
Iec101Sim::Iec101Sim(ModbusSlave& readings, Iec101SimConfig config)
    : config_(std::move(config)),
      station_(readings, config_.station),
      collector_(config_.station.sizes.Clamped().commonAddressSize) {}

void Iec101Sim::OnByte(MemoryLine& line, uint8_t byte, const LineMode& mode) {
  line_ = &line;
  Receive(byte, mode, true);
}

void Iec101Sim::Receive(uint8_t byte, const LineMode& mode, bool framingKnown) {
  if (config_.line && !TakesByte(*config_.line, mode, framingKnown)) {
    // A byte in the wrong framing also spoils the frame being collected, so collection starts
    // over.
    collector_.Reset();
    return;
  }
  const int64_t now = GetClock().NowMs();
  // lastByteMs_ starts at half of INT64_MIN so that this subtraction cannot overflow on the first
  // byte.
  if (now - lastByteMs_ > kFrameGapMs) collector_.Reset();
  lastByteMs_ = now;
  const Ft12Collector::Result r = collector_.Push(byte);
  if (r == Ft12Collector::Result::Bad) {
    station_.Note("frame with a bad checksum or length ignored");
    collector_.Reset();
  } else if (r == Ft12Collector::Result::Frame) {
    const std::vector<uint8_t> frame = collector_.Frame();
    collector_.Reset();
    OnFrame(frame, mode);
  }
}

void Iec101Sim::Send(const std::vector<uint8_t>& bytes, const LineMode& mode) {
  const LineMode sendMode = config_.line ? *config_.line : mode;
  if (sink_) sink_(bytes, sendMode, config_.answerDelayMs);
  else if (line_) line_->DeviceSend(bytes, sendMode, config_.answerDelayMs);
}

bool Iec101Sim::Acd() const { return config_.acd || (config_.class1 && (!class1_.empty() || station_.DelayPending())); }

uint8_t Iec101Sim::Control(uint8_t fc) const {
  return static_cast<uint8_t>(fc | (Acd() ? kAcdBit : 0) | (config_.dfc ? kDfcBit : 0));
}

void Iec101Sim::SendFixed(uint8_t fc, uint8_t singleCharBit, const LineMode& mode) {
  // With singleCharBits at 3, acknowledgement and link status go out as the single character while
  // "no data" keeps its full frame.
  if ((config_.singleCharBits & singleCharBit) && !Acd()) {
    Send({kSingleAck}, mode);
    return;
  }
  const IecAsduSizes s = config_.station.sizes.Clamped();
  Send(BuildFixedFrame(Control(fc), config_.station.commonAddress, s.commonAddressSize), mode);
}

void Iec101Sim::SendUserData(const std::vector<uint8_t>& asdu, const LineMode& mode) {
  const IecAsduSizes s = config_.station.sizes.Clamped();
  Send(BuildVariableFrame(Control(8), config_.station.commonAddress, s.commonAddressSize, asdu), mode);
}

void Iec101Sim::SendFrom(std::deque<std::vector<uint8_t>>& queue, const LineMode& mode) {
  if (queue.empty()) {
    SendNoData(mode);
    return;
  }
  // Taken first, so that ACD tells what waits after it.
  const std::vector<uint8_t> asdu = std::move(queue.front());
  queue.pop_front();
  SendUserData(asdu, mode);
}

void Iec101Sim::AnswerClass1(const LineMode& mode) {
  if (!config_.class1) {
    AnswerClass2(mode);
    return;
  }
  if (station_.DelayPending()) {
    // The confirmation is built when it is fetched, with the time of that moment, and goes ahead
    // of whatever class1_ holds.
    SendUserData(station_.DelayConfirmation(GetClock().NowMs()), mode);
    return;
  }
  SendFrom(class1_, mode);
}

void Iec101Sim::AnswerClass2(const LineMode& mode) {
  // Checked before everything else, so waiting answers stay in queue_ until the fault is switched
  // off.
  if (config_.noData) {
    SendNoData(mode);
    return;
  }
  if (!config_.class1 && station_.DelayPending()) {
    SendUserData(station_.DelayConfirmation(GetClock().NowMs()), mode);
    return;
  }
  const int64_t now = GetClock().NowMs();
  // A new round is made only once the last one has been fetched. With a period of 1000, a round
  // made at 5000 allows the next from 6000 on; with 0 an empty queue is refilled at the next
  // request.
  if (queue_.empty() && now >= nextCyclicMs_) {
    for (auto& a : station_.CyclicData()) queue_.push_back(std::move(a));
    if (config_.cyclicPeriodMs > 0) nextCyclicMs_ = now + config_.cyclicPeriodMs;
  }
  SendFrom(queue_, mode);
}

void Iec101Sim::OnFrame(const std::vector<uint8_t>& f, const LineMode& mode) {
  if (f.size() < 5) return;  // a single character from the primary: nothing to do
  const IecAsduSizes s = config_.station.sizes.Clamped();
  const bool fixed = f[0] == 0x10;
  // A fixed frame has one start byte before the control byte; a variable one has four: start,
  // length twice, start.
  const size_t ctrlAt = fixed ? 1 : 4;
  const uint8_t control = f[ctrlAt];
  const uint32_t address = ReadIoa(f.data() + ctrlAt + 1, s.commonAddressSize);
  // Bit 0x40 marks a frame sent by the primary; without it the frame is another station's answer.
  if (address != config_.station.commonAddress || !(control & 0x40)) return;
  ++frames_;
  if (config_.silent) return;
  std::vector<uint8_t> asdu;
  // With a one-byte address the ASDU starts at 4 + 1 + 1 = 6; the last two bytes, checksum and end
  // character, are left off.
  if (!fixed) asdu.assign(f.begin() + static_cast<std::ptrdiff_t>(ctrlAt + 1 + s.commonAddressSize), f.end() - 2);
  const int64_t now = GetClock().NowMs();
  switch (control & 0x0F) {
    case 9:  // request status of link
      SendFixed(11, 0x02, mode);
      break;
    case 0:  // reset of remote link
      // A link reset discards the answers still waiting in both classes.
      queue_.clear();
      class1_.clear();
      SendFixed(0, 0x01, mode);
      break;
    case 3:  // user data, confirmed: the command's answers are queued before
             // the acknowledgement, whose ACD tells of them
      for (auto& a : station_.Answer(asdu, now)) (config_.class1 ? class1_ : queue_).push_back(std::move(a));
      SendFixed(0, 0x01, mode);
      break;
    case 10:  // class-1 request
      AnswerClass1(mode);
      break;
    case 11:  // class-2 request; with an ASDU, the read command, answered at once
      if (!asdu.empty()) {
        // The answers join the end of queue_, so anything already waiting there goes out before
        // them.
        for (auto& a : station_.Answer(asdu, now)) queue_.push_back(std::move(a));
      }
      AnswerClass2(mode);
      break;
    default:
      station_.Note(Format("link function %u not served", control & 0x0F));
      break;
  }
}

}  // namespace vqd::sim
