// Bytes received as a MODBUS reply: the RTU, ASCII and TCP checks, the
// collection of a TCP reply from segments (passing over the replies to
// earlier requests, keeping what follows a frame), and the decoding of the
// reply's data into readings must hold for any input. The first byte chooses the
// path; the rest is the reply.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/core/clock.h"
#include "common/core/memory_stream.h"
#include "quenor/core/modbus_frames.h"
#include "quenor/core/modbus_link.h"
#include "quenor/core/readings.h"

namespace {

using namespace quenor;

// Rows of every kind: quantities, rows without one, a long row, time rows.
const RowTable& Rows() {
  static const RowTable rows = [] {
    RowTable r = {{"(Ua)", "0x0000", "2"}, {"(Qf)", "0x0001", "2"}, {"(f)", "0x0002", "2"},
                  {"(Wp+)", "0x0003", "5"}, {"(Ia)", "0x0004", "2"}, {"(Q)", "0x0005", "4"},
                  {"(PF)", "0x0006", "1"}, {"Время (tms)", "0x0007", "2"}, {"Время (thm)", "0x0008", "2"},
                  {"Время (ty)", "0x0009", "3"}};
    for (int i = 0; i < 140; ++i) r.push_back({"(Ib)", "0x0100", "2"});
    return r;
  }();
  return rows;
}

void Decode(const std::vector<uint8_t>& reply) {
  if (reply.size() < 2) return;
  const std::vector<uint8_t> answer(reply.begin() + 2, reply.end());
  const DivisorList divisors = {"2.0000", "", "0", "0.5", "-3", "abc", "1e308"};
  Readings r;
  for (bool physical : {false, true}) {
    DecodeAnswer(Rows(), divisors, answer, physical, false, DefaultScaleFactors(), r);
    FormatReadings(r, DefaultScaleFactors(), physical, true);
  }
}

void Check(ReplyStatus status, const std::vector<uint8_t>& reply, size_t inputSize) {
  // A reply never holds more than the frame it came from.
  if (reply.size() > inputSize + 4) std::abort();
  // An exception reply is address and function (when cut short) or
  // address, function, 0, 0.
  if (reply.size() >= 2 && (reply[1] & 0x80) && reply.size() != 2 && reply.size() != 4) std::abort();
  if (status == kReplyOk) Decode(reply);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t path = data[0] % 5;
  const std::vector<uint8_t> frame(data + 1, data + size);
  std::vector<uint8_t> reply;
  ReplyFacts facts;
  switch (path) {
    case 0:
      Check(CheckRtuReply(frame, reply, &facts), reply, frame.size());
      break;
    case 1:
      Check(CheckAsciiReply(frame, reply, &facts), reply, frame.size());
      break;
    case 2:
      if (auto rtu = TcpFrameToRtu(frame)) Check(CheckRtuReply(*rtu, reply, &facts), reply, rtu->size());
      break;
    case 3:
      if (auto text = TcpFrameToAscii(frame)) Check(CheckAsciiReply(*text, reply, &facts), reply, text->size());
      break;
    default: {
      // The reply arrives over TCP in segments: each byte of the frame below
      // 0x20 ends a segment, which arrives 0..1900 ms after the one before.
      vqd::VirtualClock clock;
      vqd::ScopedClock use(&clock);
      vqd::MemoryStream stream;
      auto connection = stream.Connect(1000);
      std::vector<uint8_t> segment;
      int64_t delay = 0;
      for (uint8_t b : frame) {
        segment.push_back(b);
        if (b < 0x20) {
          delay += b * 100;
          stream.PeerSend(segment, delay);
          segment.clear();
        }
      }
      stream.PeerSend(segment, delay);
      // Two requests went out: frames of the first are passed over, what
      // follows a frame waits for the next receive.
      SerialLink link;
      link.SendRtu(1, kFnReadInput, 0, {0, 1}, connection.get());
      link.SendRtu(1, kFnReadInput, 1, {0, 1}, connection.get());
      Check(link.ReceiveRtu(reply, connection.get()), reply, kReplyCapacity);
      if (link.LastReplyFacts().transactionId && link.LastReplyFacts().transactionId != 1) std::abort();
      link.SendRtu(1, kFnReadInput, 2, {0, 1}, connection.get());
      std::vector<uint8_t> second;
      Check(link.ReceiveAscii(second, connection.get()), second, kReplyCapacity);
      break;
    }
  }
  return 0;
}
