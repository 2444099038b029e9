/*
 * Builds Ethernet, IPv4 and TCP packets in memory and appends each to a pcap file as one record.
 * The constructor writes the file header and the handshake; Segment and HostFin then add the data
 * and the closing FIN. All go through Packet, which reads the two sequence counters but does not
 * move them: its caller advances the sender's counter afterwards. One mutex, taken by the callers
 * of Packet, keeps the counters, the packet count and the file in step.
 */
#include "tools/sim/pcap_capture.h"

#include "common/core/clock.h"

namespace vqd::sim {

namespace {

void Put16(std::vector<uint8_t>& b, uint16_t v) {  // big-endian
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, static_cast<uint16_t>(v >> 16));
  Put16(b, static_cast<uint16_t>(v));
}
// The pcap file's own fields are written low byte first whatever the host's order, while the
// packets inside it are big-endian.
void PutLe32(std::FILE* f, uint32_t v) {
  const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                        static_cast<uint8_t>(v >> 24)};
  std::fwrite(b, 1, 4, f);
}
void PutLe16(std::FILE* f, uint16_t v) {
  const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
  std::fwrite(b, 1, 2, f);
}

// Adds the bytes as big-endian 16-bit words, an odd last byte as a high byte, folds the carries
// back in and inverts: 0x1FFFE folds to 0xFFFF, which gives 0. sum lets a caller start from words
// that are not in b.
uint16_t InternetChecksum(const std::vector<uint8_t>& b, size_t from, size_t len, uint32_t sum = 0) {
  for (size_t i = 0; i + 1 < len; i += 2) sum += static_cast<uint32_t>(b[from + i] << 8 | b[from + i + 1]);
  if (len & 1) sum += static_cast<uint32_t>(b[from + len - 1] << 8);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint16_t>(~sum);
}

constexpr uint32_t kHostIp = 0x7F000001;
constexpr uint32_t kDeviceIp = 0x7F000002;
constexpr uint8_t kSyn = 0x02, kAck = 0x10, kPshAck = 0x18, kFinAck = 0x11;

}  // namespace

PcapWriter::PcapWriter(const std::string& path, uint16_t devicePort) : devicePort_(devicePort) {
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) return;
  PutLe32(file_, 0xA1B2C3D4);  // microsecond timestamps
  PutLe16(file_, 2);
  PutLe16(file_, 4);
  PutLe32(file_, 0);
  PutLe32(file_, 0);
  PutLe32(file_, 65535);
  PutLe32(file_, 1);  // Ethernet
  std::lock_guard<std::mutex> lock(mutex_);
  Packet(true, kSyn, nullptr, 0);
  // A SYN takes up one sequence number, so the PC's data starts at 1001 and the device's at 5001.
  ++hostSeq_;
  Packet(false, kSyn | kAck, nullptr, 0);
  ++deviceSeq_;
  Packet(true, kAck, nullptr, 0);
}

PcapWriter::~PcapWriter() {
  if (file_) std::fclose(file_);
}

void PcapWriter::Packet(bool toDevice, uint8_t flags, const uint8_t* data, size_t len) {
  if (!file_) return;
  std::vector<uint8_t> p;
  // Ethernet.
  const uint8_t hostMac[6] = {0x02, 0, 0, 0, 0, 1};
  const uint8_t deviceMac[6] = {0x02, 0, 0, 0, 0, 2};
  p.insert(p.end(), toDevice ? deviceMac : hostMac, (toDevice ? deviceMac : hostMac) + 6);
  p.insert(p.end(), toDevice ? hostMac : deviceMac, (toDevice ? hostMac : deviceMac) + 6);
  Put16(p, 0x0800);
  // IPv4.
  const size_t ip = p.size();
  const uint32_t src = toDevice ? kHostIp : kDeviceIp;
  const uint32_t dst = toDevice ? kDeviceIp : kHostIp;
  p.insert(p.end(), {0x45, 0});
  Put16(p, static_cast<uint16_t>(20 + 20 + len));
  Put16(p, static_cast<uint16_t>(packets_));
  Put16(p, 0x4000);
  p.insert(p.end(), {64, 6, 0, 0});
  Put32(p, src);
  Put32(p, dst);
  // Computed while the checksum field still holds zeros, then stored in it; the TCP checksum below
  // is made the same way.
  const uint16_t ipSum = InternetChecksum(p, ip, 20);
  p[ip + 10] = static_cast<uint8_t>(ipSum >> 8);
  p[ip + 11] = static_cast<uint8_t>(ipSum);
  // TCP.
  const size_t tcp = p.size();
  Put16(p, toDevice ? hostPort_ : devicePort_);
  Put16(p, toDevice ? devicePort_ : hostPort_);
  Put32(p, toDevice ? hostSeq_ : deviceSeq_);
  Put32(p, (flags & kAck) ? (toDevice ? deviceSeq_ : hostSeq_) : 0);
  p.insert(p.end(), {0x50, flags});
  Put16(p, 65535);
  Put16(p, 0);  // checksum, below
  Put16(p, 0);
  if (len) p.insert(p.end(), data, data + len);
  // The pseudo-header that TCP adds to its checksum: both addresses, protocol 6 and the TCP
  // length. It is summed but not written into the packet.
  uint32_t pseudo = (src >> 16) + (src & 0xFFFF) + (dst >> 16) + (dst & 0xFFFF) + 6 + static_cast<uint32_t>(20 + len);
  const uint16_t tcpSum = InternetChecksum(p, tcp, 20 + len, pseudo);
  p[tcp + 16] = static_cast<uint8_t>(tcpSum >> 8);
  p[tcp + 17] = static_cast<uint8_t>(tcpSum);
  // The record.
  const int64_t us = GetClock().NowMs() * 1000 + packets_;  // distinct, increasing
  PutLe32(file_, static_cast<uint32_t>(us / 1000000));
  PutLe32(file_, static_cast<uint32_t>(us % 1000000));
  PutLe32(file_, static_cast<uint32_t>(p.size()));
  PutLe32(file_, static_cast<uint32_t>(p.size()));
  std::fwrite(p.data(), 1, p.size(), file_);
  std::fflush(file_);
  ++packets_;
}

void PcapWriter::Segment(bool toDevice, const uint8_t* data, size_t len) {
  std::lock_guard<std::mutex> lock(mutex_);
  Packet(toDevice, kPshAck, data, len);
  (toDevice ? hostSeq_ : deviceSeq_) += static_cast<uint32_t>(len);
}

void PcapWriter::HostFin() {
  std::lock_guard<std::mutex> lock(mutex_);
  Packet(true, kFinAck, nullptr, 0);
  ++hostSeq_;
}

bool CaptureStream::Send(const uint8_t* data, size_t len, int64_t waitMs) {
  const bool ok = inner_->Send(data, len, waitMs);
  // A failed send leaves the capture and the PC's sequence number as they were.
  if (ok) writer_.Segment(true, data, len);
  return ok;
}

StreamRead CaptureStream::Receive(uint8_t* data, size_t capacity, size_t& count) {
  const StreamRead r = inner_->Receive(data, capacity, count);
  if (r == StreamRead::Data) writer_.Segment(false, data, count);
  return r;
}

void CaptureStream::ShutdownSend() {
  inner_->ShutdownSend();
  writer_.HostFin();
}

}  // namespace vqd::sim
