#include "mirtal/core/device_image.h"

#include <algorithm>
#include <limits>

#include "common/core/format.h"
#include "common/core/ratio_block.h"
#include "common/core/scale_record.h"
#include "common/core/text.h"
#include "mirtal/core/line_combos.h"
#include "mirtal/core/register_ops.h"
#include "mirtal/core/scale_table.h"

namespace mirtal {

using vqd::Contains;

namespace {

constexpr std::string_view kTmdName = "Время (tmd)";
constexpr size_t kMappedHiddenRows = 20;      // rows a mapped model's list does not show
constexpr size_t kMappedRecords = kMappedRecordCount;  // scale records and setpoint pairs of a mapped model
constexpr size_t kMappedGroupRows = 30;       // group codes a mapped model takes from its row map
constexpr size_t kTuningGroupCodes = kTuningRowCount;
constexpr int kMappedFrequencyRow = 26;
constexpr int kMappedFirstTimeRow = 30;
constexpr int kMappedLastTimeRow = 33;
constexpr size_t kMappedYearTemplateRow = 32;
constexpr size_t kCoefficientEntryBytes = 4;  // 3 bytes of code, 1 of size
constexpr size_t kScaleRecordBytes = vqd::kScaleRecordSize;
constexpr uint16_t kTcpPortFromCode = 5000;
constexpr char kNetworkMarker[] = "IPconf:";  // sent with its terminating zero
constexpr size_t kNetworkMarkerSize = 8;
// The marker, three addresses and two words; a network part is looked for
// only where that much is left.
constexpr size_t kNetworkBlockMinimum = 28;
// A TCP port is read only where the trailer still fits after it.
constexpr size_t kTcpPortMinimumLeft = 8;
constexpr uint32_t kNoIpAddress = 0xFFFFFFFF;

// Template rows 0..29 of a mapped model that take their group code from a
// list row (the others, hidden in the list, get kMappedHiddenGroup).
constexpr int kMappedGroupSource[kMappedGroupRows] = {0,  1,  2,  3,  -1, -1, -1, -1, 4,  5,  6,  -1, -1, -1, -1,
                                                      -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 7,  8,  -1, 9};
constexpr uint8_t kMappedHiddenGroup = kNoGroup + 1;

// ---- bytes and texts ---------------------------------------------------------

void PutBigEndian(std::vector<uint8_t>& out, uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

struct ImageEnded {};

// Reads the read form; every read is checked against the image's end.
class Reader {
 public:
  explicit Reader(const std::vector<uint8_t>& bytes) : b_(bytes) {}

  size_t Pos() const { return p_; }
  void Seek(size_t p) { p_ = p; }
  size_t Left() const { return p_ < b_.size() ? b_.size() - p_ : 0; }
  void Skip(size_t n) {
    if (n > Left()) throw ImageEnded{};
    p_ += n;
  }
  uint8_t Byte() {
    if (Left() < 1) throw ImageEnded{};
    return b_[p_++];
  }
  uint32_t BigEndian(int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | Byte();
    return v;
  }

 private:
  const std::vector<uint8_t>& b_;
  size_t p_ = 0;
};

uint32_t HexNumber(std::string_view text) {
  return static_cast<uint32_t>(std::min<uint64_t>(vqd::ParseLeadingHex(text), std::numeric_limits<uint32_t>::max()));
}

uint8_t LowByte(std::string_view decimalText) { return static_cast<uint8_t>(vqd::ParseLeadingInt(decimalText) & 0xFF); }

// The rows of the image: every template row but "Время (tmd)".
bool InImage(const RegisterRow& row) { return !Contains(row.name, kTmdName); }
bool IsTmdRow(const ListRow& row) { return Contains(row.name(), kTmdName); }

int AddressBytes(bool legacyDevice) { return legacyDevice ? 2 : 3; }

std::string AddressText(uint32_t address, bool legacyDevice) {
  return vqd::Format(legacyDevice ? "0x%.4X" : "0x%.6X", address);
}

std::string SizeText(uint8_t size) { return vqd::Format("%d", size); }

// The per-unit value of a coefficient is its text / kCoefficientUnit (a
// tenth more for the frequency); the image carries it in 24 bits, with
// kCoefficientCodeOne standing for 1.0.
constexpr double kCoefficientUnit = 5000;
constexpr double kCoefficientCodeOne = 65536;

// The code of a template coefficient. Registers without a scale send the
// text's own number, time and power-factor rows 1.0.
uint32_t CoefficientCode(const RegisterRow& row) {
  const double text = vqd::ParseLeadingDouble(row.coefficient);
  const double frequency = IsFrequencyRow(row.name) ? 10 : 1;
  double v = text / kCoefficientUnit / frequency;
  if (!HasScaling(row.name)) v = text / frequency;
  if (IsTimeRow(row.name) || IsPfDpfRow(row.name)) v = 1.0;
  return static_cast<uint32_t>(vqd::RoundToInt64(v * kCoefficientCodeOne) & 0xFFFFFF);
}

// The list text of a received coefficient code: a whole number for scaled
// registers, three decimals for the others, none for time and power-factor
// rows.
std::string CoefficientText(const std::string& name, uint32_t code) {
  const double frequency = IsFrequencyRow(name) ? 10 : 1;
  if (IsTimeRow(name) || IsPfDpfRow(name)) return {};
  if (!HasScaling(name)) return vqd::FormatFixed(code / kCoefficientCodeOne * frequency, 3);
  return vqd::FormatFixed(code * kCoefficientUnit / kCoefficientCodeOne * frequency, 0);
}

// A mapped model's template rows are known by their index: the frequency
// row and the four time rows.
std::string MappedCoefficientText(int templateRow, uint32_t code) {
  if (templateRow >= kMappedFirstTimeRow && templateRow <= kMappedLastTimeRow) return {};
  const double frequency = templateRow == kMappedFrequencyRow ? 10 : 1;
  return vqd::FormatFixed(code * kCoefficientUnit / kCoefficientCodeOne * frequency, 0);
}

std::string GroupText(uint8_t code) { return code == kNoGroup ? std::string() : vqd::Format("%d", code - kNoGroup); }

// Port protocols go out with MODBUS RTU as the MODBUS ASCII code (the
// Ethernet port keeps the RTU code).
uint8_t SentProtocol(vqd::ProtocolCode code, bool keepRtu) {
  return code == vqd::kProtocolModbusRtu && !keepRtu ? vqd::kProtocolModbusAscii : code;
}

// A received protocol byte replaces the protocol that the line mode gave
// only when it names one that the line mode cannot: IEC or "ExtDev".
void TakeProtocolByte(uint8_t received, vqd::ProtocolCode& protocol) {
  if (received == vqd::kProtocolIec || received == vqd::kProtocolExtDev) protocol = received;
}

// Template rows whose entries the reader passes over: those beyond the
// listed ones, the tuning rows. A mapped model's reader has taken the rows
// its list hides already.
size_t RowsNotListed(const RegisterModel& regs, bool mapped) {
  const size_t listed = regs.list.size() + (mapped ? kMappedHiddenRows : 0);
  return regs.templates.size() > listed ? regs.templates.size() - listed : 0;
}

// The entries a mapped model's reader takes into the templates: the list's
// rows and the rows it hides.
size_t MappedEntries(const RegisterModel& regs) { return regs.list.size() + kMappedHiddenRows; }

void SetTemplateText(RegisterModel& regs, size_t row, std::string RegisterRow::*field, const std::string& text) {
  if (row < regs.templates.size()) regs.templates[row].*field = text;
}

// Into template row j and the list row that shows it (a mapped model's
// list shows its template rows by name, not by index).
void SetMappedText(RegisterModel& regs, size_t j, std::string RegisterRow::*field, int column,
                   const std::string& text) {
  SetTemplateText(regs, j, field, text);
  SetRowFieldText(regs, static_cast<int>(j), column, text);
}

// ---- the sections of the image -------------------------------------------------
//
// One encoder and one decoder per section of the layout (device_image.h),
// in the image's order. An encoder appends its section of the write form;
// a decoder reads it from the read form into the configuration shown (list
// texts, templates, settings) and throws ImageEnded at the first byte the
// image lacks. The device's trailer has a decoder only: the configurator
// never sends one.

// Header: device code, port-1 address (low byte), line mode, cell size,
// wiring; with the extended protocol port 2's address, line mode and
// protocol.
void EncodeHeader(std::vector<uint8_t>& out, const Configuration& c, uint16_t code) {
  PutBigEndian(out, code, 2);
  out.push_back(static_cast<uint8_t>(c.address1 & 0xFF));
  out.push_back(c.lineMode1);
  out.push_back(c.cellSize);
  out.push_back(c.wiring);
  if (c.extendedProtocol) {
    PutBigEndian(out, c.address2 & 0xFFFF, 2);
    out.push_back(c.lineMode2);
    out.push_back(SentProtocol(c.protocol2, c.ethernet));
  }
}

// The read form has the frame's address byte in front of the device code.
// The address keeps its low byte until the port-1 block brings the high
// one; a legacy device has none. The transfer mode follows the data bits of
// the last line mode read.
void DecodeHeader(Reader& in, ParsedImage& out) {
  Configuration& c = out.config;
  c.address1 = in.Byte();
  out.deviceCode = static_cast<uint16_t>(in.BigEndian(2));
  c.legacyDevice = IsLegacyDeviceCode(out.deviceCode);
  c.lineMode1 = in.Byte();
  c.protocol1 = DecodeLineModeProtocol(c.lineMode1).protocol;
  c.transferMode = DecodeLineModeProtocol(c.lineMode1).transferMode;
  c.cellSize = in.Byte();
  c.wiring = in.Byte();
  if (c.extendedProtocol) {
    c.address2 = static_cast<uint16_t>(in.BigEndian(2));
    c.lineMode2 = in.Byte();
    c.protocol2 = DecodeLineModeProtocol(c.lineMode2).protocol;
    c.transferMode = DecodeLineModeProtocol(c.lineMode2).transferMode;
    TakeProtocolByte(in.Byte(), c.protocol2);
  }
}

// Register addresses: one per template row in the image.
void EncodeAddresses(std::vector<uint8_t>& out, const Configuration& c) {
  for (const RegisterRow& row : c.registers.templates) {
    if (InImage(row)) PutBigEndian(out, HexNumber(row.address), AddressBytes(c.legacyDevice));
  }
}

// Into the list's address column; a mapped model reads the section again
// for its templates and the list rows that show them. The addresses of the
// rows not listed are passed over.
void DecodeAddresses(Reader& in, Configuration& c) {
  RegisterModel& regs = c.registers;
  const int bytes = AddressBytes(c.legacyDevice);
  const size_t start = in.Pos();
  for (ListRow& row : regs.list) {
    if (IsTmdRow(row)) continue;
    row.columns[kColAddress] = AddressText(in.BigEndian(bytes), c.legacyDevice);
  }
  if (c.mappedModel) {
    in.Seek(start);
    for (size_t j = 0, n = MappedEntries(regs); j < n; ++j) {
      SetMappedText(regs, j, &RegisterRow::address, kColAddress, AddressText(in.BigEndian(bytes), c.legacyDevice));
    }
  }
  in.Skip(static_cast<size_t>(bytes) * RowsNotListed(regs, c.mappedModel));
}

// Coefficient code and register size: one pair per template row in the
// image.
void EncodeCoefficients(std::vector<uint8_t>& out, const Configuration& c) {
  for (const RegisterRow& row : c.registers.templates) {
    if (!InImage(row)) continue;
    PutBigEndian(out, CoefficientCode(row), 3);
    out.push_back(LowByte(row.size));
  }
}

// Into the list's coefficient and size columns, a mapped model's templates
// as with the addresses. A legacy image may end after the listed rows:
// nothing after them is read.
void DecodeCoefficients(Reader& in, Configuration& c) {
  RegisterModel& regs = c.registers;
  const size_t start = in.Pos();
  for (ListRow& row : regs.list) {
    if (IsTmdRow(row)) continue;
    const uint32_t code = in.BigEndian(3);
    const uint8_t size = in.Byte();
    row.columns[kColCoefficient] = CoefficientText(row.name(), code);
    row.columns[kColSize] = SizeText(size);
  }
  if (c.mappedModel) {
    in.Seek(start);
    for (size_t j = 0, n = MappedEntries(regs); j < n; ++j) {
      const uint32_t code = in.BigEndian(3);
      const uint8_t size = in.Byte();
      SetMappedText(regs, j, &RegisterRow::coefficient, kColCoefficient,
                    MappedCoefficientText(static_cast<int>(j), code));
      SetMappedText(regs, j, &RegisterRow::size, kColSize, SizeText(size));
    }
  }
  if (!c.legacyDevice) in.Skip(kCoefficientEntryBytes * RowsNotListed(regs, c.mappedModel));
}

// Port-1 block: the settings of IEC 60870-5-101 and the address's high
// byte.
void EncodePort1Block(std::vector<uint8_t>& out, const Configuration& c) {
  out.push_back(SentProtocol(c.protocol1, false));
  out.push_back(c.asduAddressSize);
  out.push_back(c.ioaSize);
  out.push_back(c.asduType);
  out.push_back(c.cotSize);
  out.push_back(static_cast<uint8_t>(c.address1 >> 8 & 0xFF));
  out.push_back(c.iecOptions);
  out.push_back(c.returnAsdu ? 1 : 0);
}

void DecodePort1Block(Reader& in, Configuration& c) {
  TakeProtocolByte(in.Byte(), c.protocol1);
  c.asduAddressSize = in.Byte();
  c.ioaSize = in.Byte();
  c.asduType = in.Byte();
  c.cotSize = in.Byte();
  c.address1 += 256u * in.Byte();  // the header gave the low byte
  c.iecOptions = in.Byte();
  c.returnAsdu = in.Byte() != 0;
}

// The scale records and setpoint pairs of the scaling section: one of each
// per list row that is no time row, a mapped model's fixed number.
size_t ScalingRecordCount(const Configuration& c) {
  if (c.mappedModel) return kMappedRecords;
  return static_cast<size_t>(std::count_if(c.registers.list.begin(), c.registers.list.end(),
                                           [](const ListRow& row) { return !IsTimeRow(row.name()); }));
}

// Scaling (extended protocol only): nominal preset index, scale records,
// ratio block, setpoints.
void EncodeScaling(std::vector<uint8_t>& out, const Configuration& c) {
  if (!c.extendedProtocol) return;
  out.push_back(c.nominalPresetIndex);
  out.insert(out.end(), c.scaleRecords.begin(), c.scaleRecords.end());
  out.insert(out.end(), c.ratioBlock.begin(), c.ratioBlock.end());
  for (uint16_t w : c.setpoints) PutBigEndian(out, w, 2);
}

// The records themselves are derived again from the preset and the ratios;
// only their reverse bits are kept. A mapped model's records take no
// reverse bit.
void DecodeScaling(Reader& in, Configuration& c) {
  if (!c.extendedProtocol) return;
  c.nominalPresetIndex = in.Byte();
  const size_t records = ScalingRecordCount(c);
  c.reverseFlags.clear();
  if (c.mappedModel) {
    c.reverseFlags.assign(records, 0);
    in.Skip(kScaleRecordBytes * records);
  } else {
    for (size_t k = 0; k < records; ++k) {
      in.Skip(kScaleRecordBytes - 1);
      c.reverseFlags.push_back((in.Byte() & vqd::ScaleRecord::kReverseBit) != 0 ? 1 : 0);
    }
  }
  c.scaleRecords.resize(kScaleRecordBytes * records);
  c.ratioBlock.clear();
  for (size_t i = 0; i < vqd::kRatioBlockSize; ++i) c.ratioBlock.push_back(in.Byte());
  c.setpoints.clear();
  for (size_t i = 0; i < 2 * records; ++i) c.setpoints.push_back(static_cast<uint16_t>(in.BigEndian(2)));
}

// Group codes, one per template row in the image: the list row of the same
// index gives it (the tuning rows have none: no group). A mapped model's
// first template rows take theirs through its row map, the rows its list
// hides kMappedHiddenGroup.
void EncodeGroupCodes(std::vector<uint8_t>& out, const Configuration& c) {
  const std::vector<ListRow>& list = c.registers.list;
  auto listGroup = [&](size_t i) { return i < list.size() ? GroupCodeOfText(list[i].columns[kColGroup]) : kNoGroup; };
  std::vector<uint8_t> groups;
  for (size_t i = 0; i < c.registers.templates.size(); ++i) {
    if (i < list.size() && IsTmdRow(list[i])) continue;
    groups.push_back(listGroup(i));
  }
  if (c.mappedModel) {
    for (size_t j = 0; j < kMappedGroupRows && j < groups.size(); ++j) {
      const int source = kMappedGroupSource[j];
      groups[j] = source < 0 ? kMappedHiddenGroup : listGroup(static_cast<size_t>(source));
    }
  }
  out.insert(out.end(), groups.begin(), groups.end());
}

// Into the list's group column; the tuning rows' codes are passed over. A
// mapped model reads the section again through its row map: only its first
// template rows show a group.
void DecodeGroupCodes(Reader& in, Configuration& c) {
  RegisterModel& regs = c.registers;
  std::vector<ListRow>& list = regs.list;
  const size_t shown = list.size();
  const size_t start = in.Pos();
  for (size_t i = 0; i < shown + kTuningGroupCodes; ++i) {
    if (i < shown && IsTmdRow(list[i])) {
      list[i].columns[kColGroup].clear();
      continue;
    }
    const uint8_t code = in.Byte();
    if (i < shown) list[i].columns[kColGroup] = GroupText(code);
  }
  if (c.mappedModel) {
    in.Seek(start);
    for (size_t j = 0, n = MappedEntries(regs) + kTuningGroupCodes; j < n; ++j) {
      const uint8_t code = in.Byte();
      SetRowFieldText(regs, static_cast<int>(j), kColGroup, j < kMappedGroupRows ? GroupText(code) : std::string());
    }
  }
}

// Network part (Ethernet variant): marker, IP address, mask, gateway,
// cyclic transfer, cyclic period (clamped) and, for device codes from
// kTcpPortFromCode on, the TCP port.
void EncodeNetwork(std::vector<uint8_t>& out, const Configuration& c, uint16_t code) {
  if (!c.ethernet) return;
  out.insert(out.end(), kNetworkMarker, kNetworkMarker + kNetworkMarkerSize);
  PutBigEndian(out, c.ipAddress, 4);
  PutBigEndian(out, c.ipMask, 4);
  PutBigEndian(out, c.ipGateway, 4);
  PutBigEndian(out, c.cyclic ? 1 : 0, 2);
  PutBigEndian(out, std::clamp(c.cyclicPeriod, kCyclicPeriodMin, kCyclicPeriodMax), 2);
  if (code >= kTcpPortFromCode) PutBigEndian(out, c.tcpPort, 2);
}

// Taken only where the marker is; without it nothing is consumed (the
// bytes belong to the trailer) and the addresses and the TCP port show
// their "none" values. The TCP port is read only where the trailer still
// fits after it: otherwise the one shown stays.
void DecodeNetwork(Reader& in, ParsedImage& out) {
  Configuration& c = out.config;
  bool marker = false;
  if (in.Left() >= kNetworkBlockMinimum) {
    const size_t at = in.Pos();
    std::string text;
    for (size_t i = 0; i < kNetworkMarkerSize; ++i) {
      const uint8_t ch = in.Byte();
      if (ch == 0) break;
      text.push_back(static_cast<char>(ch));
    }
    in.Seek(at);
    marker = Contains(text, "IPconf");
  }
  if (!marker) {
    c.ipAddress = c.ipMask = c.ipGateway = kNoIpAddress;
    c.tcpPort = kDefaultTcpPort;
    return;
  }
  in.Skip(kNetworkMarkerSize);
  c.ipAddress = in.BigEndian(4);
  c.ipMask = in.BigEndian(4);
  c.ipGateway = in.BigEndian(4);
  const uint8_t cyclicHigh = in.Byte();
  const uint8_t cyclicLow = in.Byte();
  c.cyclic = ((cyclicHigh + cyclicLow) & 1) != 0;
  c.cyclicPeriod = in.BigEndian(2);
  if (in.Left() >= kTcpPortMinimumLeft) c.tcpPort = in.BigEndian(2);
  out.networkBlock = true;
}

// The device's trailer: firmware version (5 bytes, 4 on older devices),
// two unused bytes, checksum. Its form is told by the bytes left alone.
void DecodeTrailer(Reader& in, ImageTrailer& trailer) {
  constexpr size_t kUnusedAndChecksum = 4;
  const size_t left = in.Left();
  const size_t checksumPart = left >= 6 ? kUnusedAndChecksum : 0;
  size_t versionBytes = 0;
  if (left >= checksumPart + 5) versionBytes = 5;
  else if (left >= checksumPart + 4) versionBytes = 4;
  for (size_t i = 0; i < versionBytes; ++i) trailer.version.push_back(in.Byte());
  if (in.Left() >= kUnusedAndChecksum) {
    in.Skip(2);
    trailer.checksum = static_cast<uint16_t>(in.BigEndian(2));
  }
}

// ---- the whole image -------------------------------------------------------------

// An empty list is built from the device code first, so that the sections
// have rows to go to.
void BuildTableWhenEmpty(ParsedImage& out) {
  Configuration& c = out.config;
  if (!c.registers.list.empty()) return;
  std::string fileName;
  if (BuildRegisterTable(c.registers, out.deviceCode, c.mappedModel, fileName)) out.tableFileName = fileName;
}

// The templates take the list's texts (a mapped model's were set section by
// section). With the extended protocol, a year row of two bytes comes one
// address back: the extra "Время (tmd)" row, put in again later, takes its
// place.
void TemplatesFollowList(Configuration& c) {
  RegisterModel& regs = c.registers;
  for (size_t i = 0; i < regs.list.size(); ++i) {
    ListRow& row = regs.list[i];
    if (c.extendedProtocol && Contains(row.name(), "ty") && vqd::ParseLeadingInt(row.columns[kColSize]) == 2) {
      row.columns[kColAddress] = AddressText(HexNumber(row.columns[kColAddress]) - 1, false);
      if (c.mappedModel) SetTemplateText(regs, kMappedYearTemplateRow, &RegisterRow::address, row.columns[kColAddress]);
    }
    if (!c.mappedModel && i < regs.templates.size()) {
      regs.templates[i] = {row.columns[kColName], row.columns[kColAddress], row.columns[kColSize],
                           row.columns[kColCoefficient]};
    }
  }
}

void DecodeImage(Reader& in, ParsedImage& out) {
  Configuration& c = out.config;
  RemoveTmdRow(c.registers, c.extendedProtocol, c.mappedModel);
  DecodeHeader(in, out);
  BuildTableWhenEmpty(out);
  DecodeAddresses(in, c);
  DecodeCoefficients(in, c);
  TemplatesFollowList(c);
  if (c.legacyDevice) {
    RestoreTemplateRows(c.registers);
    return;
  }
  DecodePort1Block(in, c);
  DecodeScaling(in, c);
  DecodeGroupCodes(in, c);
  DecodeNetwork(in, out);
  DecodeTrailer(in, out.trailer);
}

}  // namespace

uint16_t DeviceCodeOf(unsigned model, bool mappedModel) {
  return mappedModel ? DeviceIdFromModel(model) : static_cast<uint16_t>(model & 0xFFFF);
}

bool HasWholeImageLayout(const Configuration& c) {
  if (c.legacyDevice || !c.extendedProtocol) return true;
  const size_t records = ScalingRecordCount(c);
  return c.scaleRecords.size() == kScaleRecordBytes * records && c.setpoints.size() == 2 * records &&
         c.ratioBlock.size() == vqd::kRatioBlockSize;
}

std::optional<std::vector<uint8_t>> BuildDeviceImage(const Configuration& c,
                                                     const std::optional<PasswordField>& password) {
  if (!HasWholeImageLayout(c)) return std::nullopt;
  std::vector<uint8_t> out;
  if (password) out.insert(out.end(), password->begin(), password->end());
  const uint16_t code = DeviceCodeOf(static_cast<unsigned>(c.model), c.mappedModel);
  EncodeHeader(out, c, code);
  EncodeAddresses(out, c);
  EncodeCoefficients(out, c);
  if (c.legacyDevice) return out;
  EncodePort1Block(out, c);
  EncodeScaling(out, c);
  EncodeGroupCodes(out, c);
  EncodeNetwork(out, c, code);
  return out;
}

std::optional<ParsedImage> ParseDeviceImage(const std::vector<uint8_t>& image, const Configuration& current) {
  ParsedImage out;
  out.config = current;
  Reader in(image);
  try {
    DecodeImage(in, out);
  } catch (const ImageEnded&) {
    return std::nullopt;
  }
  return out;
}

std::optional<std::string> FirmwareLabel(const std::vector<uint8_t>& v, bool ethernet) {
  if (v.size() == 4) return vqd::Format("VQD v. %d.%d.%d.%d", v[0], v[1], v[2], v[3]);
  if (v.size() != 5) return std::nullopt;
  if (v[0] == 0 && v[1] == 0 && v[2] == 0 && v[3] == 0) return vqd::Format("VQD-C v. %d.%d", v[4] >> 4, v[4] & 0x0F);
  if (ethernet) return vqd::Format("VQD-E v. %d.%d.%d.%d.%d", v[0], v[1], v[2], v[3], v[4]);
  return vqd::Format("VQD v. %d.%d.%d.%d", v[0], v[1], v[2], v[3]);
}

std::string ChecksumLabel(uint16_t checksum) { return vqd::Format("Контрольная сумма 0x%.4X", checksum); }

std::string ModelLabel(unsigned model, bool mappedModel, bool ethernet, std::string_view firmwareLabel) {
  unsigned n = model / 10;
  if (n > 499) n -= 200;
  std::string text = mappedModel ? vqd::Format("VQD1%u", (n % 100) / 10 * 10) : vqd::Format("VQD%u", n);
  text += "-";
  const unsigned variant = model % 10;
  static constexpr const char* kVariantDigits[] = {"00", "11", "01", "10"};
  if (variant <= 3) {
    text += kVariantDigits[variant];
    if (Contains(firmwareLabel, "VQD-C")) text += "C";
  } else if (variant <= 7) {
    text += kVariantDigits[variant - 4];
    text += "-";
  }
  if (variant <= 7 && ethernet) text += "E";
  return text;
}

ReturnedImageCheck CheckReturnedImage(const std::vector<uint8_t>& received, const std::vector<uint8_t>& built,
                                      bool passwordSent) {
  ReturnedImageCheck result;
  // An image without its device code, returned or built, equals nothing.
  const size_t passwordBytes = passwordSent ? kPasswordLength : 0;
  if (received.size() < 3 || built.size() < passwordBytes + 3) return result;
  uint16_t code = static_cast<uint16_t>(received[1] << 8 | received[2]);
  const bool mapped = IsKnownDeviceId(code);
  if (mapped) code = ModelFromDeviceId(code);

  // The returned image in write order: device code first, the frame
  // address in the place of the address byte.
  std::vector<uint8_t> g = received;
  g.erase(g.begin());
  g.insert(g.begin() + 2, received[0]);

  std::vector<uint8_t> b = built;
  if (passwordSent) {
    b.erase(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(passwordBytes));
    const std::ptrdiff_t diff = static_cast<std::ptrdiff_t>(g.size()) - static_cast<std::ptrdiff_t>(b.size());
    const size_t d = diff == 4 || diff == 8 || diff == 9 ? static_cast<size_t>(diff) : 5;
    if (d <= g.size()) b.insert(b.end(), g.end() - static_cast<std::ptrdiff_t>(d), g.end());
  }
  if (g.size() < b.size() || !std::equal(b.begin(), b.end(), g.begin())) return result;

  result.equal = true;
  result.mappedModel = mapped;
  b[0] = received[0];
  b[1] = static_cast<uint8_t>(code >> 8);
  b[2] = static_cast<uint8_t>(code & 0xFF);
  const bool legacy = IsLegacyDeviceCode(code);
  const size_t extra = g.size() - b.size();
  if (!legacy && (extra == 9 || extra == 5 || extra == 4)) b.insert(b.end(), g.end() - static_cast<std::ptrdiff_t>(extra), g.end());
  result.readForm = std::move(b);
  return result;
}

}  // namespace mirtal
