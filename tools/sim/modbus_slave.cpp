/*
 * Turns request bytes into MODBUS replies with values computed on the spot, so nothing about
 * readings is stored. Serial bytes enter at Receive, which gathers them into RTU or ASCII frames,
 * and HandleSerial takes each frame whose check fits; TCP bytes enter at ReceiveTcp, which cuts
 * them by their length header. Both ways meet in Answer, which sees only an address and a PDU, and
 * both pass the framed reply through Split to get its delays. The request counter and the clock
 * offset are therefore shared by serial and TCP clients of one slave. The TCP server alternates
 * PrepareWait and HandleReady, and the second relies on the descriptor order the first laid down.
 */
#include "tools/sim/modbus_slave.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

#include "common/core/checksum.h"
#include "common/core/clock.h"
#include "common/core/format.h"
#include "tools/sim/loopback_listener.h"
#include "common/core/modbus_ascii.h"
#include "mirtal/core/register_tables.h"
#include "quenor/core/modbus_frames.h"
#include "quenor/core/monitor_config.h"

namespace vqd::sim {

namespace {

// A new serial frame starts after this much silence on the line.
constexpr int64_t kFrameGapMs = 50;
// Bounds what is collected for an ASCII frame, or for an RTU function whose length is not known,
// when no end ever comes.
constexpr size_t kMaxFrame = 512;

// A reading that moves slowly around its level: period in seconds, phase.
double Wave(int64_t nowMs, double level, double swing, double periodS, double phase) {
  // With level 5000 and swing 40 the result stays between 4960 and 5040. The phase is in radians.
  return level + swing * std::sin(2 * std::numbers::pi * static_cast<double>(nowMs) / 1000.0 / periodS + phase);
}

// The length of an RTU request once its first bytes are known; 0 while
// that cannot be told, SIZE_MAX for functions without a fixed layout.
size_t RtuRequestLength(const std::vector<uint8_t>& f) {
  // The second byte is the function code, which decides the layout, so one byte alone tells
  // nothing.
  if (f.size() < 2) return 0;
  switch (f[1]) {
    case 1: case 2: case 3: case 4: case 5: case 6: return 8;
    // Address, function, start, count, byte count and CRC make 9 bytes, and the byte count at
    // index 6 gives the rest: four registers carry 8 bytes, so the request is 17 long.
    case 15: case 16: return f.size() < 7 ? 0 : 9 + static_cast<size_t>(f[6]);
    default: return SIZE_MAX;
  }
}

// Codes that Answer leaves without even an exception and that make OnRtuByte skip the rest of the
// frame.
bool IsServiceFunction(uint8_t function) { return function == 0x64 || function == 0x65 || function == 0x6F; }

}  // namespace

// Rows keep the order of the table, which matters because ReadRows serves consecutive rows. A
// model without a table gives an empty map, and the --model option is refused on that.
std::vector<ModbusRegister> BuiltInRegisterMap(unsigned model) {
  std::vector<ModbusRegister> map;
  if (auto rows = mirtal::ModelTableRows(model)) {
    for (const mirtal::RegisterRow& r : *rows) {
      map.push_back({mirtal::DisplayRegisterName(r.name), static_cast<uint32_t>(ParseLeadingHex(r.address)),
                     static_cast<uint8_t>(ParseLeadingInt(r.size))});
    }
  }
  return map;
}

ModbusSlave::ModbusSlave(ModbusSlaveConfig config) : config_(std::move(config)) {}

void ModbusSlave::Note(const std::string& text) { log_.Note(text); }

// The device clock is kept as an offset to the program's clock, not as a time, so it goes on
// running between writes.
UtcTime ModbusSlave::DeviceTime() {
  return EpochMsToUtc(UtcToEpochMs(GetClock().UtcNow()) + clockOffsetMs_);
}

void ModbusSlave::SetDeviceTime(const UtcTime& t) {
  clockOffsetMs_ = UtcToEpochMs(t) - UtcToEpochMs(GetClock().UtcNow());
}

// The quantity key in the name chooses the curve; names without a known quantity are then tried as
// clock registers, and what remains counts seconds.
int64_t ModbusSlave::ValueOf(const ModbusRegister& reg) {
  using namespace quenor;
  const int64_t t = GetClock().NowMs();
  const int q = QuantityOfName(reg.name);
  // Gives 0, 2.1 or 4.2 radians, about a third of a turn apart, so that quantities with
  // neighbouring codes do not move in step.
  const double phase = (q % 3) * 2.1;
  switch (q) {
    case kQUa: case kQUb: case kQUc: case kQUab: case kQUbc: case kQUca: case kQUphAvg: case kQUcp:
      return std::lround(Wave(t, 5000, 40, 7, phase));
    case kQUo: case kQIo: return std::lround(Wave(t, 30, 10, 11, phase));
    case kQIa: case kQIb: case kQIc: case kQIcp: return std::lround(Wave(t, 4000, 300, 13, phase));
    case kQPa: case kQPb: case kQPc: return std::lround(Wave(t, 3500, 200, 13, phase));
    case kQP: return std::lround(Wave(t, 3500, 200, 13, 0));
    case kQQa: case kQQb: case kQQc: case kQQfa: case kQQfb: case kQQfc: return std::lround(Wave(t, -1200, 150, 17, phase));
    case kQQ: return std::lround(Wave(t, -1200, 150, 17, 0));
    case kQSa: case kQSb: case kQSc: case kQS: return std::lround(Wave(t, 3800, 150, 13, phase));
    case kQf: return std::lround(Wave(t, 5000, 4, 19, 0));
    case kQPFa: case kQPFb: case kQPFc: case kQPF: case kQDPFa: case kQDPFb: case kQDPFc: case kQDPF:
      return std::lround(Wave(t, 940, 25, 23, phase));
    default: break;
  }
  const UtcTime d = DeviceTime();
  // Milliseconds within the minute: 12 s and 345 ms read as 12345, the same form WriteClock takes.
  if (reg.name.find("(tms)") != std::string::npos) return d.second * 1000 + d.millisecond;
  // Hour in the high byte, minute in the low one: 14:30 reads as 0x0E1E.
  if (reg.name.find("(thm)") != std::string::npos) return d.hour << 8 | d.minute;
  if (reg.name.find("(tmd)") != std::string::npos) return d.month << 8 | d.day;
  if (reg.name.find("(ty)") != std::string::npos) {
    const int year = d.year - 2000;
    // Three bytes or more hold the whole date, 9 March 2025 being 0x190309; a smaller register has
    // room for the year alone.
    return reg.size >= 3 ? (year << 16 | d.month << 8 | d.day) : year;
  }
  return t / 1000;  // energy and other counters: seconds since start
}

// Builds the read answer from whole map rows: count is a number of rows, whatever their sizes, and
// start must be the exact address of a row. On failure error holds the exception code and the
// returned vector is empty.
std::vector<uint8_t> ModbusSlave::ReadRows(uint8_t function, uint16_t start, uint16_t count,
                                           std::optional<uint8_t>& error) {
  const auto& map = config_.map;
  const auto first = std::find_if(map.begin(), map.end(), [&](const ModbusRegister& r) { return r.address == start; });
  const size_t index = static_cast<size_t>(first - map.begin());
  // An unknown start, a count of zero and a range running past the last row all give exception 2.
  if (first == map.end() || count == 0 || index + count > map.size()) {
    error = 2;
    return {};
  }
  std::vector<uint8_t> data;
  for (size_t i = index; i < index + count; ++i) {
    const ModbusRegister& reg = map[i];
    const uint64_t v = static_cast<uint64_t>(ValueOf(reg));
    // High byte first, negative values in two's complement: -1200 in two bytes goes out as FB 50.
    // Bytes beyond the eighth are sent as zero, since shifting a 64-bit value by 64 or more is
    // undefined.
    for (int b = reg.size - 1; b >= 0; --b) data.push_back(static_cast<uint8_t>(b < 8 ? v >> (8 * b) : 0));
  }
  // The length goes into a single byte of the answer, so the data has to stay below 256 bytes;
  // this limit leaves some room.
  if (data.size() > 250) {
    error = 3;
    return {};
  }
  std::vector<uint8_t> pdu = {function, static_cast<uint8_t>(data.size())};
  pdu.insert(pdu.end(), data.begin(), data.end());
  return pdu;
}

// Needs at least 7 bytes, which Answer checks before calling. Fields out of range are wrapped or
// clamped, not refused.
void ModbusSlave::WriteClock(const std::vector<uint8_t>& p) {
  // ms within the minute, hour, minute, then year, month, weekday/day (7
  // bytes) or month, weekday/day, 0, year (8 bytes).
  UtcTime w = DeviceTime();
  // 12345 becomes second 12 and millisecond 345; the modulo below brings 65535, the largest value,
  // to second 5.
  const int ms = p[0] << 8 | p[1];
  w.second = ms / 1000 % 60;
  w.millisecond = ms % 1000;
  w.hour = p[2] % 24;
  w.minute = p[3] % 60;
  const bool four = p.size() >= 8;
  w.year = 2000 + (four ? p[7] : p[4]);
  w.month = std::clamp<int>(four ? p[4] : p[5], 1, 12);
  // The day is in the low five bits and the weekday in the top three, which are dropped: 0x69
  // gives day 9.
  w.day = std::clamp<int>((four ? p[5] : p[6]) & 0x1F, 1, 31);
  // The offset is worked out anew from the program's clock, so repeated writes do not add up.
  clockOffsetMs_ = UtcToEpochMs(w) - UtcToEpochMs(GetClock().UtcNow());
  Note(Format("clock set to %02d:%02d:%02d.%03d", w.hour, w.minute, w.second, w.millisecond));
}

// Carries out one request, whichever framing it came in. Nothing is returned for another slave's
// address, an empty PDU, a service function, a broadcast or a request chosen to stay unanswered;
// other failures come back as exception PDUs.
std::optional<std::vector<uint8_t>> ModbusSlave::Answer(uint8_t address, const std::vector<uint8_t>& pdu) {
  const bool broadcast = address == 0;
  if ((!broadcast && address != config_.address) || pdu.empty() || IsServiceFunction(pdu[0])) return std::nullopt;
  // Counted only after the filter above, so traffic for other slaves does not shift which requests
  // silentEvery drops. Broadcasts do count.
  ++requests_;
  const uint8_t function = pdu[0];
  auto exception = [&](uint8_t code) {
    Note(Format("function %u: exception %u", function, code));
    // An exception repeats the function code with its top bit set: function 3 becomes 0x83.
    return std::vector<uint8_t>{static_cast<uint8_t>(function | 0x80), code};
  };
  std::vector<uint8_t> answer;
  if ((function == 3 || function == 4) && pdu.size() >= 5) {
    const uint16_t start = static_cast<uint16_t>(pdu[1] << 8 | pdu[2]);
    const uint16_t count = static_cast<uint16_t>(pdu[3] << 8 | pdu[4]);
    std::optional<uint8_t> error;
    // Decided before the map is looked at, so the configured exception also covers reads that
    // would have failed on their own.
    if (config_.exceptionCode) error = config_.exceptionCode;
    else answer = ReadRows(function, start, count, error);
    if (error) answer = exception(*error);
    else Note(Format("read %u rows from 0x%04X", count, start));
  } else if (function == 16 && pdu.size() >= 6) {
    const uint16_t start = static_cast<uint16_t>(pdu[1] << 8 | pdu[2]);
    const uint8_t byteCount = pdu[5];
    const std::vector<uint8_t> values(pdu.begin() + 6, pdu.end());
    const bool known = std::any_of(config_.map.begin(), config_.map.end(),
                                   [&](const ModbusRegister& r) { return r.address == start; });
    // The checks run in this order, so a request with a wrong byte count gets exception 3 even
    // when clock writes are refused or the address is unknown.
    if (values.size() != byteCount) {
      answer = exception(3);
    } else if (config_.refuseClock) {
      answer = exception(4);
    } else if (!known) {
      answer = exception(2);
    } else {
      const auto tms = std::find_if(config_.map.begin(), config_.map.end(), [](const ModbusRegister& r) {
        return r.name.find("(tms)") != std::string::npos;
      });
      // Only a write that starts at the millisecond row and is long enough for WriteClock moves
      // the clock. A write to another known row is acknowledged and changes nothing, as readings
      // are computed.
      if (tms != config_.map.end() && tms->address == start && values.size() >= 7) WriteClock(values);
      // The normal acknowledgement is the function code, the start address and the register count,
      // 5 bytes.
      answer.assign(pdu.begin(), pdu.begin() + 5);
      if (config_.clockEchoCount) {
        answer[3] = static_cast<uint8_t>(config_.clockEchoCount >> 8);
        answer[4] = static_cast<uint8_t>(config_.clockEchoCount & 0xFF);
      }
      // Keeps the function code and 0 to 4 bytes after it, so the resize can shorten the
      // acknowledgement but never pad it.
      answer.resize(1 + static_cast<size_t>(std::clamp(config_.clockEchoBytes, 0, 4)));
    }
  } else {
    // A known function ends up here when its request is too short, which is exception 3; functions
    // not served get exception 1.
    answer = exception(function == 3 || function == 4 || function == 16 ? 3 : 1);
  }
  // Tested only now, so that a broadcast clock write has already taken effect.
  if (broadcast) return std::nullopt;
  // With 3 the requests 3, 6, 9 and so on get no reply, although their work is done.
  if (config_.silentEvery > 0 && requests_ % config_.silentEvery == 0) {
    Note("request left unanswered");
    return std::nullopt;
  }
  return answer;
}

// Needs a reply of at least one byte, since the number of parts is clamped between 1 and its
// length.
std::vector<ModbusSlave::Piece> ModbusSlave::Split(const std::vector<uint8_t>& reply) const {
  const size_t parts = static_cast<size_t>(std::clamp(config_.splitParts, 1, static_cast<int>(reply.size())));
  std::vector<Piece> out;
  size_t at = 0;
  for (size_t i = 0; i < parts; ++i) {
    // Dividing what is left by the parts left spreads the remainder: 8 bytes in 3 parts leave as
    // 2, 3 and 3. With the default times they are due after 5, 45 and 85 ms.
    const size_t n = (reply.size() - at) / (parts - i);
    out.push_back({std::vector<uint8_t>(reply.begin() + static_cast<std::ptrdiff_t>(at),
                                        reply.begin() + static_cast<std::ptrdiff_t>(at + n)),
                   config_.answerDelayMs + static_cast<int64_t>(i) * config_.splitGapMs});
    at += n;
  }
  return out;
}

// ---- serial ----------------------------------------------------------------------

void ModbusSlave::OnByte(MemoryLine& line, uint8_t byte, const LineMode& mode) {
  // Remembered so that HandleSerial can reply on this line when no sink is set.
  line_ = &line;
  Receive(byte, mode, true);
}

void ModbusSlave::Receive(uint8_t byte, const LineMode& mode, bool framingKnown) {
  // A byte in the wrong framing also spoils a frame already begun, so both collectors start over.
  if (config_.line && !TakesByte(*config_.line, mode, framingKnown)) {
    rtu_.clear();
    inAscii_ = false;
    return;
  }
  const int64_t now = GetClock().NowMs();
  // lastByteMs_ starts far in the past, at half the minimum so that this subtraction cannot
  // overflow; the first byte thus counts as following a pause.
  if (now - lastByteMs_ > kFrameGapMs) {
    rtu_.clear();
    inAscii_ = false;
    inServiceFrame_ = false;
  }
  // Set before the service frame check below, so that skipped bytes count as traffic and the pause
  // is measured from the last of them.
  lastByteMs_ = now;
  // The transducer's service protocol shares the line: its wake-up pulses
  // (zero bytes on their own line) start no request, and its frames are not
  // this slave's (a write carries a whole configuration image, longer than
  // any MODBUS request): they are passed over until the line pauses, not
  // read as MODBUS requests with bad CRCs.
  if (inServiceFrame_) return;
  if (rtu_.empty() && !inAscii_ && byte == 0x00 && IsWakeUpPulseLine(mode, framingKnown)) return;
  // Only at the start of a frame does a colon select ASCII, because 0x3A inside an RTU frame is
  // plain data. The top bit is masked off since ASCII framing may use 7 data bits with parity in
  // the eighth.
  if (inAscii_ || (rtu_.empty() && (byte & 0x7F) == ':')) OnAsciiChar(byte & 0x7F, mode);
  else OnRtuByte(byte, mode);
}

void ModbusSlave::OnAsciiChar(uint8_t c, const LineMode& mode) {
  // A colon restarts the frame even in the middle of one, so a request cut short does not spoil
  // the next.
  if (c == ':') {
    ascii_.assign(1, c);
    inAscii_ = true;
    return;
  }
  ascii_.push_back(c);
  if (ascii_.size() > kMaxFrame) {
    inAscii_ = false;
    return;
  }
  if (c != '\n') return;
  inAscii_ = false;
  if (!CheckAsciiLrc(ascii_)) {
    Note("MODBUS ASCII request with a bad LRC ignored");
    return;
  }
  std::vector<uint8_t> body;
  uint8_t hi = 0, lo = 0;
  DecodeAsciiReply(ascii_, body, hi, lo);
  HandleSerial(body, false, mode);
}

void ModbusSlave::OnRtuByte(uint8_t b, const LineMode& mode) {
  rtu_.push_back(b);
  // The function code, right after the address, is the earliest point at which a service frame can
  // be told from MODBUS.
  if (rtu_.size() == 2 && IsServiceFunction(rtu_[1])) {
    rtu_.clear();
    inServiceFrame_ = true;
    return;
  }
  const size_t need = RtuRequestLength(rtu_);
  if (need == 0) return;
  if (need == SIZE_MAX) {
    // No layout known: a frame ends where what has come carries its CRC.
    if (rtu_.size() >= 4 && CheckRtuCrc(rtu_)) rtu_.clear();
    else if (rtu_.size() > kMaxFrame) rtu_.clear();
    return;
  }
  if (rtu_.size() < need) return;
  std::vector<uint8_t> frame;
  // Empties the collector before the CRC is checked, so the next request starts fresh whatever the
  // outcome.
  frame.swap(rtu_);
  if (!CheckRtuCrc(frame)) {
    Note("MODBUS RTU request with a bad CRC ignored");
    return;
  }
  // Drops the two CRC bytes, leaving address and PDU as HandleSerial expects them.
  frame.resize(frame.size() - 2);
  HandleSerial(frame, true, mode);
}

void ModbusSlave::HandleSerial(const std::vector<uint8_t>& body, bool rtu, const LineMode& mode) {
  // An address and a function code are the least a request can have.
  if (body.size() < 2) return;
  const std::optional<std::vector<uint8_t>> pdu = Answer(body[0], std::vector<uint8_t>(body.begin() + 1, body.end()));
  if (!pdu) return;
  std::vector<uint8_t> reply = {config_.address};
  reply.insert(reply.end(), pdu->begin(), pdu->end());
  if (rtu) {
    AppendCrc16(reply);
  } else {
    reply = BuildAsciiFrame(reply);
  }
  // The last check character (CRC high byte, LRC low character) changed.
  if (config_.badChecksum) reply[reply.size() - (rtu ? 1 : 3)] ^= 0x01;
  // A slave bound to a line mode replies in that mode; otherwise the reply takes the framing of
  // the request.
  const LineMode sendMode = config_.line ? *config_.line : mode;
  for (const Piece& p : Split(reply)) {
    // A sink takes precedence over the memory line; with neither, the reply is dropped.
    if (sink_) sink_(p.bytes, sendMode, p.delayMs);
    else if (line_) line_->DeviceSend(p.bytes, sendMode, p.delayMs);
  }
}

// ---- TCP -------------------------------------------------------------------------

std::vector<ModbusSlave::Piece> ModbusSlave::ReceiveTcp(std::vector<uint8_t>& buffer, const uint8_t* data,
                                                        size_t len) {
  // TCP keeps no message borders: a call may bring part of a request or several at once, so the
  // remainder waits in the caller's buffer.
  buffer.insert(buffer.end(), data, data + len);
  std::vector<Piece> out;
  for (;;) {
    const std::optional<size_t> need = quenor::MbapFrameLength(buffer);
    if (!need || buffer.size() < *need) break;
    const std::vector<uint8_t> frame(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(*need));
    // Removed before the frame is judged, so that a frame skipped below is not met again.
    buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(*need));
    // Seven header bytes and a function code are the minimum.
    if (frame.size() < 8) continue;
    const uint8_t unit = frame[6];
    // A TCP device answers its own unit identifier and 255 (no unit).
    const uint8_t address = unit == 0xFF ? config_.address : unit;
    const std::optional<std::vector<uint8_t>> pdu = Answer(address, std::vector<uint8_t>(frame.begin() + 7, frame.end()));
    if (!pdu) continue;
    // The reply repeats the unit identifier as received, so a client that used 255 gets 255 back.
    // The transaction number is returned likewise, for the client to match its request.
    std::vector<uint8_t> body = {unit};
    body.insert(body.end(), pdu->begin(), pdu->end());
    const uint16_t transaction = static_cast<uint16_t>(frame[0] << 8 | frame[1]);
    for (Piece& p : Split(quenor::WrapMbap(transaction, body))) out.push_back(std::move(p));
  }
  // The length field has 16 bits and follows 6 bytes of header with itself, so no frame can need
  // more than this.
  if (buffer.size() > 6 + 65535) buffer.clear();
  return out;
}

