/*
 * Plays a transducer on a serial line: each byte from the PC is sorted by its line mode into
 * wake-up pulses, MODBUS ASCII characters or RTU bytes. Three pulses open the service mode for a
 * limited time, and RTU bytes are gathered only while it lasts. Apart from the ASCII probe, a
 * frame whose checksum holds goes to HandleRequest, which picks identify, write or password
 * change. Their answers pass through Reply, which adds the checksum and the configured fault, and
 * then Send. config_ serves as the device's memory: a write or password change alters it, and
 * later requests see the new state.
 */
#include "tools/sim/transducer_sim.h"

#include <algorithm>
#include <array>

#include "common/core/checksum.h"
#include "common/core/clock.h"
#include "common/core/format.h"
#include "common/core/modbus_ascii.h"
#include "common/core/text.h"
#include "mirtal/core/device_image.h"
#include "mirtal/core/register_tables.h"
#include "mirtal/core/service_protocol.h"
#include "tools/sim/transducer_image.h"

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


// The functions of the monitor's requests (read holding and input
// registers, write multiple registers).
bool ServedByModbusSlave(uint8_t function) { return function == 0x03 || function == 0x04 || function == 0x10; }

constexpr uint8_t kIdentify = 0x64;
constexpr uint8_t kWrite = 0x65;
constexpr uint8_t kPasswordChange = 0x6F;
// Set on the function byte of a refusal: 0x64 comes back as 0xE4, 0x65 as 0xE5.
constexpr uint8_t kExceptionFlag = 0x80;
constexpr uint8_t kWrongPasswordCode = 4;
constexpr uint8_t kIllegalDataValue = 3;
constexpr size_t kPasswordChangeLength = 13;  // without the CRC
constexpr size_t kShortReplyLength = 3;

struct FaultName {
  const char* name;
  TransducerConfig::Fault fault;
};
constexpr FaultName kFaultNames[] = {
    {"silence", TransducerConfig::Fault::Silence},
    {"short-reply", TransducerConfig::Fault::ShortReply},
    {"bad-start", TransducerConfig::Fault::BadStartOnce},
    {"bad-start-twice", TransducerConfig::Fault::BadStartTwice},
    {"no-lf", TransducerConfig::Fault::NoLineFeed},
    {"bad-checksum", TransducerConfig::Fault::BadChecksum},
    {"short-echo", TransducerConfig::Fault::ShortEcho},
    {"short-image", TransducerConfig::Fault::ShortImage},
};

uint8_t High(uint16_t v) { return static_cast<uint8_t>(v >> 8); }
uint8_t Low(uint16_t v) { return static_cast<uint8_t>(v & 0xFF); }

}  // namespace

// The name must match a table entry exactly, case included; an unknown one gives nullopt, not a
// default fault.
std::optional<TransducerConfig::Fault> FaultFromName(std::string_view name) {
  for (const FaultName& f : kFaultNames) {
    if (name == f.name) return f.fault;
  }
  return std::nullopt;
}

std::string FaultNames() {
  std::string names;
  for (const FaultName& f : kFaultNames) names += (names.empty() ? "" : ", ") + std::string(f.name);
  return names;
}

TransducerSim::TransducerSim(TransducerConfig config) : config_(std::move(config)) {}

LineMode TransducerSim::ServiceMode() { return LineMode{19200, 8, Parity::Even, StopBits::One}; }

LineMode TransducerSim::AsciiMode() { return LineMode{9600, 7, Parity::None, StopBits::Two}; }

// The end time is set by a wake-up alone, so requests do not prolong the service mode. At the end
// time itself it is already over.
bool TransducerSim::InServiceMode() const { return GetClock().NowMs() < serviceUntilMs_; }

void TransducerSim::Note(const std::string& text) { log_.Note(text); }

// A sink takes precedence over the memory line; with neither set the answer is dropped.
void TransducerSim::Send(const std::vector<uint8_t>& bytes, const LineMode& mode) {
  if (sink_) sink_(bytes, mode, config_.answerDelayMs);
  else if (line_) line_->DeviceSend(bytes, mode, config_.answerDelayMs);
}

