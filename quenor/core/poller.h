// The wire side of the poll cycle: one object per protocol of the protocol
// combo, behind one interface. Each does its protocol's part of Start's
// first exchange, of a tick's answer and request and of the clock write,
// on the links the main dialog owns (the serial port, the TCP connection,
// the IEC-101 link, the IEC-104 worker). The dialog keeps the course of the
// cycle (when to send, how answers fit together) and what it shows and
// tells the user; the pollers report what happened on the wire.
//
// Everything here runs on the GUI thread. The IEC-104 poller only starts
// the worker, takes its batches and asks it for the clock command; the
// worker's own thread, lock and flags are Iec104Client's.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/core/stream.h"
#include "quenor/core/iec101_link.h"
#include "quenor/core/iec104_client.h"
#include "quenor/core/modbus_link.h"
#include "quenor/core/poll_plan.h"
#include "quenor/core/poll_protocol.h"
#include "quenor/core/poll_status.h"

namespace quenor {

// The links the pollers work on, all owned by the dialog.
struct PollLinks {
  SerialLink& port;
  // The MODBUS TCP connection, or the IEC-104 one until the worker takes
  // it over; none when empty.
  std::unique_ptr<vqd::StreamBackend>& socket;
  Iec101Link& iec101;
  Iec104Client& iec104;
};

// What an exchange is about, as the dialog has it now.
struct PollRequest {
  uint16_t deviceAddress = 1;
  // The block asked for and the rows (not read for IEC-104: its worker
  // plans under its own lock).
  const RequestPlan* plan = nullptr;
  const RowTable* rows = nullptr;
  // IEC-101: the settings of the exchange, the poll mode, the FCB toggle,
  // the cause of transmission of the last answer.
  Iec101Settings iec;
  IecPollMode mode = kIecPollLinkLevel;
  int fcbToggle = 1;
  uint8_t cause = kCauseRequest;
};

// How Start's first exchange went.
struct PollBegin {
  enum class Result {
    Polling,       // the first request is out
    Failed,        // Stop, then text
    NoConnection,  // "Преобразователь не отвечает", then Stop
  };
  Result result = Result::Polling;
  std::string text;
  bool requestTimeNow = false;  // Polling: the request time is now
};

// What an IEC answer told besides its values.
struct IecAnswerFacts {
  uint8_t cause = 0;         // of transmission of the last ASDU
  uint8_t lastDataType = 0;  // type of the last data ASDU
  // The device time to show: time words A and B.
  std::optional<std::array<uint16_t, 2>> deviceTime;
  // IEC-104: the time of the request the batch answers (the PC time).
  std::optional<std::string> requestTimeText;
};

// A tick's answer: the status, the bytes (MODBUS address and function or
// the IEC forms' two 0 bytes, then the values) and, for IEC, the facts.
struct PollAnswer {
  ReplyStatus status = kReplyNoLink;
  std::vector<uint8_t> bytes;
  std::optional<IecAnswerFacts> iec;
};

// What a tick's request came to.
enum class PollSent {
  Sent,                  // sent, or nothing to send
  RequestTimeNow,        // sent; the request time is now
  RestartInterrogation,  // IEC-101 after an activation termination:
                         // nothing sent, Start begins a new interrogation
};

// What the clock button's exchange came to.
struct ClockOutcome {
  enum class Result {
    Written,    // MODBUS: the device repeated the write
    Failed,     // MODBUS: text
    Iec101,     // IEC-101: the exchange's outcome
    Requested,  // IEC-104: the worker sends the command on its next pass
  };
  Result result = Result::Written;
  std::string text;
  IecExchangeOutcome iec;
};

class Poller {
 public:
  virtual ~Poller() = default;
  // Start's first exchange, on the open port or connection.
  virtual PollBegin Begin(const PollRequest& r) = 0;
  // A tick's answer to the request before. lastRegister: the address the
  // IEC planner continues after; an IEC answer moves it to its last object.
  virtual PollAnswer Receive(const PollRequest& r, uint32_t& lastRegister) = 0;
  // A tick's request.
  virtual PollSent Send(const PollRequest& r) = 0;
  // The clock button, after the poll timer was stopped and one poll period
  // waited; a serial protocol's port is open.
  virtual ClockOutcome SyncClock(const PollRequest& r, const ClockWrite& write) = 0;
};

// MODBUS ASCII or RTU over the serial port.
class ModbusSerialPoller : public Poller {
 public:
  ModbusSerialPoller(SerialLink& port, bool ascii) : port_(port), ascii_(ascii) {}
  PollBegin Begin(const PollRequest& r) override;
  PollAnswer Receive(const PollRequest& r, uint32_t& lastRegister) override;
  PollSent Send(const PollRequest& r) override;
  ClockOutcome SyncClock(const PollRequest& r, const ClockWrite& write) override;

