// The monitor's serial port object with its MODBUS master: RTU and ASCII
// requests over the serial line or, when a connection is passed, over MODBUS
// TCP with the MBAP header in front; collecting the reply from the line or
// the connection; the checks that give the ReplyStatus; the clock payload.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "common/core/clock.h"
#include "common/core/serial_link.h"
#include "common/core/stream.h"
#include "quenor/core/modbus_frames.h"

namespace quenor {

class SerialLink : public vqd::NamedSerialLink {
 public:
  // How long a TCP receive waits for the reply.
  static constexpr int64_t kTcpWaitMs = 5000;
  // The longest valid serial replies: RTU address, function, byte count,
  // 255 data bytes and the CRC; ASCII ':' and the hex pairs of the same
  // with the LRC in place of the CRC, then CR LF.
  static constexpr size_t kLongestRtuReply = 3 + 255 + 2;
  static constexpr size_t kLongestAsciiReply = 1 + 2 * (3 + 255 + 1) + 2;

  // Builds and sends one request. stream nullptr: the serial port (a write of
  // the whole frame); otherwise the MBAP form over that connection, which
  // takes the transaction counter's value and advances it. What the send
  // returns is not looked at: a lost request shows as a missing reply.
  void SendRtu(uint8_t address, uint8_t function, uint16_t reg, const std::vector<uint8_t>& data,
               vqd::StreamBackend* stream);
  void SendAscii(uint8_t address, uint8_t function, uint16_t reg, const std::vector<uint8_t>& data,
                 vqd::StreamBackend* stream);

  // Collects the reply, checks it and appends address, function and data to
  // reply. Serial: everything queued now, then in short pauses until nothing
  // more arrives (a longer first pause when nothing was queued). TCP: waits up
  // to kTcpWaitMs for the reply and for the rest of a reply that comes in
  // several segments, as the MBAP length field says; a reply that stays short
  // is kReplyNothing. A TCP frame whose transaction identifier is not that of
  // the last request sent answers an earlier request: it is passed over and the
  // wait goes on. Bytes that follow a frame are kept for the next receive.
  ReplyStatus ReceiveRtu(std::vector<uint8_t>& reply, vqd::StreamBackend* stream);
  ReplyStatus ReceiveAscii(std::vector<uint8_t>& reply, vqd::StreamBackend* stream);

  // Empties the input before an exchange: whatever the line (or, given a
  // stream, the connection) holds is collected as a reply and dropped, its
  // status unread; on the line within the bound of the longest reply. Over
  // TCP that waits up to kTcpWaitMs.
  void EmptyInput(vqd::StreamBackend* stream = nullptr);

  // Collects an answer from the serial port: everything queued now, then in
  // short pauses until nothing more arrives (a longer first pause when
  // nothing was queued). The collection is bounded, so that a line that
  // never goes quiet cannot hold the program: it also ends when more than
  // longest bytes (the longest valid answer) have come, or when the time
  // those bytes take on the line at its mode, with the pauses, has passed.
  // What the line then still holds is read and dropped; an answer cut so is
  // longer or later than any valid one, and its checks refuse it.
  std::vector<uint8_t> CollectReply(size_t longest);

  // Appends the clock payload to a payload that already holds 0, the
  // register count (3 or 4) and the byte count: it waits for the start of a
  // second (milliseconds at most 10) and takes the UTC time then.
  static void BuildTimePayload(std::vector<uint8_t>& payload);

  // MBAP transaction identifier of the next TCP request; Start sets it to 0.
  uint16_t transactionCounter = 0;

  // The transaction identifier and byte count of the last reply received.
  const ReplyFacts& LastReplyFacts() const { return facts_; }

  // Forgets what a connection left behind: call it for a new connection.
  void ForgetTcpInput() {
    tcpPending_.clear();
    awaitedTransaction_.reset();
  }

 private:
  ReplyStatus Receive(std::vector<uint8_t>& reply, vqd::StreamBackend* stream, bool ascii);
  // Reads and drops what the line holds now; the count dropped.
  size_t DropQueued();
  // The first complete MBAP frame; nullopt when none came in time.
  std::optional<std::vector<uint8_t>> CollectTcp(vqd::StreamBackend& stream);

  ReplyFacts facts_;
  // Bytes received after the last complete TCP frame.
  std::vector<uint8_t> tcpPending_;
  // The transaction identifier of the last request sent over TCP.
  std::optional<uint16_t> awaitedTransaction_;
};

// The clock payload fields for a UTC time, appended to payload by the rule
// of BuildTimePayload (its second byte names the register count).
void AppendTimePayload(std::vector<uint8_t>& payload, const vqd::UtcTime& t);

}  // namespace quenor