// Half a request from the previous connection must not be joined to the first bytes of the new
// one.
void ModbusSlave::OnConnect(MemoryStream&) { streamBuffer_.clear(); }

void ModbusSlave::OnData(MemoryStream& stream, const std::vector<uint8_t>& data) {
  for (const Piece& p : ReceiveTcp(streamBuffer_, data.data(), data.size())) stream.PeerSend(p.bytes, p.delayMs);
}

// ---- TCP server on loopback ----------------------------------------------------------

ModbusTcpServer::~ModbusTcpServer() {
  while (!clients_.empty()) Drop(clients_.size() - 1);
  if (listen_ >= 0) close(listen_);
}

bool ModbusTcpServer::Start(uint16_t port, std::string& error) {
  listen_ = ListenOnLoopback(port, port_, error);
  return listen_ >= 0;
}

// Replies still pending for the client are lost with it. Erasing moves later clients down one
// index, which HandleReady has to allow for.
void ModbusTcpServer::Drop(size_t i) {
  close(clients_[i].fd);
  clients_.erase(clients_.begin() + static_cast<std::ptrdiff_t>(i));
}

// Sends the pieces already due, then lowers wakeMs to the earliest one left, so the wait ends in
// time for it. The listener's descriptor goes first and client i follows at i + 1, the layout
// HandleReady depends on.
void ModbusTcpServer::PrepareWait(int64_t now, std::vector<pollfd>& fds, int64_t& wakeMs) {
  for (Client& c : clients_) {
    while (!c.pending.empty() && c.pending.front().due <= now) {
      // Without MSG_NOSIGNAL, writing to a connection the client has closed would raise SIGPIPE,
      // which ends the process by default.
      send(c.fd, c.pending.front().bytes.data(), c.pending.front().bytes.size(), MSG_NOSIGNAL);
      c.pending.pop_front();
    }
    if (!c.pending.empty()) wakeMs = std::min(wakeMs, c.pending.front().due);
  }
  fds.push_back({listen_, POLLIN, 0});
  for (const Client& c : clients_) fds.push_back({c.fd, POLLIN, 0});
}

