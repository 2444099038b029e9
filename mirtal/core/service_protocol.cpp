#include "mirtal/core/service_protocol.h"

#include "common/core/checksum.h"
#include "common/core/clock.h"
#include "common/core/modbus_ascii.h"
#include "common/core/text.h"

namespace mirtal {

namespace {

constexpr size_t kQueueCapacity = 4096;

// The drain before the wake-up.
constexpr int64_t kDrainFirstBytesMs = 250;
constexpr int64_t kDrainRereadMs = 25;
constexpr int64_t kDrainRereadsForMs = 500;

// The wake-up: the MODBUS ASCII probe and its answer, then the pulses at a
// fast rate and, when nothing answers them, once more at a slow one.
constexpr int64_t kProbeAnswerMs = 100;
// A transducer that answers the probe sends this many characters.
constexpr size_t kProbeAnswerLength = 13;
constexpr int64_t kAfterProbeMs = 800;
constexpr char kFastPulseLineMode[] = "76800,N,8,1";
constexpr char kSlowPulseLineMode[] = "4800,N,8,1";
constexpr int64_t kPulseGapsMs[] = {75, 200};
constexpr int64_t kWakeAnswerMs = 50;

// Reads and discards what the line still carries, so that the answer to the
// wake-up is not mixed with an older reply: waits up to kDrainFirstBytesMs
// for the first bytes, then, while reads keep returning bytes, reads again
// every kDrainRereadMs for at most kDrainRereadsForMs more. justReceived:
// the read just before the drain returned bytes; it stands for the wait for
// first bytes, so the drain goes straight to its re-reads.
void DrainLine(vqd::SerialLink& port, bool justReceived) {
  vqd::Clock& clock = vqd::GetClock();
  uint8_t buf[kQueueCapacity];
  size_t got = 1;
  if (!justReceived) {
    got = port.ReadAvailable(buf, sizeof buf);
    const int64_t start = clock.NowMs();
    while (got == 0 && clock.NowMs() - start < kDrainFirstBytesMs) {
      // The platform polls with a zero-length sleep; one millisecond keeps
      // the loop from spinning and lets a virtual clock move.
      clock.SleepMs(1);
      got = port.ReadAvailable(buf, sizeof buf);
    }
  }
  const int64_t start = clock.NowMs();
  while (got != 0 && clock.NowMs() - start < kDrainRereadsForMs) {
    clock.SleepMs(kDrainRereadMs);
    got = port.ReadAvailable(buf, sizeof buf);
  }
}

// The wake-up pulses: zero bytes, kPulseGapsMs apart.
void SendWakePulses(vqd::SerialLink& port) {
  vqd::Clock& clock = vqd::GetClock();
  const uint8_t zero = 0x00;
  port.Write(&zero, 1);
  for (int64_t gap : kPulseGapsMs) {
    clock.SleepMs(gap);
    port.Write(&zero, 1);
  }
}

// The transducer answers at the service mode's line settings.
std::vector<uint8_t> TakeWakeAnswer(vqd::SerialLink& port) {
  port.SetMode(kServiceLineMode);
  vqd::GetClock().SleepMs(kWakeAnswerMs);
  return port.ReadAvailable(kQueueCapacity);
}

// The device word of a wake-up answer; an answer shorter than two bytes
// counts as no answer.
uint16_t DeviceWord(const std::vector<uint8_t>& answer) {
  if (answer.size() < 2) return kNoServiceMode;
  return static_cast<uint16_t>(answer[0] << 8 | answer[1]);
}

}  // namespace

uint16_t EnterServiceMode(vqd::SerialLink& port, ServiceModeHost& host) {
  vqd::Clock& clock = vqd::GetClock();
  host.SetEthernet(false);

  DrainLine(port, false);

  // MODBUS ASCII broadcast probe: address 0, function 0x64, data 00, LRC 9C.
  port.SetMode(kAsciiLineMode);
  clock.SleepMs(1);
  static const uint8_t kProbe[] = {':', '0', '0', '6', '4', '0', '0', '9', 'C', '\r', '\n'};
  port.Write(kProbe, sizeof kProbe);
  clock.SleepMs(kProbeAnswerMs);
  const std::vector<uint8_t> probeAnswer = port.ReadAvailable(kQueueCapacity);
  // A transducer that answers the probe speaks MODBUS ASCII and has no
  // service mode.
  if (probeAnswer.size() == kProbeAnswerLength) return kNoServiceMode;

  clock.SleepMs(kAfterProbeMs);
  port.SetMode(kFastPulseLineMode);
  DrainLine(port, !probeAnswer.empty());

  SendWakePulses(port);
  std::vector<uint8_t> answer = TakeWakeAnswer(port);
  uint16_t word = DeviceWord(answer);

  if (word == kNoServiceMode) {
    // Nothing answered the fast pulses: once more, slowly.
    port.SetMode(kSlowPulseLineMode);
    SendWakePulses(port);
    answer = TakeWakeAnswer(port);
    word = DeviceWord(answer);
    if (word == kNoServiceMode) return kNoServiceMode;
  }

  const bool ethernet = (answer.size() == 8 || answer.size() == 6) && answer[2] == 'I' && answer[3] == 'P';
  host.SetEthernet(ethernet);
  host.EnableIpControls(ethernet);
  host.ResetPortControls();
  host.FillProtocolCombos();
  return word;
}

bool WakeIntoServiceMode(vqd::SerialLink& port, ServiceModeHost& host) {
  return EnterServiceMode(port, host) != kNoServiceMode || EnterServiceMode(port, host) != kNoServiceMode;
}

std::vector<uint8_t> RtuFrame(const std::vector<uint8_t>& body) {
  std::vector<uint8_t> frame = body;
  vqd::AppendCrc16(frame);
  return frame;
}

std::vector<uint8_t> AsciiFrame(const std::vector<uint8_t>& body) { return vqd::BuildAsciiFrame(body); }

std::vector<uint8_t> IdentifyRequest(bool rtu, uint16_t id) {
  const std::vector<uint8_t> body = {0x01, 0x64, static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id & 0xFF)};
  return rtu ? RtuFrame(body) : AsciiFrame(body);
}

