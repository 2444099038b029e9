// Everything that decodes a transducer's reply to the configurator: the
// frame checks of either framing, the refusal and clock-echo tests, the
// configuration image reader on any dialog state, and the comparison of a
// returned image with a built one. Nothing may crash, hang or read outside
// the reply.
//
// Input: byte 0 chooses the state (bit 0 RTU, bit 1 extended protocol,
// bit 2 Ethernet, bit 3 the register table already built, bit 4 a password
// sent), byte 1 the model, the rest is the reply as it came off the line.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "mirtal/core/device_image.h"
#include "mirtal/core/register_tables.h"
#include "mirtal/core/service_protocol.h"
#include "mirtal/core/service_reply.h"

namespace {

constexpr unsigned kModels[] = {0, 100, 300, 401, 1001, 3001, 4110, 4111, 4213, 4991, 5991, 6992, 23456};
constexpr size_t kModelCount = sizeof kModels / sizeof kModels[0];

// The register tables, built once.
const mirtal::RegisterModel& Table(size_t index, bool mapped) {
  static mirtal::RegisterModel tables[kModelCount];
  static bool built[kModelCount] = {};
  if (!built[index]) {
    std::string fileName;
    mirtal::BuildRegisterTable(tables[index], kModels[index], mapped, fileName);
    built[index] = true;
  }
  return tables[index];
}

// The dialog's state for a model and the state bits, and the image built
// from it for the transaction: both depend on nothing else, so each is made
// once and used by every input that names the same state.
struct ShownState {
  mirtal::Configuration shown;
  bool passwordSent = false;
  std::vector<uint8_t> built;
};

const ShownState& Shown(size_t modelIndex, uint8_t flags) {
  static std::map<std::pair<size_t, uint8_t>, ShownState> states;
  const uint8_t bits = flags & 0x1E;
  auto it = states.find({modelIndex, bits});
  if (it != states.end()) return it->second;
  ShownState s;
  const unsigned model = kModels[modelIndex];
  s.shown.model = static_cast<int>(model);
  s.shown.mappedModel = mirtal::DeviceIdFromModel(model) != 0;
  s.shown.extendedProtocol = (bits & 2) != 0;
  s.shown.ethernet = (bits & 4) != 0;
  if (bits & 8) s.shown.registers = Table(modelIndex, s.shown.mappedModel);
  s.passwordSent = (bits & 16) != 0;
  std::optional<mirtal::PasswordField> password;
  if (s.passwordSent) password = mirtal::PasswordBytes("12345");
  // A configuration without its whole layout builds no image: it equals none.
  s.built = mirtal::BuildDeviceImage(s.shown, password).value_or(std::vector<uint8_t>{});
  return states.emplace(std::make_pair(modelIndex, bits), std::move(s)).first->second;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t flags = data[0];
  const size_t modelIndex = data[1] % kModelCount;
  const std::vector<uint8_t> received(data + 2, data + size);

  const mirtal::ServiceReply reply = mirtal::EvaluateReply(received, (flags & 1) != 0);
  mirtal::RefusalCode(reply.payload);
  mirtal::IsPasswordRefusal(reply.payload);
  mirtal::ClockEchoMatches({0x10, 0x00, 0x1E, 0x00, 0x03}, reply.payload);

  const ShownState& state = Shown(modelIndex, flags);
  const mirtal::Configuration& shown = state.shown;

  // The image as it would be shown, and sent back.
  const std::vector<uint8_t>& image = reply.fault == mirtal::ReplyFault::kNone ? reply.payload : received;
  if (const std::optional<mirtal::ParsedImage> parsed = mirtal::ParseDeviceImage(image, shown)) {
    mirtal::BuildDeviceImage(parsed->config, std::nullopt);
    const std::string firmware = mirtal::FirmwareLabel(parsed->trailer.version, shown.ethernet).value_or("");
    mirtal::ModelLabel(parsed->deviceCode, shown.mappedModel, shown.ethernet, firmware);
  }

  // The image checked against the one built for the transaction.
  const mirtal::ReturnedImageCheck check = mirtal::CheckReturnedImage(image, state.built, state.passwordSent);
  if (check.equal) mirtal::ParseDeviceImage(check.readForm, shown);
  return 0;
}
