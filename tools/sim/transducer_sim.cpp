#include "tools/sim/transducer_sim.h"

#include <algorithm>

#include "common/core/checksum.h"
#include "common/core/clock.h"
#include "common/core/format.h"
#include "common/core/modbus_ascii.h"

namespace vqd::sim {

namespace {

// Whether the PC's line has the given framing; on a pseudo-terminal only
// the baud rate can be told.
bool LineIs(const LineMode& m, bool framingKnown, uint32_t baud, uint8_t dataBits, Parity parity) {
  if (m.baud != baud) return false;
  return !framingKnown || (m.dataBits == dataBits && m.parity == parity);
}

bool IsAsciiLine(const LineMode& m, bool framingKnown) { return LineIs(m, framingKnown, 9600, 7, Parity::None); }

bool IsServiceLine(const LineMode& m, bool framingKnown) { return LineIs(m, framingKnown, 19200, 8, Parity::Even); }

bool IsPulseLine(const LineMode& m, bool framingKnown) {
  return LineIs(m, framingKnown, 76800, 8, Parity::None) || LineIs(m, framingKnown, 4800, 8, Parity::None);
}

}  // namespace

TransducerSim::TransducerSim(TransducerConfig config) : config_(std::move(config)) {}

LineMode TransducerSim::ServiceMode() { return LineMode{19200, 8, Parity::Even, StopBits::One}; }

LineMode TransducerSim::AsciiMode() { return LineMode{9600, 7, Parity::None, StopBits::Two}; }

bool TransducerSim::InServiceMode() const { return GetClock().NowMs() < serviceUntilMs_; }

void TransducerSim::Note(const std::string& text) { log_.Note(text); }

void TransducerSim::Send(const std::vector<uint8_t>& bytes, const LineMode& mode) {
  if (sink_) sink_(bytes, mode, config_.answerDelayMs);
  else if (line_) line_->DeviceSend(bytes, mode, config_.answerDelayMs);
}

void TransducerSim::OnByte(MemoryLine& line, uint8_t byte, const LineMode& mode) {
  line_ = &line;
  Receive(byte, mode, true);
}

void TransducerSim::Receive(uint8_t byte, const LineMode& mode, bool framingKnown) {
  if (config_.kind == TransducerConfig::Kind::Silent) return;
  if (byte == 0x00 && IsPulseLine(mode, framingKnown)) {
    OnPulse(mode.baud);
  } else if (byte == 0x00 && !framingKnown && pulses_ > 0 && GetClock().NowMs() - lastPulseMs_ <= 500) {
    // On a pseudo-terminal the PC may already have switched to the service
    // line when the last pulse is read: a zero byte that follows pulses
    // still counts as one.
    OnPulse(pulseBaud_);
  } else if (IsAsciiLine(mode, framingKnown)) {
    OnAsciiChar(byte);
  } else if (IsServiceLine(mode, framingKnown)) {
    OnRtuByte(byte);
  }
}

void TransducerSim::OnPulse(uint32_t baud) {
  if (config_.kind != TransducerConfig::Kind::Service) return;
  const int64_t now = GetClock().NowMs();
  // Pulses belong together when they come within half a second at one baud.
  if (pulses_ == 0 || baud != pulseBaud_ || now - lastPulseMs_ > 500) {
    pulses_ = 0;
    pulseBaud_ = baud;
  }
  lastPulseMs_ = now;
  if (++pulses_ < 3) return;
  pulses_ = 0;

  std::vector<uint8_t> answer;
  if (!config_.wakeAnswerOverride.empty()) {
    answer = config_.wakeAnswerOverride;
  } else if (config_.slowWakeOnly && baud != 4800) {
    answer = {0xFF, 0xFF};
  } else {
    answer = {static_cast<uint8_t>(config_.deviceWord >> 8), static_cast<uint8_t>(config_.deviceWord & 0xFF)};
    if (config_.ethernet) answer.insert(answer.end(), {'I', 'P', 0, 0, 0, 0});
  }
  const bool woke = answer.size() >= 2 && !(answer[0] == 0xFF && answer[1] == 0xFF);
  if (woke) {
    serviceUntilMs_ = now + config_.serviceModeMs;
    ++wakeUps_;
  }
  Note(Format("wake-up pulses at %u baud: %s", baud, woke ? "service mode" : "not woken"));
  rtu_.clear();
  Send(answer, ServiceMode());
}

void TransducerSim::OnAsciiChar(uint8_t c) {
  c &= 0x7F;
  if (c == ':') {
    ascii_.assign(1, c);
    inAscii_ = true;
    return;
  }
  if (!inAscii_) return;
  ascii_.push_back(c);
  if (ascii_.size() > 4096) {
    inAscii_ = false;
    ascii_.clear();
    return;
  }
  if (c != '\n') return;
  inAscii_ = false;
  if (!CheckAsciiLrc(ascii_)) {
    Note("MODBUS ASCII frame with a bad LRC ignored");
    return;
  }
  std::vector<uint8_t> body;
  uint8_t hi = 0, lo = 0;
  DecodeAsciiReply(ascii_, body, hi, lo);
  ascii_.clear();
  if (body.size() < 2) return;

  if (body[0] == 0x00 && body[1] == 0x64) {
    ++probes_;
    Note("MODBUS ASCII probe");
    if (config_.kind == TransducerConfig::Kind::Legacy) {
      // 13 characters: address, function and the device word.
      Send(BuildAsciiFrame({0x01, 0x64, static_cast<uint8_t>(config_.deviceWord >> 8),
                            static_cast<uint8_t>(config_.deviceWord & 0xFF)}),
           AsciiMode());
    }
    return;
  }
  HandleRequest(body, false);
}

void TransducerSim::OnRtuByte(uint8_t b) {
  if (!InServiceMode()) return;
  rtu_.push_back(b);
  if (rtu_.size() > 16384) rtu_.erase(rtu_.begin());
  // A frame is complete when what has arrived carries a valid CRC.
  if (rtu_.size() >= 4 && CheckRtuCrc(rtu_)) {
    std::vector<uint8_t> body(rtu_.begin(), rtu_.end() - 2);
    rtu_.clear();
    HandleRequest(body, true);
  }
}

void TransducerSim::HandleRequest(const std::vector<uint8_t>& body, bool rtu) {
  if (body.size() < 2) return;
  const uint8_t function = body[1];
  auto reply = [&](const std::vector<uint8_t>& out) {
    if (rtu) {
      std::vector<uint8_t> frame = out;
      AppendCrc16(frame);
      Send(frame, ServiceMode());
    } else {
      Send(BuildAsciiFrame(out), AsciiMode());
    }
  };
  if (function == 0x64 && body.size() >= 4) {
    const uint16_t id = static_cast<uint16_t>(body[2] << 8 | body[3]);
    if (id != config_.deviceId) {
      Note(Format("identify with ID 0x%04X refused", id));
      reply({0x01, 0xE4, static_cast<uint8_t>(config_.deviceId >> 8), static_cast<uint8_t>(config_.deviceId & 0xFF)});
      return;
    }
    Note("identify: configuration image sent");
    std::vector<uint8_t> out = {0x01, 0x64};
    out.insert(out.end(), config_.image.begin(), config_.image.end());
    reply(out);
    return;
  }
  Note(Format("function 0x%02X not simulated", function));
}

}  // namespace vqd::sim
