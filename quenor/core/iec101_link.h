// The monitor's IEC 60870-5-101 primary station in unbalanced transmission
// over the PC serial port: FT1.2 fixed and variable frames with the FCB
// rule, link status and reset, class-2 requests, interrogation, read, clock
// synchronisation and delay acquisition; Receive checks one answer, parses
// its ASDU and returns a ReplyStatus.
//
// Classes of data: a station sets ACD in its answer while it holds class-1
// data (its confirmations among them). The link notes it, and the request
// that fetches the next answer is then a class-1 request instead of a
// class-2 one; what class 1 brings is handled as class-2 answers are.
//
// The poll cycle drives the link tick by tick: StartIec101Poll at "Старт",
// then on every tick Receive and SendIec101PollRequest. The clock button
// runs SyncClockIec101 and the delay button MeasureDelayIec101. All of it
// runs on the GUI thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "quenor/core/iec_asdu.h"
#include "quenor/core/modbus_frames.h"
#include "quenor/core/modbus_link.h"

namespace quenor {

// The settings handed to the link before each exchange.
struct Iec101Settings {
  uint8_t commonAddressSize = 1;  // also the link address size
  uint8_t ioaSize = 2;
  uint8_t causeSize = 1;
  uint8_t fixedFrameSize = 16;    // carried, never used
  uint8_t group = 0;              // interrogation group: 0 station, 1 to 16
  uint8_t cause = kCauseActivation;  // cause of transmission of SendAsdu
  IecAsduSizes Sizes() const { return IecAsduSizes{causeSize, commonAddressSize, ioaSize}.Clamped(); }
};
Iec101Settings MakeIec101Settings(const IecFieldSizes& sizes, uint8_t group);

// Control fields the primary station sends.
inline constexpr uint8_t kCtrlRequestStatus = 0x49;  // PRM, FC 9
inline constexpr uint8_t kCtrlResetLink = 0x40;      // PRM, FC 0
inline constexpr uint8_t kCtrlClass1 = 0x5A;         // PRM, FCV, FC 10 (FCB 0x20 added)
inline constexpr uint8_t kCtrlClass2 = 0x5B;         // PRM, FCV, FC 11 (FCB 0x20 added)
inline constexpr uint8_t kCtrlUserData = 0x53;       // PRM, FCV, FC 3 (FCB 0x20 added)
inline constexpr uint8_t kFcbBit = 0x20;
// Secondary station: ACD and DFC bits of its control field.
inline constexpr uint8_t kAcdBit = 0x20;
inline constexpr uint8_t kDfcBit = 0x10;
inline constexpr uint8_t kSingleAck = 0xE5;

// ---- frames --------------------------------------------------------------------

// 0x10, control, link address (1 or 2 bytes, low first), checksum, 0x16.
std::vector<uint8_t> BuildFixedFrame(uint8_t control, uint16_t address, uint8_t addressSize);
// 0x68, L, L, 0x68, control, link address, ASDU, checksum, 0x16.
std::vector<uint8_t> BuildVariableFrame(uint8_t control, uint16_t address, uint8_t addressSize,
                                        const std::vector<uint8_t>& asdu);
// Type, VSQ 1, cause (and originator 2 when the cause has 2 octets),
// common address, IOA.
std::vector<uint8_t> BuildAsduHeader(uint8_t type, uint8_t cause, uint16_t commonAddress, uint32_t ioa,
                                     const IecAsduSizes& sizes);

// What an answer's frame says before its ASDU is looked at.
struct Iec101Answer {
  ReplyStatus status = kReplyOk;
  bool userData = false;  // user data (FC 8, whatever ACD and DFC say): its ASDU is to be parsed
  size_t asduOffset = 0;
  size_t asduLength = 0;
  bool acd = false;  // the station holds class-1 data
  // "No data" to a request for data: the single character 0xE5 or a fixed
  // frame with FC 9 (its status stays kReplySingleE5 or kReplyNegativeAck).
  bool noData = false;
};
// The checks of Receive on a collected answer: length, start byte,
// checksum, end byte, then the control field (the cause octet of a
// variable frame is judged with its flags masked off; a fixed "link busy"
// is a negative acknowledgement).
Iec101Answer JudgeIec101Answer(const std::vector<uint8_t>& answer, uint8_t addressSize);

// The delay acquisition's first answer: the single character 0xE5 or a
// fixed frame with FC 0 (ACK) of the link address size; acd tells whether
// the ACK had ACD set.
bool IsDelayAcknowledgement(const std::vector<uint8_t>& answer, uint8_t addressSize, bool& acd);
// The length of the delay acquisition's activation confirmation (a variable
// frame with a C_CD_NA_1 ASDU) for the field sizes, and the device's
// CP16Time2a in one: nothing when the answer is not such a frame or the
// time is 0.
size_t DelayConfirmationLength(const IecAsduSizes& sizes);
std::optional<uint16_t> DelayConfirmationTime(const std::vector<uint8_t>& answer, const IecAsduSizes& sizes);

// Collects FT1.2 frames from a byte stream (the simulated secondary
// station's side): single 0xE5, fixed and variable frames; bytes that start
// no frame are skipped.
class Ft12Collector {
 public:
  enum class Result { Pending, Frame, Bad };
  explicit Ft12Collector(uint8_t addressSize) : addressSize_(addressSize == 2 ? 2 : 1) {}
  Result Push(uint8_t byte);
  // The last frame completed (or refused, for Bad).
  const std::vector<uint8_t>& Frame() const { return frame_; }
  void Reset() { frame_.clear(); }

