/*
 * Turns the vqd-sim command line into a configured simulator and hands it to a server function
 * given by the caller. RunSimCommand looks up the first argument in the table of device kinds and
 * calls that kind's run function, which reads its options through SimCommand::ReadOptions, builds
 * the device and passes it to SimCommand::Serve. The same table supplies the usage text, so a kind
 * added to it can be both run and listed. Refused arguments end with kRefused and a message or the
 * usage text on stderr.
 */
#include "tools/sim/sim_command.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "common/core/format.h"
#include "common/core/port_map.h"
#include "panels/dorvane/core/display_profile.h"
#include "panels/dorvane40/core/qmx40_profile.h"
#include "tools/sim/display_sim.h"
#include "tools/sim/indicator_sim.h"
#include "tools/sim/monitor_side.h"
#include "tools/sim/transducer_sim.h"

namespace vqd::sim {

namespace {

// "2.3.0.1.5" or "2.3.0.1": four or five numbers 0..255.
bool ParseVersion(const std::string& text, std::vector<uint8_t>& version) {
  std::vector<uint8_t> out;
  size_t at = 0;
  while (at <= text.size()) {
    // With no further dot the part runs to the end of the text, and at then moves one past it,
    // which ends the loop. A trailing dot leaves at equal to the size instead, so "1.2.3." yields
    // an empty last part and is refused, as is an empty text.
    const size_t dot = std::min(text.find('.', at), text.size());
    const std::string part = text.substr(at, dot - at);
    // Three digits at most keep the number small; 256 to 999 are caught by the range check below.
    if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos) return false;
    const long long n = ParseLeadingInt(part);
    if (n > 255) return false;
    out.push_back(static_cast<uint8_t>(n));
    at = dot + 1;
  }
  // version is written only once the whole text has passed, so a refused one leaves the default in
  // place.
  if (out.size() != 4 && out.size() != 5) return false;
  version = out;
  return true;
}

// "2.3.0.1.5"
std::string VersionText(const std::vector<uint8_t>& version) {
  std::string text;
  for (uint8_t n : version) text += (text.empty() ? "" : ".") + std::to_string(n);
  return text;
}

// ---- the usage text --------------------------------------------------------------

// The words of a usage line; a bracketed option is one word
// ("[--firmware A.B.C.D[.E]]" too).
std::vector<std::string> UsageWords(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  int depth = 0;
  for (char c : text) {
    if (c == ' ' && depth == 0) {
      if (!word.empty()) words.push_back(word);
      word.clear();
      continue;
    }
    // Blanks split words only at depth 0. In "[--firmware A.B.C.D[.E]]" the depth goes 1, 2, 1, 0,
    // so the blank after --firmware stays inside the word.
    depth += c == '[' ? 1 : c == ']' ? -1 : 0;
    word.push_back(c);
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// lead and text, wrapped at the usage text's width; the lines after the
// first start under the text.
std::string Wrapped(const std::string& lead, std::string_view text) {
  constexpr size_t kWidth = 92;
  std::string out = lead;
  size_t lineStart = 0;
  for (const std::string& word : UsageWords(text)) {
    // True once something follows the lead or the indent, so the first word of a line gets neither
    // a blank nor a line break before it, and a word too long for the width still goes out whole.
    const bool lineHasWords = out.size() > lineStart + lead.size();
    // The 1 is the blank before the word: after 80 characters a word of 11 just fits in 92, while
    // one of 12 starts a new line.
    if (lineHasWords && out.size() - lineStart + 1 + word.size() > kWidth) {
      out += "\n";
      lineStart = out.size();
      out += std::string(lead.size(), ' ');
    } else if (lineHasWords) {
      out += " ";
    }
    out += word;
  }
  return out + "\n";
}

// ---- the kinds -------------------------------------------------------------------

int RunTransducer(SimCommand& command) {
  using Kind = TransducerConfig::Kind;
  TransducerConfig config;
  MonitorSideOptions monitor;
  // Each option that takes a value moves i onto it, and ReadOptions then steps past it. An option
  // named here but lacking its value falls through to the last branch, as an unknown one does.
  const bool read = command.ReadOptions([&](int argc, char** argv, int& i) {
    const std::string_view a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--legacy") {
      config.kind = Kind::Legacy;
    } else if (a == "--ethernet") {
      config.ethernet = true;
    } else if (a == "--word" && hasValue) {
      config.deviceWord = static_cast<uint16_t>(ParseLeadingHex(argv[++i]));
    } else if (a == "--id" && hasValue) {
      config.deviceId = static_cast<uint16_t>(ParseLeadingHex(argv[++i]));
    } else if (a == "--model" && hasValue) {
      // The service side and the monitor side are one transducer.
      if (!ParseMonitorSideOption(argc, argv, i, monitor)) return false;
      // The monitor side's parser has already moved i onto the value, so argv[i] is the model
      // number here.
      config.model = static_cast<unsigned>(ParseLeadingInt(argv[i]));
    } else if (a == "--address" && hasValue) {
      if (!ParseMonitorSideOption(argc, argv, i, monitor)) return false;
      // Copied from the monitor side's parsed result, so both sides start from the same number.
      config.address = monitor.slave.address;
    } else if (a == "--password" && hasValue) {
      config.password = argv[++i];
    } else if (a == "--firmware" && hasValue) {
      return ParseVersion(argv[++i], config.firmware);
    } else if (a == "--trailer" && hasValue) {
      const long long n = ParseLeadingInt(argv[++i]);
      if (n < 0 || n > 9) return false;
      config.trailerLength = static_cast<int>(n);
    } else if (a == "--fault" && hasValue) {
      const std::optional<TransducerConfig::Fault> fault = FaultFromName(argv[++i]);
      if (!fault) return false;
      config.fault = *fault;
    } else {
      return ParseMonitorSideOption(argc, argv, i, monitor);
    }
    return true;
  });
  if (!read) return SimCommand::kRefused;
  // An Ethernet transducer of no model named is one of the Ethernet series,
  // whose image has room for the TCP port.
  if (config.ethernet && !monitor.given.count("--model")) {
    // Decided after all options are read, so --ethernet and --model may come in either order. The
    // register map is changed along with the model to keep the two sides in agreement.
    config.model = kEthernetModel;
    monitor.slave.map = BuiltInRegisterMap(kEthernetModel);
  }
  std::string error;
  // Has to follow the option reading, because the options recorded in monitor.given take
  // precedence over the file's values.
  if (!ApplyConfigFile(monitor, error)) return SimCommand::Refuse(error);
  TransducerSim device(config);
  MonitorSide side(monitor);
  return command.Serve(device, "Simulated transducer", &side);
}

// Serves both display kinds, which differ only in the profile and the title passed in.
int RunDisplay(SimCommand& command, const dorvane::DisplayProfile& profile, const std::string& title) {
  DisplayConfig config;
  const bool read = command.ReadOptions([&](int argc, char** argv, int& i) {
    const std::string_view a = argv[i];
    if (a == "--silent") config.silent = true;
    else if (a == "--short" && i + 1 < argc) config.shortReply = std::atoi(argv[++i]);
    else return false;
    return true;
  });
  if (!read) return SimCommand::kRefused;
  DisplaySim device(config, profile);
  return command.Serve(device, title);
}

int RunIndicator(SimCommand& command) {
  IndicatorConfig config;
  const bool read = command.ReadOptions([&](int argc, char** argv, int& i) {
    const std::string_view a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--silent") config.silent = true;
    else if (a == "--bad-echo") config.badEcho = true;
    else if (a == "--echo-address") config.echoRequestAddress = true;
    else if (a == "--miss" && hasValue) config.ignoreNext = std::atoi(argv[++i]);
    else if (a == "--short" && hasValue) config.shortRecord = std::atoi(argv[++i]);
    else return false;
    return true;
  });
  if (!read) return SimCommand::kRefused;
  IndicatorSim device(config);
  return command.Serve(device, "Simulated indicator unit");
}

std::vector<DeviceKind> MakeKinds() {
  // A default configuration, read for the defaults quoted in the usage text, so that they follow
  // the struct when it changes.
  const TransducerConfig plain;
  const std::string transducerOptions =
      Format("  --model N     the transducer's model (default %u, %u with --ethernet): its register\n"
             "                table, device ID (mapped models 4110..4213 their own) and configuration\n",
             plain.model, kEthernetModel) +
      "  --legacy      an older transducer without service mode (MODBUS ASCII)\n"
      "  --ethernet    the Ethernet variant\n" +
      Format("  --address N   its device address on port 1 (default %u)\n", static_cast<unsigned>(plain.address)) +
      "  --password T  the password it asks for before a write (default none)\n"
      "  --firmware V  the firmware version it reports (default " + VersionText(plain.firmware) + ")\n" +
      "  --trailer N   bytes after its configuration image: 9 (default), 8 with a\n"
      "                4-byte version, 0..7 shorter forms; an Ethernet image without\n"
      "                the TCP port (models below 5000) is followed by its version alone\n" +
      Wrapped("  --fault NAME  ", "a fault of its replies: " + FaultNames()) +
      Format("  --word HEX    device word of the wake-up answer (default %04X)\n",
             static_cast<unsigned>(plain.deviceWord)) +
      "  --id HEX      device ID it answers to instead of the model's\n" + MonitorSideUsage();
  // Both display kinds are given this same text, which lets UsageText print it once under both
  // names.
  const std::string displayOptions =
      "  --silent      never answer a read\n"
      "  --short N     answer a read with its first N bytes only\n";
  const std::string indicatorOptions =
      "  --silent      never answer\n"
      "  --miss N      leave the next N requests unanswered\n"
      "  --bad-echo    echo a write with one byte changed\n"
      "  --echo-address  echo a write with the address it came to (0x40 for an output)\n"
      "  --short N     answer a read with the first N bytes of the record only\n";
  // Kinds that share an options text must stand next to each other, since UsageText merges
  // neighbours only.
  return {
      {"transducer", "a VQD transducer",
       "[--model N] [--legacy] [--ethernet] [--address N] [--password TEXT] [--firmware A.B.C.D[.E]] "
       "[--trailer N] [--fault NAME] [--word HEX] [--id HEX] [MODBUS and IEC options]",
       transducerOptions, RunTransducer},
      {"display", "a VQD display unit", "[--silent] [--short N]", displayOptions,
       [](SimCommand& command) {
         return RunDisplay(command, dorvane::VqdDisplayProfile(), "Simulated VQD display unit");
       }},
      {"qmx40", "a QMX40 display unit", "[--silent] [--short N]", displayOptions,
       [](SimCommand& command) {
         return RunDisplay(command, dorvane40::Qmx40DisplayProfile(), "Simulated QMX40 display unit");
       }},
      {"indicator", "an indicator unit", "[--silent] [--miss N] [--bad-echo] [--echo-address] [--short N]",
       indicatorOptions, RunIndicator},
  };
}

}  // namespace

// ---- the command -----------------------------------------------------------------

SimCommand::SimCommand(int argc, char** argv, Server server) : argc_(argc), argv_(argv), server_(std::move(server)) {}

bool SimCommand::ReadOptions(const OptionTaker& take) {
  // Starts at 2: argv[0] is the program and argv[1] the device kind.
  for (int i = 2; i < argc_; ++i) {
    // --port is handled here for every kind; as the last argument, without a name, it goes to take
    // like any other option.
    if (std::string_view(argv_[i]) == "--port" && i + 1 < argc_) {
      portName_ = argv_[++i];
    } else if (!take(argc_, argv_, i)) {
      std::fputs(UsageText().c_str(), stderr);
      return false;
    }
  }
  // Checked after the loop, so with several --port options the last one counts.
  if (!portName_.empty() && !ValidComName(portName_)) {
    Refuse("--port takes a name COM1..COM255");
    return false;
  }
  return true;
}

int SimCommand::Serve(SimDevice& device, const std::string& title, PtyCompanion* companion) const {
  // The device and companion are locals of the run function, so the server may use them only until
  // it returns.
  return server_(device, portName_, title, companion);
}

int SimCommand::Refuse(const std::string& reason) {
  std::fprintf(stderr, "vqd-sim: %s\n", reason.c_str());
  return kRefused;
}

const std::vector<DeviceKind>& DeviceKinds() {
  // Built on the first call and kept for the life of the program, so references to the table and
  // its entries stay valid.
  static const std::vector<DeviceKind> kinds = MakeKinds();
  return kinds;
}

std::string UsageText() {
  const std::vector<DeviceKind>& kinds = DeviceKinds();
  std::string text;
  for (const DeviceKind& kind : kinds) {
    // Both beginnings are seven characters wide, which lines up the command names of all kinds.
    const std::string lead = (&kind == &kinds.front() ? "usage: " : "       ") + ("vqd-sim " + kind.name + " ");
    text += Wrapped(lead, "[--port COMn] " + kind.synopsis);
  }
  text += "  --port COMn   link COMn in the port folder (" + PortFolder() +
          ") to the simulator;\n"
          "                a name that has an entry there already is refused\n";
  // Each pass takes the run of neighbours k to end - 1 with equal options, prints their names on
  // one line and the shared options once. display and qmx40 form such a run, while transducer and
  // indicator stand alone.
  for (size_t k = 0; k < kinds.size();) {
    size_t end = k + 1;
    while (end < kinds.size() && kinds[end].options == kinds[k].options) ++end;
    for (size_t s = k; s < end; ++s) text += (s == k ? "" : ", ") + kinds[s].name + " (" + kinds[s].what + ")";
    text += ":\n" + kinds[k].options;
    k = end;
  }
  return text;
}

int RunSimCommand(int argc, char** argv, const SimCommand::Server& server) {
  // Help that was asked for goes to stdout with exit code 0; the same text after a wrong or absent
  // kind goes to stderr with kRefused.
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::fputs(UsageText().c_str(), stdout);
    return 0;
  }
  for (const DeviceKind& kind : DeviceKinds()) {
    // The argc test comes first, so argv[1] is not compared when no kind was given.
    if (argc >= 2 && kind.name == argv[1]) {
      SimCommand command(argc, argv, server);
      return kind.run(command);
    }
  }
  std::fputs(UsageText().c_str(), stderr);
  return SimCommand::kRefused;
}

}  // namespace vqd::sim
