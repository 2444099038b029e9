/*
 * Builds the bytes a simulated transducer holds and sends as its configuration.
 * FactoryConfiguration fills a configuration from the model's register table, StoredImage encodes
 * it without the address byte, and DeviceTrailer adds the version and a CRC over exactly those
 * stored bytes. The image must therefore be final before its trailer is made. The functions keep
 * no state between calls; the device code derived from the model decides which layout limits
 * apply.
 */
#include "tools/sim/transducer_image.h"

#include <string>

#include "common/core/checksum.h"
#include "common/core/ratio_block.h"
#include "mirtal/core/config_store.h"
#include "mirtal/core/device_image.h"
#include "mirtal/core/register_ops.h"
#include "mirtal/core/scale_table.h"

namespace vqd::sim {

namespace {

// The configurator's image layout: a device code up to this one is a legacy
// device's, whose image ends after the coefficients.
constexpr uint16_t kLastLegacyCode = 400;
// The layout carries the TCP port from this device code on.
constexpr uint16_t kTcpPortFromCode = 5000;

uint16_t DeviceCode(unsigned model) {
  return mirtal::DeviceCodeOf(model, mirtal::DeviceIdFromModel(model) != 0);
}

// Appends two words per record, low before high, so record r has its pair at 2r and 2r + 1.
void AddSetpoints(std::vector<uint16_t>& words, std::string_view name) {
  const auto [low, high] = mirtal::DefaultSetpointPair(name);
  words.push_back(low);
  words.push_back(high);
}

}  // namespace

mirtal::Configuration FactoryConfiguration(unsigned model, bool serviceMode, bool ethernet) {
  mirtal::Configuration c;
  c.model = static_cast<int>(model);
  c.mappedModel = mirtal::DeviceIdFromModel(model) != 0;
  c.legacyDevice = DeviceCode(model) <= kLastLegacyCode;
  c.extendedProtocol = serviceMode;
  c.ethernet = ethernet;
  std::string fileName;
  mirtal::BuildRegisterTable(c.registers, model, c.mappedModel, fileName);
  // Registers without a scale carry their own coefficient: 1.
  for (mirtal::RegisterRow& row : c.registers.templates) {
    if (!mirtal::HasScaling(row.name) && !mirtal::IsTimeRow(row.name) && !mirtal::IsPfDpfRow(row.name)) {
      row.coefficient = "1.000";
    }
  }
  if (ethernet) c.protocol2 = vqd::kProtocolModbusRtu;

  c.ratioBlock = vqd::DefaultRatioBlock();
  if (c.mappedModel) {
    // The number of reverse flags is the number of records; setpoints and scale records must stay
    // in step with it.
    c.reverseFlags.assign(mirtal::kMappedRecordCount, 0);
    // One record for each of the first kMappedRecordCount template rows.
    for (int r = 0; r < mirtal::kMappedRecordCount; ++r) {
      AddSetpoints(c.setpoints, c.registers.templates[static_cast<size_t>(r)].name);
    }
  } else {
    for (const mirtal::ListRow& row : c.registers.list) {
      // Time rows get no record, so after one of them a record's index is no longer its row's
      // index in the list.
      if (mirtal::IsTimeRow(row.name())) continue;
      c.reverseFlags.push_back(0);
      AddSetpoints(c.setpoints, row.name());
    }
  }
  // Four words per record: 10 flags give 40 words here beside 20 setpoint words. The flags must be
  // complete before this line.
  c.scaleRecords.assign(4 * c.reverseFlags.size(), 0);
  mirtal::RecomputeScaleRecords(c);

  c.ipAddress = 0xC0A8000A;  // 192.168.0.10
  c.ipMask = 0xFFFFFF00;
  c.ipGateway = 0xC0A80001;
  c.tcpPort = 502;
  return c;
}

// On the Ethernet variant codes 401 to 4999 give true; 400 and 5000 give false.
bool EndsWithoutTcpPort(unsigned model, bool ethernet) {
  const uint16_t code = DeviceCode(model);
  return ethernet && code > kLastLegacyCode && code < kTcpPortFromCode;
}

std::vector<uint8_t> StoredImage(const mirtal::Configuration& config) {
  std::vector<uint8_t> image = mirtal::BuildDeviceImage(config, std::nullopt).value();
  // The address byte travels as the frame's address.
  image.erase(image.begin() + 2);
  return image;
}

std::vector<uint8_t> DefaultFirmwareVersion() { return {2, 3, 0, 1, 5}; }

std::vector<uint8_t> DeviceTrailer(const std::vector<uint8_t>& version, const std::vector<uint8_t>& storedImage,
                                   int length) {
  if (length <= 0) return {};
  // The CRC leaves out the address byte, so a change of address alone does not alter it.
  const uint16_t checksum = Crc16Modbus(storedImage);
  std::vector<uint8_t> tail = {0x00, 0x00, static_cast<uint8_t>(checksum >> 8), static_cast<uint8_t>(checksum & 0xFF)};
  std::vector<uint8_t> out;
  if (length >= 6) {
    // Length 9 leaves 5 version bytes and length 6 leaves 2; places beyond the given version are
    // filled with zero.
    const size_t versionBytes = static_cast<size_t>(length) - tail.size();
    for (size_t i = 0; i < versionBytes; ++i) out.push_back(i < version.size() ? version[i] : 0);
    out.insert(out.end(), tail.begin(), tail.end());
  } else {
    for (int i = 0; i < length; ++i) out.push_back(static_cast<size_t>(i) < version.size() ? version[i] : 0);
  }
  return out;
}

}  // namespace vqd::sim
