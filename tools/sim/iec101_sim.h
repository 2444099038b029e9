// The simulated transducer as an IEC 60870-5-101 secondary station in
// unbalanced transmission, on a serial line (in memory or on a
// pseudo-terminal): link status and reset, class-2 data (the answers to
// commands first, then cyclic data), interrogation, read, clock and delay
// acquisition. A class-1 request asks for the same data as a class-2 one,
// unless the station keeps the standard's classes (class1): its answers to
// interrogation, clock and delay commands then wait in class 1, ACD is set
// while they do, and only a class-1 request fetches them. Its cyclic data
// may come at most so often, with "no data" to the requests in between.
//
// Faults on demand: single-character answers (0xE5) in place of the link
// frames with function code 0, 11 or 9 (the IecOptionBits; only where ACD is
// clear, since 0xE5 cannot carry it), class-2 requests answered "no data"
// (FC 9), the ACD or DFC bit set in every answer, negative confirmations or
// refusals with a cause, and silence.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "common/core/memory_line.h"
#include "quenor/core/iec101_link.h"
#include "tools/sim/iec_station.h"
#include "tools/sim/sim_device.h"

namespace vqd::sim {

struct Iec101SimConfig {
  IecStationConfig station;
  // Heard only in this framing (see ModbusSlaveConfig::line); unset: any.
  std::optional<LineMode> line;
  int answerDelayMs = 5;
  uint8_t singleCharBits = 0;  // bit 0: ACK, bit 1: link status, bit 2: no data as 0xE5
  bool noData = false;         // every class-2 request: "no data" (FC 9)
  bool acd = false;            // ACD set in every answer
  bool dfc = false;            // DFC set in every answer
  bool silent = false;         // never answers
  bool class1 = false;         // command answers in class 1, ACD while it holds them
  int64_t cyclicPeriodMs = 0;  // > 0: a round of cyclic data at most this often
};

class Iec101Sim : public SimDevice, public LineDevice {
 public:
  Iec101Sim(ModbusSlave& readings, Iec101SimConfig config);

  Iec101SimConfig& Config() { return config_; }
  IecStation& Station() { return station_; }

  void Receive(uint8_t byte, const LineMode& mode, bool framingKnown = true) override;
  void SetSink(Sink sink) override { sink_ = std::move(sink); }
  void OnByte(MemoryLine& line, uint8_t byte, const LineMode& mode) override;
  std::vector<std::string> LogSince(size_t& next) const override { return station_.LogSince(next); }

  int FramesSeen() const { return frames_; }

 private:
  void OnFrame(const std::vector<uint8_t>& frame, const LineMode& mode);
  void Send(const std::vector<uint8_t>& bytes, const LineMode& mode);
  // ACD: class-1 data waits (or the fault sets it always).
  bool Acd() const;
  uint8_t Control(uint8_t fc) const;
  void SendFixed(uint8_t fc, uint8_t singleCharBit, const LineMode& mode);
  void SendUserData(const std::vector<uint8_t>& asdu, const LineMode& mode);
  void SendNoData(const LineMode& mode) { SendFixed(9, 0x04, mode); }
  // The first of queue, or "no data".
  void SendFrom(std::deque<std::vector<uint8_t>>& queue, const LineMode& mode);
  void AnswerClass1(const LineMode& mode);
  void AnswerClass2(const LineMode& mode);

  Iec101SimConfig config_;
  IecStation station_;
  quenor::Ft12Collector collector_;
  std::deque<std::vector<uint8_t>> queue_;  // class 2 (and everything, without class1)
  std::deque<std::vector<uint8_t>> class1_;
  int64_t nextCyclicMs_ = INT64_MIN;
  Sink sink_;
  MemoryLine* line_ = nullptr;
  int64_t lastByteMs_ = INT64_MIN / 2;
  int frames_ = 0;
};

}  // namespace vqd::sim
