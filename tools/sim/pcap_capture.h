// A capture of one TCP connection in the pcap format, so that an
// independent decoder (Wireshark's tshark) can read what went over it:
// CaptureStream wraps the PC's end of a connection and writes every buffer
// it sends and every chunk it receives as a TCP segment between the PC
// (127.0.0.1) and the device (127.0.0.2, the given port), after a
// three-way handshake; timestamps come from the clock in force.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/core/stream.h"

namespace vqd::sim {

class PcapWriter {
 public:
  // Creates the file; Ok() false when it cannot.
  PcapWriter(const std::string& path, uint16_t devicePort);
  ~PcapWriter();
  PcapWriter(const PcapWriter&) = delete;
  PcapWriter& operator=(const PcapWriter&) = delete;

  bool Ok() const { return file_ != nullptr; }
  // One segment from the PC (toDevice) or from the device.
  void Segment(bool toDevice, const uint8_t* data, size_t len);
  // The PC's FIN.
  void HostFin();
  int Packets() const { return packets_; }

 private:
  void Packet(bool toDevice, uint8_t flags, const uint8_t* data, size_t len);

  std::mutex mutex_;
  std::FILE* file_ = nullptr;
  uint16_t hostPort_ = 49152;
  uint16_t devicePort_;
  uint32_t hostSeq_ = 1000;
  uint32_t deviceSeq_ = 5000;
  int packets_ = 0;
};

class CaptureStream : public StreamBackend {
 public:
  CaptureStream(std::unique_ptr<StreamBackend> inner, PcapWriter& writer) : inner_(std::move(inner)), writer_(writer) {}
  bool Send(const uint8_t* data, size_t len, int64_t waitMs) override;
  StreamWait WaitReadable(int64_t timeoutMs) override { return inner_->WaitReadable(timeoutMs); }
  StreamRead Receive(uint8_t* data, size_t capacity, size_t& count) override;
  void ShutdownSend() override;

 private:
  std::unique_ptr<StreamBackend> inner_;
  PcapWriter& writer_;
};

}  // namespace vqd::sim
