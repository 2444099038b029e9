/*
 * Answers command ASDUs with confirmations and data ASDUs built from the MODBUS slave's registers.
 * Answer() checks the length, then picks a case by type; confirmations are edited copies of the
 * command, while DataAsdus() packs the registers that MeasuredRegisters() selects. Readings and
 * device time belong to the shared slave, so a clock command here also changes the time tags sent
 * later. Delay acquisition takes two steps: Answer() records the command and returns nothing, and
 * DelayConfirmation() builds the reply when the link layer is ready to send it.
 */
#include "tools/sim/iec_station.h"

#include <algorithm>

#include "common/core/clock.h"
#include "common/core/format.h"
#include "quenor/core/monitor_config.h"

namespace vqd::sim {

using namespace quenor;

// Sizes are clamped here and in every method that parses or strips these fields, so that the
// offsets agree. With sizes 1, 1, 2, type 9, one object, cause 20, address 1 and IOA 0x0102 the
// bytes are 09 01 14 01 02 01.
std::vector<uint8_t> IecStation::Header(uint8_t type, uint8_t vsq, uint8_t cause, uint32_t ioa) const {
  const IecAsduSizes s = config_.sizes.Clamped();
  std::vector<uint8_t> a = {type, vsq, cause};
  if (s.causeSize == 2) a.push_back(0);
  AppendLowFirst(a, config_.commonAddress, s.commonAddressSize);
  AppendLowFirst(a, ioa, s.ioaSize);
  return a;
}

// Copying the whole command returns its addresses and qualifier unchanged. The cause byte is
// replaced entirely, flag bits included, so a caller that wants the negative bit must pass it. The
// command must hold at least three bytes, which the length check in Answer() ensures.
std::vector<uint8_t> IecStation::Confirmation(const std::vector<uint8_t>& command, uint8_t cause) const {
  std::vector<uint8_t> a = command;
  a[2] = cause;
  return a;
}

// Returns indexes into the map, not addresses. A register without a group code belongs to every
// group: group 3 selects the codes kGroupNone and kGroupNone + 3. Both 0 and -1 switch the filter
// off.
std::vector<size_t> IecStation::MeasuredRegisters(int group) const {
  const auto& map = readings_.Config().map;
  std::vector<size_t> out;
  for (size_t i = 0; i < map.size(); ++i) {
    if (map[i].size == 0 || IsTimeRowName(map[i].name)) continue;
    const uint8_t code = i < config_.groupCodes.size() ? config_.groupCodes[i] : kGroupNone;
    if (group > 0 && code != kGroupNone && code != kGroupNone + group) continue;
    out.push_back(i);
  }
  return out;
}

std::vector<std::vector<uint8_t>> IecStation::DataAsdus(const std::vector<size_t>& regs, uint8_t cause) {
  const auto& map = readings_.Config().map;
  const IecAsduSizes s = config_.sizes.Clamped();
  const uint8_t type = config_.dataType;
  const size_t per = static_cast<size_t>(std::clamp(config_.objectsPerAsdu, 1, 20));
  std::vector<std::vector<uint8_t>> out;
  size_t i = 0;
  while (i < regs.size()) {
    // A chunk: up to per registers; the sequence type takes consecutive
    // addresses only.
    size_t n = 1;
    // For the sequence type a gap in the addresses ends the chunk: 10, 11, 12, 20 become one ASDU
    // of three objects and one of a single object. Other types carry an address per object and may
    // skip gaps.
    while (i + n < regs.size() && n < per &&
           (type != kTypePrivateSequence || map[regs[i + n]].address == map[regs[i]].address + n)) {
      ++n;
    }
    const bool sequence = type == kTypePrivateSequence;
    // The top bit of the second byte marks a sequence and the rest is the object count, so three
    // consecutive objects give 0x83. The limit of 20 keeps the count clear of that bit.
    std::vector<uint8_t> a = Header(type, static_cast<uint8_t>(sequence ? 0x80 | n : n), cause, map[regs[i]].address);
    a.resize(a.size() - s.ioaSize);  // the objects carry it
    if (sequence) AppendLowFirst(a, map[regs[i]].address, s.ioaSize);
    // Read once per ASDU, so that all its objects carry the same time.
    const UtcTime now = readings_.DeviceTime();
    for (size_t k = 0; k < n; ++k) {
      const ModbusRegister& reg = map[regs[i + k]];
      const uint16_t v = static_cast<uint16_t>(readings_.ValueOf(reg));
      if (!sequence) AppendLowFirst(a, reg.address, s.ioaSize);
      a.push_back(static_cast<uint8_t>(v & 0xFF));
      a.push_back(static_cast<uint8_t>(v >> 8));
      if (type != kTypeMeasuredNoQuality) a.push_back(0);  // quality
      if (type == kTypeMeasuredNormalizedCp56) {
        const auto t = Cp56Time(now);
        a.insert(a.end(), t.begin(), t.end());
      }
    }
    // A sequence has a single time after its last object: milliseconds, low byte first, then
    // minute and hour.
    if (sequence) {
      const uint16_t ms = Cp16Time(now);
      a.insert(a.end(), {static_cast<uint8_t>(ms & 0xFF), static_cast<uint8_t>(ms >> 8),
                         static_cast<uint8_t>(now.minute), static_cast<uint8_t>(now.hour)});
    }
    out.push_back(std::move(a));
    i += n;
  }
  return out;
}

std::vector<std::vector<uint8_t>> IecStation::CyclicData() { return DataAsdus(MeasuredRegisters(-1), 1); }

std::vector<uint8_t> IecStation::DelayConfirmation(int64_t nowMs) {
  // The received value plus the time the command has waited here, wrapped at one minute: 59990
  // received at 1000 ms and confirmed at 1030 ms gives 60020 % 60000 = 20. Call this only while
  // DelayPending() is true, since otherwise the -1 marker would enter the sum.
  uint16_t value = static_cast<uint16_t>((delaySent_ + (nowMs - delayReceivedMs_)) % 60000);
  if (value == 0) value = 1;
  delayReceivedMs_ = -1;
  std::vector<uint8_t> a = Header(kTypeDelayAcquisition, 1,
                                  static_cast<uint8_t>(kCauseActivationCon | (config_.negative ? kCauseNegativeBit : 0)), 0);
  a.push_back(static_cast<uint8_t>(value & 0xFF));
  a.push_back(static_cast<uint8_t>(value >> 8));
  return a;
}

std::vector<std::vector<uint8_t>> IecStation::Answer(const std::vector<uint8_t>& asdu, int64_t nowMs) {
  const IecAsduSizes s = config_.sizes.Clamped();
  const size_t ioaAt = 2u + s.causeSize + s.commonAddressSize;
  // An ASDU too short for its address fields gets no answer; the reads up to dataAt rely on this
  // check.
  if (asdu.size() < ioaAt + s.ioaSize) return {};
  const uint8_t type = asdu[0];
  const uint8_t cause = asdu[2] & kCauseMask;
  const uint32_t ioa = ReadIoa(asdu.data() + ioaAt, s.ioaSize);
  const size_t dataAt = ioaAt + s.ioaSize;
  const uint8_t neg = config_.negative ? kCauseNegativeBit : 0;
  const bool command = type == kTypeInterrogation || type == kTypeRead || type == kTypeClockSync ||
                       type == kTypeDelayAcquisition;
  // Refusal comes before any command takes effect. Types outside this list still reach the default
  // case and are answered as unknown.
  if (command && config_.refuseCause) {
    Note(Format("type %u refused with cause %u", type, config_.refuseCause));
    return {Confirmation(asdu, static_cast<uint8_t>(config_.refuseCause | kCauseNegativeBit))};
  }
  switch (type) {
    case kTypeInterrogation: {
      const uint8_t qoi = asdu.size() > dataAt ? asdu[dataAt] : 20;
      if (cause == kCauseDeactivation) {
        Note("interrogation deactivated");
        return {Confirmation(asdu, static_cast<uint8_t>(kCauseDeactivationCon | neg))};
      }
      // Qualifiers 21 to 36 select groups 1 to 16, so 23 is group 3; any other value reads the
      // whole station.
      const int group = qoi > 20 && qoi <= 36 ? qoi - 20 : 0;
      Note(group ? Format("group %d interrogation", group) : std::string("station interrogation"));
      std::vector<std::vector<uint8_t>> out = {Confirmation(asdu, static_cast<uint8_t>(kCauseActivationCon | neg))};
      // A negative confirmation ends the exchange: neither data nor termination follows.
      if (neg) return out;
      // The qualifier doubles as the cause of the data, which tells the reader which interrogation
      // it answers.
      for (auto& a : DataAsdus(MeasuredRegisters(group), qoi)) out.push_back(std::move(a));
      out.push_back(Confirmation(asdu, kCauseActivationTerm));
      return out;
    }
    case kTypeRead: {
      const auto& map = readings_.Config().map;
      const std::vector<size_t> measured = MeasuredRegisters(-1);
      auto it = std::find_if(measured.begin(), measured.end(), [&](size_t i) { return map[i].address == ioa; });
      if (it == measured.end()) {
        Note(Format("read of unknown IOA 0x%X", ioa));
        return {Confirmation(asdu, static_cast<uint8_t>(kCauseUnknownIoa | kCauseNegativeBit))};
      }
      std::vector<size_t> block = {*it};
      // The block grows from the requested register until an address gap or objectsPerAsdu: a read
      // of 5 among 5, 6, 7, 9 returns 5, 6 and 7.
      for (auto next = it + 1; next != measured.end() && map[*next].address == map[block.back()].address + 1 &&
                               block.size() < static_cast<size_t>(config_.objectsPerAsdu);
           ++next) {
        block.push_back(*next);
      }
      Note(Format("read of %zu objects from IOA 0x%X", block.size(), ioa));
      return DataAsdus(block, kCauseRequest);
    }
    case kTypeClockSync: {
      if (asdu.size() >= dataAt + 7 && !neg) {
        const uint8_t* t = asdu.data() + dataAt;
        UtcTime w;
        // The first two bytes count milliseconds within the minute, low byte first: 30500 is 30 s
        // and 500 ms. The masks below strip the flag bits that share bytes with the time fields.
        const int ms = t[0] | t[1] << 8;
        w.second = ms / 1000 % 60;
        w.millisecond = ms % 1000;
        w.minute = t[2] & 0x3F;
        w.hour = t[3] & 0x1F;
        w.day = std::clamp(t[4] & 0x1F, 1, 31);
        w.month = std::clamp(t[5] & 0x0F, 1, 12);
        w.year = 2000 + (t[6] & 0x7F);
        readings_.SetDeviceTime(w);
        Note(Format("clock set to %02d:%02d:%02d.%03d", w.hour, w.minute, w.second, w.millisecond));
      }
      return {Confirmation(asdu, static_cast<uint8_t>(kCauseActivationCon | neg))};
    }
    case kTypeDelayAcquisition: {
      const uint16_t value = asdu.size() >= dataAt + 2 ? static_cast<uint16_t>(asdu[dataAt] | asdu[dataAt + 1] << 8) : 0;
      if (cause == kCauseSpontaneous) {
        Note(Format("transmission delay %u ms", value));
      } else {
        delaySent_ = value;
        delayReceivedMs_ = nowMs;
        Note("delay acquisition");
      }
      // Nothing is returned yet, because the confirmation must include the time until it is really
      // sent.
      return {};
    }
    default:
      Note(Format("unknown type %u", type));
      return {Confirmation(asdu, static_cast<uint8_t>(kCauseUnknownType | kCauseNegativeBit))};
  }
}

}  // namespace vqd::sim