 private:
  SerialLink& port_;
  bool ascii_;
};

// MODBUS TCP/IP: the RTU framing in the MBAP form over the connection.
class ModbusTcpPoller : public Poller {
 public:
  explicit ModbusTcpPoller(const PollLinks& links) : port_(links.port), socket_(links.socket) {}
  PollBegin Begin(const PollRequest& r) override;
  PollAnswer Receive(const PollRequest& r, uint32_t& lastRegister) override;
  PollSent Send(const PollRequest& r) override;
  ClockOutcome SyncClock(const PollRequest& r, const ClockWrite& write) override;

 private:
  SerialLink& port_;
  std::unique_ptr<vqd::StreamBackend>& socket_;
};

// IEC 60870-5-101 over the serial port, tick by tick on the GUI thread.
class Iec101Poller : public Poller {
 public:
  explicit Iec101Poller(const PollLinks& links) : port_(links.port), link_(links.iec101) {}
  PollBegin Begin(const PollRequest& r) override;
  PollAnswer Receive(const PollRequest& r, uint32_t& lastRegister) override;
  PollSent Send(const PollRequest& r) override;
  ClockOutcome SyncClock(const PollRequest& r, const ClockWrite& write) override;
  // The delay button: measured, and sent to the device.
  IecExchangeOutcome MeasureDelay(const PollRequest& r);

  // Set when an activation termination restarts the cycle: the next Start
  // skips the link's initialisation and the emptying of the input.
  bool linkReady = false;

 private:
  // Before a clock or delay exchange: the input emptied, the link on the
  // port.
  void PrepareExchange();

  SerialLink& port_;
  Iec101Link& link_;
};

// IEC 60870-5-104: the worker on its own thread owns the connection; the
// ticks take its batches.
class Iec104Poller : public Poller {
 public:
  explicit Iec104Poller(const PollLinks& links) : socket_(links.socket), client_(links.iec104) {}
  PollBegin Begin(const PollRequest& r) override;
  PollAnswer Receive(const PollRequest& r, uint32_t& lastRegister) override;
  PollSent Send(const PollRequest& r) override;
  ClockOutcome SyncClock(const PollRequest& r, const ClockWrite& write) override;

  // The worker's setup for a run (with the dialog's planner and hooks);
  // asked for once per run, when the worker takes the connection.
  std::function<Iec104Setup()> workerSetup;

 private:
  std::unique_ptr<vqd::StreamBackend>& socket_;
  Iec104Client& client_;
};

// One poller per protocol of the combo.
class Pollers {
 public:
  explicit Pollers(const PollLinks& links)
      : ascii(links.port, true), rtu(links.port, false), tcp(links), iec101(links), iec104(links) {}
  Pollers(const Pollers&) = delete;
  Pollers& operator=(const Pollers&) = delete;

  // The protocol's poller; nullptr without a protocol.
  Poller* Of(int protocol);

  ModbusSerialPoller ascii;
  ModbusSerialPoller rtu;
  ModbusTcpPoller tcp;
  Iec101Poller iec101;
  Iec104Poller iec104;
};

}  // namespace quenor
