/*
 * Collects command-line options and an optional configuration file into one options structure,
 * then starts the MODBUS and IEC 60870-5 services it asks for. Options are parsed one at a time
 * through two tables and a few special cases, and the names given are remembered. ApplyConfigFile
 * has to run after the last option, because it fills in only what was not given, and before
 * MonitorSide is built, because the slave takes its configuration there. All services are built on
 * the one slave, so they share its register map and device clock.
 */
#include "tools/sim/monitor_side.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "common/core/file_io.h"
#include "common/core/format.h"
#include "common/core/serial_link.h"
#include "quenor/core/config_reader.h"

namespace vqd::sim {

namespace {

using Options = MonitorSideOptions;

// Accepts plain decimal digits only, so a sign, a space or a hexadecimal prefix is refused. value
// is written before the range is checked and means something only when the result is true.
bool ReadNumber(const char* text, long long low, long long high, long long& value) {
  std::string_view t(text);
  if (t.empty()) return false;
  for (char c : t)
    if (c < '0' || c > '9') return false;
  value = ParseLeadingInt(t);
  return value >= low && value <= high;
}

// The options without a value.
struct FlagOption {
  std::string_view name;
  // A plain function pointer is enough because the lambdas capture nothing, and it lets the table
  // be constexpr.
  void (*set)(Options&);
};
// Where an option applies to both IEC protocols, as --iec-negative and --iec-silent do, its setter
// writes both configurations, since parsing does not depend on which of them will be served.
constexpr FlagOption kFlagOptions[] = {
    {"--bad-checksum", [](Options& o) { o.slave.badChecksum = true; }},
    {"--refuse-clock", [](Options& o) { o.slave.refuseClock = true; }},
    {"--iec101", [](Options& o) { o.iec101 = true; }},
    {"--iec-no-data", [](Options& o) { o.iec101Config.noData = true; }},
    {"--iec-acd", [](Options& o) { o.iec101Config.acd = true; }},
    {"--iec-dfc", [](Options& o) { o.iec101Config.dfc = true; }},
    {"--iec-negative", [](Options& o) { o.iec101Config.station.negative = o.iec104Config.station.negative = true; }},
    {"--iec-silent", [](Options& o) { o.iec101Config.silent = o.iec104Config.silent = true; }},
    {"--iec-join", [](Options& o) { o.iec104Config.joinApdus = true; }},
    {"--iec-flood", [](Options& o) { o.iec104Config.flood = true; }},
    {"--iec-class1", [](Options& o) { o.iec101Config.class1 = true; }},
    {"--iec-stop-after-ack", [](Options& o) { o.iec104Config.stopConAfterAck = true; }},
    {"--iec-data-at-stop", [](Options& o) { o.iec104Config.dataAtStop = true; }},
};

// The options whose value is a number in [low, high], and where it goes.
struct NumberOption {
  std::string_view name;
  // Both bounds are inclusive and are checked before set is called.
  long long low;
  long long high;
  void (*set)(Options&, long long);
};
// The bounds also protect the casts in the setters: 247 fits the 8-bit address and 65535 the
// 16-bit port. The ports start at 1 because a port of 0 in the options means that the service is
// not wanted.
constexpr NumberOption kNumberOptions[] = {
    {"--address", 1, 247, [](Options& o, long long n) { o.slave.address = static_cast<uint8_t>(n); }},
    {"--model", 0, 9999, [](Options& o, long long n) { o.slave.map = BuiltInRegisterMap(static_cast<unsigned>(n)); }},
    {"--tcp", 1, 65535, [](Options& o, long long n) { o.tcpPort = static_cast<uint16_t>(n); }},
    {"--delay", 0, 60000, [](Options& o, long long n) { o.slave.answerDelayMs = static_cast<int>(n); }},
    {"--exception", 1, 255, [](Options& o, long long n) { o.slave.exceptionCode = static_cast<uint8_t>(n); }},
    {"--silent-every", 1, 1000000, [](Options& o, long long n) { o.slave.silentEvery = static_cast<int>(n); }},
    {"--split", 1, 64, [](Options& o, long long n) { o.slave.splitParts = static_cast<int>(n); }},
    {"--gap", 0, 60000, [](Options& o, long long n) { o.slave.splitGapMs = static_cast<int>(n); }},
    {"--iec104", 1, 65535, [](Options& o, long long n) { o.iec104Port = static_cast<uint16_t>(n); }},
    {"--iec-cyclic", 100, 3600000,
     [](Options& o, long long n) { o.iec104Config.cyclicPeriodMs = o.iec101Config.cyclicPeriodMs = n; }},
    {"--iec-e5", 0, 7, [](Options& o, long long n) { o.iec101Config.singleCharBits = static_cast<uint8_t>(n); }},
    {"--iec-refuse", 44, 47,
     [](Options& o, long long n) {
       o.iec101Config.station.refuseCause = o.iec104Config.station.refuseCause = static_cast<uint8_t>(n);
     }},
    {"--iec-split", 1, 64, [](Options& o, long long n) { o.iec104Config.splitParts = static_cast<int>(n); }},
    {"--iec-close-after", 1, 1000000, [](Options& o, long long n) { o.iec104Config.closeAfter = static_cast<int>(n); }},
};

// Takes argv[i] (and its value, advancing i) when it is a MODBUS or IEC
// option; false when it is none of them or its value is missing or wrong.
bool TakeOption(int argc, char** argv, int& i, Options& o) {
  // i is still at the option's name here and moves only when a value is taken, so flags leave it
  // where it is.
  const std::string_view a = argv[i];
  for (const FlagOption& flag : kFlagOptions) {
    if (a != flag.name) continue;
    flag.set(o);
    return true;
  }
  const NumberOption* number = nullptr;
  for (const NumberOption& option : kNumberOptions) number = a == option.name ? &option : number;
  // These read their values their own way.
  const bool other = a == "--config" || a == "--line" || a == "--iec-type" || a == "--iec-sizes";
  // An unknown name and a missing value end here with i unchanged.
  if ((!number && !other) || i + 1 >= argc) return false;
  // From here on i points at the value, even if that value is then refused.
  const char* value = argv[++i];
  long long n = 0;
  if (number) {
    if (!ReadNumber(value, number->low, number->high, n)) return false;
    number->set(o, n);
    // A model without a built-in table has no register map to serve.
    return a != "--model" || !o.slave.map.empty();
  }
  if (a == "--config") {
    o.configFile = value;
    // An empty name is refused because ApplyConfigFile takes it to mean that no file was given.
    return !o.configFile.empty();
  }
  if (a == "--line") {
    // Parsed into a local first, so a text that is not understood leaves the slave's line mode as
    // it was.
    LineMode mode;
    if (!ParseModeText(value, mode)) return false;
    o.slave.line = mode;
    return true;
  }
  if (a == "--iec-type") {
    // The range only bounds the number; the four comparisons admit the types that are offered.
    if (!ReadNumber(value, 9, 143, n) || (n != 9 && n != 21 && n != 34 && n != 143)) return false;
    o.iec101Config.station.dataType = o.iec104Config.station.dataType = static_cast<uint8_t>(n);
    return true;
  }
  // --iec-sizes
  unsigned ca = 0, ioa = 0, cause = 0;
  // All three numbers must be there. The common address may take 1 or 2 bytes, the IOA 1 to 3 and
  // the cause 1 or 2.
  if (std::sscanf(value, "%u,%u,%u", &ca, &ioa, &cause) != 3 || ca < 1 || ca > 2 || ioa < 1 || ioa > 3 || cause < 1 ||
      cause > 2) {
    return false;
  }
  // The structure's order differs from the option's: "2,3,1" gives a 2-byte common address, a
  // 3-byte IOA and a 1-byte cause, and is stored as 1, 2, 3.
  o.iec101Config.station.sizes = {static_cast<uint8_t>(cause), static_cast<uint8_t>(ca), static_cast<uint8_t>(ioa)};
  return true;
}

}  // namespace

// This text is not generated from the option tables, so a new option, a changed range or a changed
// default has to be entered here as well.
const char* MonitorSideUsage() {
  return "  MODBUS slave (RTU or ASCII on the terminal, as the request comes):\n"
         "  --address N       slave address (default 1)\n"
         "  --model N         register map of this model's table (the transducer's model)\n"
         "  --config FILE     register map, address, line and IEC sizes of a configuration\n"
         "                    file (*.dat) as the monitor reads it; options given override it\n"
         "  --line MODE       listen only at this line mode, e.g. 9600,N,8,1\n"
         "  --tcp PORT        also serve MODBUS TCP on 127.0.0.1:PORT\n"
         "  --delay MS        answer this late (default 5)\n"
         "  --exception CODE  answer every read with this exception\n"
         "  --silent-every N  leave every N-th request unanswered\n"
         "  --split N         send every reply in N pieces, --gap MS apart (default 40)\n"
         "  --bad-checksum    send replies with a wrong CRC or LRC\n"
         "  --refuse-clock    refuse clock writes (exception 4)\n"
         "  IEC 60870-5 (the same register map; an IOA is a register address):\n"
         "  --iec101          answer IEC 60870-5-101 on the terminal instead of MODBUS\n"
         "  --iec104 PORT     serve IEC 60870-5-104 on 127.0.0.1:PORT\n"
         "  --iec-sizes A,I,C IEC-101 link/common address, IOA and cause sizes (default 1,2,1)\n"
         "  --iec-type N      measured values as type 9, 21, 34 or 143 (default 9)\n"
         "  --iec-cyclic MS   IEC-104: cyclic data this often once started; IEC-101: at most\n"
         "                    this often, no data (FC 9) to the class-2 requests between\n"
         "  --iec-e5 BITS     IEC-101: 0xE5 for the ACK (1), link status (2), no data (4)\n"
         "  --iec-no-data     IEC-101: answer every class-2 request with no data (FC 9)\n"
         "  --iec-class1      IEC-101: command answers in class 1, ACD set while they wait\n"
         "  --iec-acd, --iec-dfc  IEC-101: set ACD or DFC in every answer\n"
         "  --iec-negative    confirm commands negatively\n"
         "  --iec-refuse CAUSE  refuse commands with cause 44 to 47\n"
         "  --iec-silent      never answer\n"
         "  --iec-split N     IEC-104: every APDU in N segments\n"
         "  --iec-join        IEC-104: the APDUs of one answer in one segment\n"
         "  --iec-close-after N  IEC-104: close after sending N I-frames\n"
         "  --iec-flood       IEC-104: after STARTDT, TESTFR act without end, reading nothing more\n"
         "  --iec-stop-after-ack  IEC-104: STOPDT con only once its I-frames are acknowledged\n"
         "  --iec-data-at-stop    IEC-104: one more round of values before STOPDT con\n";
}

// Takes one option at argv[i], leaving i on the last argument used, so the caller's loop can step
// on by one. False means that the option is unknown or its value unusable.
bool ParseMonitorSideOption(int argc, char** argv, int& i, MonitorSideOptions& options) {
  // Copied before TakeOption runs, because i may have moved on to the value afterwards.
  const std::string name = argv[i];
  if (!TakeOption(argc, argv, i, options)) return false;
  // ApplyConfigFile looks here to tell a value the user gave from a default that happens to be
  // equal.
  options.given.insert(name);
  return true;
}

// Merges the configuration file into the options; without a file it succeeds and changes nothing.
// On false, error says why, and options may already be partly changed, so they should not be used
// to start.
bool ApplyConfigFile(MonitorSideOptions& options, std::string& error) {
  if (options.configFile.empty()) return true;
  if (options.given.count("--model")) {
    error = "--model and --config both name a register map: give one of them";
    return false;
  }
  std::vector<uint8_t> bytes;
  const FileReadResult read = ReadFileBytes(options.configFile, quenor::kMaxMonitorConfigBytes, bytes);
  if (!read.ok) {
    error = "cannot read " + options.configFile + ": " + std::strerror(read.error);
    return false;
  }
  quenor::MonitorConfig config;
  // A file longer than the limit arrives cut, so it is reported as too long and not parsed.
  const quenor::ConfigReadError refused =
      read.cut ? quenor::ConfigReadError::kTooLong : quenor::ReadMonitorConfig(bytes, options.configFile, config).error;
  if (refused != quenor::ConfigReadError::kNone) {
    error = "the configuration file " + options.configFile + " is not taken: " + quenor::ConfigReadErrorText(refused);
    return false;
  }
  // The rows keep the file's order, which decides what a read of several rows returns. The map is
  // built on the side and then replaces the default one whole.
  std::vector<ModbusRegister> map;
  for (const quenor::MonitorRow& row : config.rows) {
    map.push_back({row.name, quenor::RowAddress(row), quenor::RowSize(row)});
  }
  options.slave.map = std::move(map);
  // Both stations get the group codes, whichever protocol is started later.
  options.iec101Config.station.groupCodes = config.groupCodes;
  options.iec104Config.station.groupCodes = config.groupCodes;

  // With --address given, the two IEC addresses stay as they were, and when they are unset Start
  // falls back to the slave's address.
  if (!options.given.count("--address")) {
    // MODBUS has one byte for the address, so only the low byte of the device address can serve:
    // 1025 is 0x0401 and gives slave 1. Device address 256 ends in 0, the broadcast address, and
    // is refused below.
    const uint8_t low = static_cast<uint8_t>(config.deviceAddress & 0xFF);
    if (low < 1 || low > 247) {
      error = Format("the device address %u of the configuration file ends in %u, which no MODBUS slave answers "
                     "to (1 to 247): give --address",
                     config.deviceAddress, low);
      return false;
    }
    options.slave.address = low;
    // A 2-byte common address can hold the whole device address, 1025 in the example, while a
    // 1-byte one gets the low byte, 1. IEC-104 always takes the whole.
    options.iec101Address = config.iec.commonAddressSize == 2 ? config.deviceAddress : low;
    options.iec104Address = config.deviceAddress;
  }
  // An empty baud rate means that the file sets no line, and the slave goes on listening as
  // before.
  if (!options.given.count("--line") && !config.baud.empty()) {
    LineMode mode;
    // Joins the fields into the form that --line takes, such as 9600,N,8,1, so one parser serves
    // both sources.
    const std::string text = config.baud + "," + config.parity + "," + config.dataBits + "," + config.stopBits;
    // Set for MODBUS and IEC-101 together, as either may be the one on the terminal. A text that
    // does not parse leaves both unchanged.
    if (ParseModeText(text, mode)) options.slave.line = options.iec101Config.line = mode;
  }
  // The order is cause, common address, IOA, as in TakeOption.
  if (!options.given.count("--iec-sizes")) {
    options.iec101Config.station.sizes =
        quenor::IecAsduSizes{config.iec.causeSize, config.iec.commonAddressSize, config.iec.ioaSize}.Clamped();
  }
  return true;
}

// The slave gets its own copy of options.slave, so later changes to the caller's options do not
// reach it.
MonitorSide::MonitorSide(const MonitorSideOptions& options) : options_(options), slave_(options.slave) {}

// Puts one device on the terminal, either IEC-101 or the MODBUS slave, and opens the TCP services
// that have a port. It stops at the first service that cannot listen and returns false with that
// service's error.
bool MonitorSide::Start(PtyServer& pty, std::string& error) {
  if (options_.iec101) {
    Iec101SimConfig config = options_.iec101Config;
    // Changed in a copy, so the stored options keep what was asked for. The common address is the
    // one from the file if there was one, otherwise the slave's MODBUS address.
    config.station.commonAddress = options_.iec101Address.value_or(slave_.Config().address);
    // Even when MODBUS is not on the terminal, the slave is still needed as the source this
    // station is built on.
    iec101_ = std::make_unique<Iec101Sim>(slave_, config);
    pty.AddDevice(*iec101_);
  } else {
    pty.AddDevice(slave_);
  }
  // Independent of the choice above: IEC-104 can run beside either terminal protocol, and beside
  // MODBUS TCP.
  if (options_.iec104Port != 0) {
    Iec104SimConfig config = options_.iec104Config;
    config.station.commonAddress = options_.iec104Address.value_or(slave_.Config().address);
    iec104_ = std::make_unique<Iec104TcpServer>(slave_, config);
    if (!iec104_->Start(options_.iec104Port, error)) return false;
  }
  // Without a port tcp_ stays unset, and PolledParts leaves it out.
  if (options_.tcpPort == 0) return true;
  tcp_ = std::make_unique<ModbusTcpServer>(slave_);
  return tcp_->Start(options_.tcpPort, error);
}

// Lists the TCP services that exist, so it is empty before Start. The pointers still belong to
// this object and must not be used after it is gone. The terminal device is not among them, as
// Start handed it to the PtyServer.
std::vector<PolledPart*> MonitorSide::PolledParts() {
  std::vector<PolledPart*> parts;
  if (tcp_) parts.push_back(tcp_.get());
  if (iec104_) parts.push_back(iec104_.get());
  return parts;
}

// Describes what is being served, so it has to be called after Start: the IEC lines depend on the
// objects made there.
std::string MonitorSide::Banner() const {
  std::vector<std::string> lines;
  if (!options_.configFile.empty()) {
    const ModbusSlaveConfig& slave = options_.slave;
    // The text from DescribeLineMode is a temporary, but it lives until the whole statement ends,
    // so its characters are still there when Format reads them.
    lines.push_back(Format("Register map of %s (%zu rows), MODBUS address %u, line %s", options_.configFile.c_str(),
                           slave.map.size(), slave.address, slave.line ? DescribeLineMode(*slave.line).c_str() : "any"));
  }
  if (ServesTcp()) lines.push_back("MODBUS TCP on 127.0.0.1:" + std::to_string(TcpPort()));
  if (iec101_) lines.push_back("IEC 60870-5-101 on the terminal (no MODBUS there)");
  if (iec104_) lines.push_back("IEC 60870-5-104 on 127.0.0.1:" + std::to_string(iec104_->Port()));
  std::string banner;
  // The newline goes in front of every line but the first, so the result has none at its end and
  // is empty when there is nothing to tell.
  for (const std::string& l : lines) banner += (banner.empty() ? "" : "\n") + l;
  return banner;
}

// Returns the new entries grouped by protocol, MODBUS first, not merged by time. next tracks the
// MODBUS log alone.
std::vector<std::string> MonitorSide::LogSince(size_t& next) const {
  std::vector<std::string> lines = slave_.LogSince(next);
  for (std::string& line : lines) line = "MODBUS: " + line;
  // The IEC stations keep their own places in their logs.
  if (iec101_) {
    // The place reached is kept in this object, not with the caller, so each IEC entry is handed
    // out once: a second reader starting with next at 0 would get the MODBUS entries again, but
    // not these.
    for (const std::string& line : iec101_->LogSince(iec101Logged_)) lines.push_back("IEC-101: " + line);
  }
  if (iec104_) {
    for (const std::string& line : iec104_->Server().LogSince(iec104Logged_)) lines.push_back("IEC-104: " + line);
  }
  return lines;
}

}  // namespace vqd::sim