 private:
  uint8_t addressSize_;
  std::vector<uint8_t> frame_;
};

// Checksum and end byte of a complete fixed or variable frame.
bool Ft12FrameValid(const std::vector<uint8_t>& frame, uint8_t addressSize);

// ---- the link --------------------------------------------------------------------

class Iec101Link {
 public:
  // How long the link waits before it reads the answer of a link service,
  // of a command inside the delay exchanges, and how long it waits for the
  // transmit buffer to empty.
  static constexpr int64_t kLinkAnswerWaitMs = 150;
  static constexpr int64_t kCommandWaitMs = 350;
  static constexpr int64_t kDrainWaitMs = 150;
  static constexpr int64_t kDelayAnswerWindowMs = 500;
  // The reads of the delay exchanges keep at most this much.
  static constexpr size_t kDelayBufferSize = 32;

  // The serial port is borrowed: the caller sets it before each use.
  void SetPort(SerialLink* port) { port_ = port; }

  // Set by Start (BeginIecPoll), read and written by the parser.
  IecParseSetup setup;
  IecReception reception;

  bool RequestLinkStatus(uint16_t address, const Iec101Settings& s);
  bool ResetRemoteLink(uint16_t address, const Iec101Settings& s);
  // toggle 1: the FCB rule; otherwise 0x5B and the FCB state stays.
  void RequestClass2(uint16_t address, const Iec101Settings& s, int toggle);
  // The same with class 1 (0x5A, 0x7A).
  void RequestClass1(uint16_t address, const Iec101Settings& s, int toggle);
  // The request that fetches the next answer: class 1 when the last answer
  // had ACD set, else class 2.
  void RequestData(uint16_t address, const Iec101Settings& s, int toggle);
  bool Class1Waiting() const { return acd_; }
  // Type 100 (interrogation, qualifier 20 + group, user data) or any other
  // type (read: sent with the class-2 function code), cause s.cause.
  void SendAsdu(uint16_t address, uint8_t type, uint32_t ioa, const Iec101Settings& s);
  // C_CS_NA_1 with the UTC time at the start of a second.
  void SendClockSync(uint16_t address, const Iec101Settings& s);
  // The one-way delay in ms; 0 on any failure.
  uint16_t AcquireDelay(uint16_t address, const Iec101Settings& s);
  void SendDelay(uint16_t address, const Iec101Settings& s, uint16_t delayMs);
  // Collects and checks one answer. A user-data answer's ASDU is parsed;
  // when it completes a batch, 0, 0 and the values are appended to reply
  // and a new batch begins. The answer to an interrogation refused (a
  // negative confirmation, or a cause that names what the station does not
  // know) gives its cause when that has a text of its own, else
  // kReplyNotConfirmed.
  ReplyStatus Receive(std::vector<uint8_t>& reply, const Iec101Settings& s);
  // What the frame of the last answer Receive took said.
  const Iec101Answer& LastAnswer() const { return last_; }