std::vector<uint8_t> PasswordProbe() { return RtuFrame({0x01, 0x65, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}); }

std::string PadPassword(std::string_view utf8) {
  std::string text(utf8);
  for (size_t n = vqd::Utf8Length(text); n < kPasswordLength; ++n) text.push_back(' ');
  return text;
}

PasswordField PasswordBytes(std::string_view utf8) {
  const std::string bytes = vqd::Utf8ToCp1251(PadPassword(utf8));
  PasswordField field;
  for (size_t i = 0; i < field.size(); ++i) field[i] = static_cast<uint8_t>(bytes[i]);
  return field;
}

std::vector<uint8_t> WriteRequest(const std::vector<uint8_t>& image, bool rtu) {
  std::vector<uint8_t> body = {0x01, 0x65};
  body.reserve(body.size() + image.size());
  body.insert(body.end(), image.begin(), image.end());
  return rtu ? RtuFrame(body) : AsciiFrame(body);
}

std::vector<uint8_t> PasswordChangeFrame(std::string_view currentUtf8, std::string_view newUtf8) {
  std::vector<uint8_t> body = {0x01, 0x6F, 0x0A};
  const PasswordField current = PasswordBytes(currentUtf8);
  const PasswordField next = PasswordBytes(newUtf8);
  body.insert(body.end(), current.begin(), current.end());
  body.insert(body.end(), next.begin(), next.end());
  return RtuFrame(body);
}

ClockRequest ClockSyncRequest(uint16_t clockRegister, const std::array<uint8_t, 7>& time) {
  std::vector<uint8_t> body = {0x01, 0x10, static_cast<uint8_t>(clockRegister >> 8),
                               static_cast<uint8_t>(clockRegister & 0xFF), 0x00, 0x03};
  ClockRequest request;
  request.echo.assign(body.begin() + 1, body.end());
  body.push_back(0x07);
  body.insert(body.end(), time.begin(), time.end());
  request.frame = AsciiFrame(body);
  return request;
}

}  // namespace mirtal