// Goes through the clients from last to first: dropping one shifts only those behind it, which are
// already done. With clients 0, 1 and 2, losing 1 moves 2 into its place without it being skipped
// or read under the wrong entry.
void ModbusTcpServer::HandleReady(const pollfd* fds, size_t count) {
  // The connections first, while their indices still match the wait's.
  for (size_t i = count; i-- > 1;) {
    if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    Client& c = clients_[i - 1];
    uint8_t buf[1024];
    const ssize_t n = recv(c.fd, buf, sizeof buf, 0);
    // Zero means the client closed its side, a negative value an error; hang-ups seen by poll also
    // end here.
    if (n <= 0) {
      Drop(i - 1);
      continue;
    }
    const int64_t at = GetClock().NowMs();
    for (ModbusSlave::Piece& p : slave_.ReceiveTcp(c.buffer, buf, static_cast<size_t>(n))) {
      c.pending.push_back({at + p.delayMs, std::move(p.bytes)});
    }
    // Sending looks only at the front of the queue, so it has to be in order of due time. The
    // stable sort leaves pieces due at the same moment in the order they were made.
    std::stable_sort(c.pending.begin(), c.pending.end(),
                     [](const Pending& a, const Pending& b) { return a.due < b.due; });
  }
  // Accepting comes last because a new client has no entry in fds. One is taken per wait; a
  // further one keeps the listener readable for the next.
  if (count > 0 && (fds[0].revents & POLLIN)) {
    const int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd >= 0) {
      const int one = 1;
      // Otherwise the system may hold back small segments and merge the pieces that Split set
      // apart.
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      clients_.push_back({fd, {}, {}});
    }
  }
}

}  // namespace vqd::sim