 private:
  uint8_t WithFcb(uint8_t control);
  void Write(const std::vector<uint8_t>& frame);
  std::vector<uint8_t> ReadQueued(size_t capacity);
  bool LinkService(uint8_t control, uint8_t answerFc, uint16_t address, const Iec101Settings& s);
  void SendCommand(uint16_t address, const Iec101Settings& s, uint8_t type, uint8_t cause,
                   const std::vector<uint8_t>& payload);

  SerialLink* port_ = nullptr;
  bool fcb_ = false;
  bool acd_ = false;  // the last answer had ACD set
  Iec101Answer last_;
};

// ---- what the dialog calls -----------------------------------------------------------

// Start step for IEC: the parser's setup and a fresh collection. rows and
// groupCodes are the loaded configuration; requestCount is the planner's first
// block (the rows awaited in kIecPollLinkLevel); lastRegister the address the
// planner continues after.
void BeginIecPoll(IecParseSetup& setup, IecReception& reception, const RowTable& rows, const GroupCodes& groupCodes,
                  IecPollMode mode, uint8_t group, uint16_t requestCount, uint32_t lastRegister,
                  const IecAsduSizes& sizes);

// "Старт" with the port open. Unless linkReady: link status, then reset;
// then the interrogation command (cause kCauseActivation in kIecPollGroup,
// else kCauseDeactivation) and its answer; then the first request (a read in
// kIecPollRead, a class-2 request otherwise).
enum class Iec101StartResult {
  Polling,         // the first request is out: start the poll timer
  LinkInitFailed,  // Stop, "Ошибка при инициализации канала"
  NotConfirmed,    // Stop, IecRefusalText(status, kNoConfirmationText)
};
struct Iec101StartOutcome {
  Iec101StartResult result = Iec101StartResult::Polling;
  ReplyStatus status = kReplyOk;
};
Iec101StartOutcome StartIec101Poll(Iec101Link& link, uint16_t address, Iec101Settings s, IecPollMode mode,
                                   uint32_t requestStart, bool linkReady, int fcbToggle);

// The next request of a tick: a class-1 request while the station holds
// class-1 data; otherwise a read of requestStart in kIecPollRead (cause
// kCauseRequest), or a class-2 request. (After an activation termination the
// dialog runs Start again instead.)
void SendIec101PollRequest(Iec101Link& link, uint16_t address, Iec101Settings s, IecPollMode mode,
                           uint32_t requestStart, int fcbToggle);
// A tick's answer: as Receive, except that "no data" (Iec101Answer::noData)
// is an answer without new values: polling goes on, and the next tick asks
// again.
ReplyStatus ReceiveIec101PollAnswer(Iec101Link& link, std::vector<uint8_t>& reply, const Iec101Settings& s);

// The clock button and the delay button over IEC-101 (after the dialog has
// stopped the poll timer, waited one poll period and emptied the input).
enum class IecExchangeResult {
  Confirmed,         // clock: the device confirmed; delay: measured and sent. Then Start.
  LinkStatusFailed,  // clock: Stop, "Ошибка при инициализации канала", Start;
                     // delay: "Ошибка инициализации канала", polling stays halted
  LinkResetFailed,   // clock: nothing more, polling stays halted;
                     // delay: "Сбой при определении задержки передачи", halted
  Refused,           // Stop, IecRefusalText(status, kNoConfirmationText), Start
};
struct IecExchangeOutcome {
  IecExchangeResult result = IecExchangeResult::Confirmed;
  ReplyStatus status = kReplyOk;
  uint16_t delayMs = 0;
};
// Confirmed only when the device answered the command with a positive
// activation confirmation of C_CS_NA_1.
IecExchangeOutcome SyncClockIec101(Iec101Link& link, uint16_t address, const Iec101Settings& s, int fcbToggle);
IecExchangeOutcome MeasureDelayIec101(Iec101Link& link, uint16_t address, const Iec101Settings& s, int fcbToggle);

}  // namespace quenor
