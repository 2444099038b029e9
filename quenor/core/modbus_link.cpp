#include "quenor/core/modbus_link.h"

#include <algorithm>
#include <array>

#include "common/core/clock.h"
#include "common/core/clock_sync.h"

namespace quenor {

namespace {
constexpr int64_t kFirstPauseMs = 50;
constexpr int64_t kChunkPauseMs = 25;

// How long count characters take on a line of this mode: a start bit, the
// data bits, the parity bit and the stop bits each.
int64_t WireTimeMs(size_t count, const vqd::LineMode& mode) {
  const int64_t bits =
      1 + mode.dataBits + (mode.parity == vqd::Parity::None ? 0 : 1) + (mode.stopBits == vqd::StopBits::One ? 1 : 2);
  const int64_t baud = mode.baud ? mode.baud : 9600;
  return (static_cast<int64_t>(count) * bits * 1000 + baud - 1) / baud;
}
}  // namespace

void SerialLink::SendRtu(uint8_t address, uint8_t function, uint16_t reg, const std::vector<uint8_t>& data,
                         vqd::StreamBackend* stream) {
  const std::vector<uint8_t> frame = BuildRtuRequest(address, function, reg, data);
  if (!stream) {
    Write(frame);
    return;
  }
  awaitedTransaction_ = transactionCounter;
  stream->Send(WrapMbap(transactionCounter++, RtuBodyForTcp(frame)));
}

void SerialLink::SendAscii(uint8_t address, uint8_t function, uint16_t reg, const std::vector<uint8_t>& data,
                           vqd::StreamBackend* stream) {
  if (!stream) {
    Write(BuildAsciiRequest(address, function, reg, data, false));
    return;
  }
  awaitedTransaction_ = transactionCounter;
  stream->Send(WrapMbap(transactionCounter++, BuildAsciiRequest(address, function, reg, data, true)));
}

std::vector<uint8_t> SerialLink::CollectReply(size_t longest) {
  vqd::Clock& clock = vqd::GetClock();
  const int64_t deadline = clock.NowMs() + kFirstPauseMs + kChunkPauseMs + WireTimeMs(longest, LastMode());
  // One byte more than the longest answer shows that what came is none.
  std::vector<uint8_t> buffer(std::min(longest + 1, kReplyCapacity));
  size_t used = 0;
  // Bytes beyond the buffer are read and dropped, so that they do not
  // stay queued for the next reply.
  auto readOnce = [&]() -> bool {
    size_t got = 0;
    if (used < buffer.size()) {
      got = ReadAvailable(buffer.data() + used, buffer.size() - used);
      used += got;
    }
    if (used == buffer.size()) got += DropQueued();
    return got > 0;
  };
  if (!readOnce()) clock.SleepMs(kFirstPauseMs);
  for (;;) {
    const int64_t left = deadline - clock.NowMs();
    if (used == buffer.size() || left <= 0) {
      DropQueued();
      break;
    }
    clock.SleepMs(std::min(kChunkPauseMs, left));
    if (!readOnce()) break;
  }
  buffer.resize(used);
  return buffer;
}

size_t SerialLink::DropQueued() {
  size_t dropped = 0;
  uint8_t scratch[256];
  while (const size_t n = ReadAvailable(scratch, sizeof scratch)) dropped += n;
  return dropped;
}

std::optional<std::vector<uint8_t>> SerialLink::CollectTcp(vqd::StreamBackend& stream) {
  vqd::Clock& clock = vqd::GetClock();
  const int64_t deadline = clock.NowMs() + kTcpWaitMs;
  std::vector<uint8_t> received;
  received.swap(tcpPending_);
  std::vector<uint8_t> chunk(kReplyCapacity);
  for (;;) {
    // Every complete frame received so far, in order: a frame that answers
    // an earlier request is passed over.
    while (const std::optional<size_t> need = MbapFrameLength(received)) {
      // A frame that cannot fit the reply buffer is never complete.
      if (*need > kReplyCapacity) return std::nullopt;
      if (received.size() < *need) break;
      std::vector<uint8_t> frame(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(*need));
      received.erase(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(*need));
      if (awaitedTransaction_ && MbapTransactionId(frame) != awaitedTransaction_) continue;
      tcpPending_ = std::move(received);
      return frame;
    }
    const int64_t left = deadline - clock.NowMs();
    if (left < 0 || stream.WaitReadable(left) != vqd::StreamWait::Readable) return std::nullopt;
    size_t count = 0;
    const size_t room = kReplyCapacity - std::min(received.size(), kReplyCapacity);
    if (room == 0) return std::nullopt;
    const vqd::StreamRead r = stream.Receive(chunk.data(), room, count);
    if (r == vqd::StreamRead::Closed || r == vqd::StreamRead::Failed) return std::nullopt;
    received.insert(received.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(count));
  }
}

ReplyStatus SerialLink::Receive(std::vector<uint8_t>& reply, vqd::StreamBackend* stream, bool ascii) {
  facts_ = {};
  const auto check = ascii ? CheckAsciiReply : CheckRtuReply;
  if (!stream) return check(CollectReply(ascii ? kLongestAsciiReply : kLongestRtuReply), reply, &facts_);
  const std::optional<std::vector<uint8_t>> tcp = CollectTcp(*stream);
  if (!tcp) return kReplyNothing;
  facts_.transactionId = MbapTransactionId(*tcp);
  facts_.protocolId = MbapProtocolId(*tcp);
  // Over TCP the frame carries no check characters: the serial form is
  // rebuilt with its own, and then checked like a serial reply.
  const std::optional<std::vector<uint8_t>> frame = ascii ? TcpFrameToAscii(*tcp) : TcpFrameToRtu(*tcp);
  if (!frame) return kReplyNothing;
  return check(*frame, reply, &facts_);
}

ReplyStatus SerialLink::ReceiveRtu(std::vector<uint8_t>& reply, vqd::StreamBackend* stream) {
  return Receive(reply, stream, false);
}

ReplyStatus SerialLink::ReceiveAscii(std::vector<uint8_t>& reply, vqd::StreamBackend* stream) {
  return Receive(reply, stream, true);
}

void SerialLink::EmptyInput(vqd::StreamBackend* stream) {
  std::vector<uint8_t> discarded;
  if (stream) ReceiveAscii(discarded, stream);
  else CollectReply(kLongestAsciiReply);
}

void AppendTimePayload(std::vector<uint8_t>& payload, const vqd::UtcTime& t) {
  // The 7-byte clock-sync time: ms high, ms low, hour, minute, year - 2000,
  // month, weekday * 32 + day.
  const std::array<uint8_t, 7> p = vqd::ClockSyncTime(t);
  const uint8_t registers = payload.size() > 1 ? payload[1] : 0;
  payload.insert(payload.end(), {p[0], p[1], p[2], p[3]});
  if (registers == 3) payload.push_back(p[4]);
  payload.insert(payload.end(), {p[5], p[6]});
  if (registers == 4) payload.insert(payload.end(), {0, p[4]});
}

void SerialLink::BuildTimePayload(std::vector<uint8_t>& payload) {
  AppendTimePayload(payload, vqd::UtcAtSecondStart(vqd::GetClock()));
}

}  // namespace quenor