// Remembers the line so that Send can answer on it. A memory line reports the full mode, so the
// framing counts as known.
void TransducerSim::OnByte(MemoryLine& line, uint8_t byte, const LineMode& mode) {
  line_ = &line;
  Receive(byte, mode, true);
}

void TransducerSim::Receive(uint8_t byte, const LineMode& mode, bool framingKnown) {
  if (config_.kind == TransducerConfig::Kind::Silent) return;
  // Pulses are tested before the other lines, and a byte that fits no branch is dropped without a
  // note.
  if (byte == 0x00 && IsWakeUpPulseLine(mode, framingKnown)) {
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
  // One reading of the clock serves both the pulse gap and the end of the service mode.
  const int64_t now = GetClock().NowMs();
  // Pulses belong together when they come within half a second at one baud.
  if (pulses_ == 0 || baud != pulseBaud_ || now - lastPulseMs_ > 500) {
    pulses_ = 0;
    pulseBaud_ = baud;
  }
  lastPulseMs_ = now;
  // The third pulse answers and resets the count, so a fourth zero byte begins a new series.
  if (++pulses_ < 3) return;
  pulses_ = 0;

  std::vector<uint8_t> answer;
  if (!config_.wakeAnswerOverride.empty()) {
    answer = config_.wakeAnswerOverride;
  } else if (config_.slowWakeOnly && baud != 4800) {
    // With slowWakeOnly, pulses at 76800 baud get FF FF, which the test below takes as not woken;
    // only 4800 baud opens the service mode.
    answer = {0xFF, 0xFF};
  } else {
    // The device word goes high byte first: 0x0190 is sent as 01 90. The Ethernet variant adds
    // "IP" and four zero bytes, eight bytes in all.
    answer = {static_cast<uint8_t>(config_.deviceWord >> 8), static_cast<uint8_t>(config_.deviceWord & 0xFF)};
    if (config_.ethernet) {
      const uint8_t ip[] = {'I', 'P', 0, 0, 0, 0};
      answer.reserve(answer.size() + sizeof ip);
      answer.insert(answer.end(), std::begin(ip), std::end(ip));
    }
  }
  // An override is judged by the same rule: one of a single byte, or one that starts with FF FF,
  // is still sent but opens no service mode.
  const bool woke = answer.size() >= 2 && !(answer[0] == 0xFF && answer[1] == 0xFF);
  if (woke) {
    serviceUntilMs_ = now + config_.serviceModeMs;
    ++wakeUps_;
  }
  Note(Format("wake-up pulses at %u baud: %s", baud, woke ? "service mode" : "not woken"));
  // OnRtuByte checks the CRC from the first byte in the buffer, so the rest of an earlier request
  // would spoil the next one.
  rtu_.clear();
  Send(answer, ServiceMode());
}

void TransducerSim::OnAsciiChar(uint8_t c) {
  // The ASCII line has 7 data bits, so the eighth bit is cleared before any comparison.
  c &= 0x7F;
  // A colon starts a new frame even in the middle of one; an unfinished frame is discarded.
  if (c == ':') {
    ascii_.assign(1, c);
    inAscii_ = true;
    return;
  }
  if (!inAscii_) return;
  ascii_.push_back(c);
  // Bounds a frame that never ends; after this, characters are ignored until the next colon.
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

  // The probe is a request to address 0. Only the legacy kind answers, through Send and not Reply,
  // so configured faults leave this answer alone.
  if (body[0] == 0x00 && body[1] == kIdentify) {
    ++probes_;
    Note("MODBUS ASCII probe");
    if (config_.kind == TransducerConfig::Kind::Legacy) {
      // 13 characters: address, function and the device word.
      Send(BuildAsciiFrame({0x01, kIdentify, High(config_.deviceWord), Low(config_.deviceWord)}), AsciiMode());
    }
    return;
  }
  HandleRequest(body, false);
}

// Collects a request in the service mode; bytes outside it are dropped, but what is already in the
// buffer stays until the next wake-up.
void TransducerSim::OnRtuByte(uint8_t b) {
  if (!InServiceMode()) return;
  rtu_.push_back(b);
  // Drops the oldest byte, so the buffer holds at most the latest 16384.
  if (rtu_.size() > 16384) rtu_.erase(rtu_.begin());
  // A frame is complete when what has arrived carries a valid CRC.
  if (rtu_.size() >= 4 && CheckRtuCrc(rtu_)) {
    // The two CRC bytes are taken off, so the handlers see address, function and data just as they
    // do from an ASCII frame.
    std::vector<uint8_t> body(rtu_.begin(), rtu_.end() - 2);
    rtu_.clear();
    HandleRequest(body, true);
  }
}

// A configured deviceId overrides the code derived from the model. Identify, Write and refusals
// all use this value, while the wake-up and probe answers carry deviceWord.
uint16_t TransducerSim::DeviceId() const {
  if (config_.deviceId) return *config_.deviceId;
  return mirtal::DeviceCodeOf(config_.model, mirtal::DeviceIdFromModel(config_.model) != 0);
}

// Built from the factory configuration on first use and then kept in config_; a write replaces it,
// so later identifies send what was written.
const std::vector<uint8_t>& TransducerSim::StoredImage() {
  if (config_.image.empty()) {
    config_.image = sim::StoredImage(
        FactoryConfiguration(config_.model, config_.kind == TransducerConfig::Kind::Service, config_.ethernet));
  }
  return config_.image;
}

// The length of a written image with its address byte, one more than the factory's StoredImage. It
// comes from the model's factory layout, not from the stored image.
size_t TransducerSim::ImageLength() const {
  const mirtal::Configuration layout =
      FactoryConfiguration(config_.model, config_.kind == TransducerConfig::Kind::Service, config_.ethernet);
  return mirtal::BuildDeviceImage(layout, std::nullopt).value().size();
}

std::vector<uint8_t> TransducerSim::Trailer() {
  const bool fourByteVersion = config_.firmware.size() == 4;
  // The configurator takes a whole trailer after an image that ends without
  // the TCP port for the port: such an image is followed by the version
  // alone, which it reads as the version.
  const int versionAlone = fourByteVersion ? 4 : 5;
  const int whole = fourByteVersion ? 8 : 9;
  // A configured trailerLength wins, including 0 for no trailer. Otherwise a five-byte version
  // gives 9 bytes, or 5 when the image ends without the TCP port.
  const int length = config_.trailerLength.value_or(EndsWithoutTcpPort(config_.model, config_.ethernet) ? versionAlone
                                                                                                       : whole);
  return DeviceTrailer(config_.firmware, StoredImage(), length);
}

// Carries the device's own ID where the password and length refusals carry a one-byte code, so the
// PC can tell which transducer answered.
std::vector<uint8_t> TransducerSim::Refusal(uint8_t function) const {
  const uint16_t id = DeviceId();
  return {config_.address, static_cast<uint8_t>(function | kExceptionFlag), High(id), Low(id)};
}

// Frames an answer and applies the one configured fault. The order matters: image and echo are cut
// before the checksum is added, so those frames stay valid, while the other faults damage the
// finished frame.
void TransducerSim::Reply(std::vector<uint8_t> out, bool rtu, ReplyKind kind) {
  using Fault = TransducerConfig::Fault;
  const Fault fault = config_.fault;
  // The request has already been carried out here: a write is stored even though its reply is
  // withheld.
  if (fault == Fault::Silence) {
    Note("fault: no reply");
    return;
  }
  // The image or the echo after the address and the function, cut short.
  if ((fault == Fault::ShortImage && kind == ReplyKind::Image) || (fault == Fault::ShortEcho && kind == ReplyKind::Echo)) {
    // Keeps address and function and half of the rest: 102 bytes become 2 + 50 = 52.
    out.resize(2 + (out.size() - 2) / 2);
    Note("fault: image cut short");
  }
  std::vector<uint8_t> frame = out;
  if (rtu) AppendCrc16(frame);
  else frame = BuildAsciiFrame(out);
  if (fault == Fault::ShortReply) {
    frame.resize(kShortReplyLength);
    Note("fault: reply of three bytes");
  }
  if (fault == Fault::BadChecksum) {
    // An RTU frame ends with its CRC, so the last byte is changed. An ASCII frame ends with the
    // LRC, CR and LF, so the third byte from the end is the last LRC character.
    frame[frame.size() - (rtu ? 1 : 3)] ^= 0x01;
    Note("fault: wrong checksum");
  }
  if (!rtu && fault == Fault::NoLineFeed) {
    frame.pop_back();
    Note("fault: no line feed");
  }
  const int badStarts = fault == Fault::BadStartOnce ? 1 : fault == Fault::BadStartTwice ? 2 : 0;
  // The count runs over the simulator's whole life: BadStartTwice spoils the first two ASCII
  // replies and later ones are whole. RTU replies are neither spoiled nor counted.
  if (!rtu && badStartsSent_ < badStarts) {
    ++badStartsSent_;
    frame[0] = '?';
    Note("fault: reply without ':'");
  }
  Send(frame, rtu ? ServiceMode() : AsciiMode());
}

void TransducerSim::HandleRequest(const std::vector<uint8_t>& body, bool rtu) {
  if (body.size() < 2) return;
  const uint8_t function = body[1];
  // An identify too short to hold an ID, or a password change in ASCII, falls through to the note
  // at the end and gets no reply.
  if (function == kIdentify && body.size() >= 4) Identify(body, rtu);
  else if (function == kWrite) Write(body, rtu);
  else if (function == kPasswordChange && rtu) ChangePassword(body);
  // Reads and writes of registers are the MODBUS slave's beside it, which
  // serves the monitor on the same line.
  else if (!ServedByModbusSlave(function)) Note(Format("function 0x%02X not simulated", function));
}

void TransducerSim::Identify(const std::vector<uint8_t>& body, bool rtu) {
  // High byte first: 01 90 is 400.
  const uint16_t id = static_cast<uint16_t>(body[2] << 8 | body[3]);
  // In MODBUS ASCII the configurator names a mapped model by its number.
  const bool byNumber = !rtu && id == static_cast<uint16_t>(config_.model & 0xFFFF);
  if (id != DeviceId() && !byNumber) {
    Note(Format("identify with ID 0x%04X refused: this transducer is 0x%04X", id, DeviceId()));
    Reply(Refusal(kIdentify), rtu);
    return;
  }
  Note("identify: configuration image sent");
  std::vector<uint8_t> out = {config_.address, kIdentify};
  const std::vector<uint8_t>& image = StoredImage();
  out.insert(out.end(), image.begin(), image.end());
  // Trailer takes its CRC from the same stored image, so the two parts of the answer agree.
  const std::vector<uint8_t> trailer = Trailer();
  out.insert(out.end(), trailer.begin(), trailer.end());
  Reply(out, rtu, ReplyKind::Image);
}

// Handles three things under one function: a probe of only FF bytes, a refusal, and a real write.
// Nothing in config_ changes until the password, device ID and length have all passed.
void TransducerSim::Write(const std::vector<uint8_t>& body, bool rtu) {
  std::vector<uint8_t> data(body.begin() + 2, body.end());
  // Tested before the password, since the FF bytes would otherwise be compared with it and refused
  // as wrong.
  const bool probe = data.size() == mirtal::kPasswordLength &&
                     std::all_of(data.begin(), data.end(), [](uint8_t b) { return b == 0xFF; });
  // The password is asked for on the service line only; an ASCII write carries the image directly.
  const bool passwordAsked = rtu && !config_.password.empty();
  if (probe) {
    if (passwordAsked) {
      Note("password probe: the password is asked for");
      Reply({config_.address, static_cast<uint8_t>(kWrite | kExceptionFlag), kWrongPasswordCode}, rtu);
    } else {
      Note("password probe: no password needed");
      Reply(Refusal(kWrite), rtu);
    }
    return;
  }
  if (passwordAsked) {
    const mirtal::PasswordField expected = mirtal::PasswordBytes(config_.password);
    if (data.size() < expected.size() || !std::equal(expected.begin(), expected.end(), data.begin())) {
      Note("write refused: wrong password");
      Reply({config_.address, static_cast<uint8_t>(kWrite | kExceptionFlag), kWrongPasswordCode}, rtu);
      return;
    }
    // With the password removed, data starts with the device code in both cases, as the checks
    // below expect.
    data.erase(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(expected.size()));
  }
  if (data.size() < 3 || (data[0] << 8 | data[1]) != DeviceId()) {
    Note("write refused: an image for another transducer");
    Reply(Refusal(kWrite), rtu);
    return;
  }
  // A transducer takes its configuration byte by byte into fixed places:
  // an image of another length would put every later field in the wrong one.
  if (const size_t due = ImageLength(); data.size() != due) {
    Note(Format("write refused: an image of %zu bytes where %zu are due", data.size(), due));
    Reply({config_.address, static_cast<uint8_t>(kWrite | kExceptionFlag), kIllegalDataValue}, rtu);
    return;
  }
  // The address byte becomes the frame address; the rest is stored.
  config_.address = data[2];
  data.erase(data.begin() + 2);
  // Must come before Trailer below, whose CRC covers the stored image. The echo already carries
  // the new address.
  config_.image = data;
  ++writes_;
  Note(Format("write: configuration of %zu bytes stored", data.size()));
  std::vector<uint8_t> out = {config_.address, kWrite};
  out.insert(out.end(), data.begin(), data.end());
  const std::vector<uint8_t> trailer = Trailer();
  out.insert(out.end(), trailer.begin(), trailer.end());
  Reply(out, rtu, ReplyKind::Echo);
}

// The request holds address, function, a count of the bytes that follow, the current password and
// the new one. A wrong length, count or password gets the same refusal.
void TransducerSim::ChangePassword(const std::vector<uint8_t>& body) {
  const mirtal::PasswordField current = mirtal::PasswordBytes(config_.password);
  const size_t n = mirtal::kPasswordLength;
  // The length is tested first, so the count byte and the current password are read only from a
  // body of full length.
  if (body.size() != kPasswordChangeLength || body[2] != 2 * n ||
      !std::equal(current.begin(), current.end(), body.begin() + 3)) {
    Note("password change refused");
    Reply({config_.address, static_cast<uint8_t>(kPasswordChange | kExceptionFlag), kWrongPasswordCode}, true);
    return;
  }
  // The bytes arrive in Windows-1251 and are kept as UTF-8. The new password applies from the next
  // request on; the reply repeats the request.
  config_.password = Cp1251ToUtf8(std::string(body.begin() + 3 + static_cast<std::ptrdiff_t>(n), body.end()));
  Note("password changed");
  Reply(body, true);
}

// ---- the whole transducer ----------------------------------------------------------

namespace {

// Gives the register slave the same address and model as the service side, so both appear as one
// device.
ModbusSlaveConfig SlaveOf(const TransducerConfig& config) {
  ModbusSlaveConfig slave;
  slave.address = config.address;
  slave.map = BuiltInRegisterMap(config.model);
  return slave;
}

}  // namespace

TransducerOnLine::TransducerOnLine(TransducerConfig config) : service(config), modbus(SlaveOf(config)) {}

// The line receives pointers to both members, so this object must stay in place for as long as the
// line uses them.
void TransducerOnLine::AttachTo(MemoryLine& line) {
  line.Attach(&service);
  line.AddDevice(&modbus);
}

}  // namespace vqd::sim
