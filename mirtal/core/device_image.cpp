#include "mirtal/core/device_image.h"

#include <algorithm>
#include <limits>

#include "common/core/format.h"
#include "common/core/ratio_block.h"
#include "common/core/text.h"
#include "mirtal/core/line_combos.h"
#include "mirtal/core/register_ops.h"

namespace mirtal {

using vqd::Contains;

namespace {

constexpr std::string_view kTmdName = "Время (tmd)";
constexpr size_t kMappedHiddenRows = 20;      // rows a mapped model's list does not show
constexpr size_t kMappedRecords = 30;         // scale records and setpoint pairs of a mapped model
constexpr size_t kMappedGroupRows = 30;       // group codes a mapped model takes from its row map
constexpr size_t kTuningGroupCodes = kTuningRowCount;
constexpr int kMappedFrequencyRow = 26;
constexpr int kMappedFirstTimeRow = 30;
constexpr int kMappedLastTimeRow = 33;
constexpr size_t kMappedYearTemplateRow = 32;
constexpr uint16_t kTcpPortFromCode = 5000;
constexpr char kNetworkMarker[] = "IPconf:";  // sent with its terminating zero: 8 bytes
constexpr size_t kNetworkMarkerSize = 8;
constexpr size_t kNetworkBlockMinimum = 28;
constexpr size_t kTcpPortMinimumLeft = 8;
constexpr uint32_t kNoIpAddress = 0xFFFFFFFF;

// Template rows 0..29 of a mapped model that take their group code from a
// list row (the others, hidden in the list, get group 1).
constexpr int kMappedGroupSource[kMappedGroupRows] = {0,  1,  2,  3,  -1, -1, -1, -1, 4,  5,  6,  -1, -1, -1, -1,
                                                      -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 7,  8,  -1, 9};
constexpr uint8_t kMappedHiddenGroup = 21;

void PutBigEndian(std::vector<uint8_t>& out, uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint32_t HexNumber(std::string_view text) {
  return static_cast<uint32_t>(std::min<uint64_t>(vqd::ParseLeadingHex(text), std::numeric_limits<uint32_t>::max()));
}

uint8_t LowByte(std::string_view decimalText) { return static_cast<uint8_t>(vqd::ParseLeadingInt(decimalText) & 0xFF); }

// The rows of the image: every template row but "Время (tmd)".
bool InImage(const RegisterRow& row) { return !Contains(row.name, kTmdName); }

// The 24-bit code of a template coefficient: the per-unit value (coefficient
// text / 5000, a tenth more for frequency) times 65536; registers without a
// scale send the text's own number, time and power-factor rows 1.0.
uint32_t CoefficientCode(const RegisterRow& row) {
  const double text = vqd::ParseLeadingDouble(row.coefficient);
  const double frequency = IsFrequencyRow(row.name) ? 10 : 1;
  double v = text / 5000 / frequency;
  if (!HasScaling(row.name)) v = text / frequency;
  if (IsTimeRow(row.name) || IsPfDpfRow(row.name)) v = 1.0;
  return static_cast<uint32_t>(vqd::RoundToInt64(v * 65536) & 0xFFFFFF);
}

// Port protocols go out with MODBUS RTU as 255 (the Ethernet port keeps 0).
uint8_t SentProtocol(vqd::ProtocolCode code, bool keepRtu) {
  return code == vqd::kProtocolModbusRtu && !keepRtu ? vqd::kProtocolModbusAscii : code;
}

// ---- reading ---------------------------------------------------------------

struct ImageEnded {};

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

std::string CoefficientText(const std::string& name, uint32_t code) {
  const double frequency = IsFrequencyRow(name) ? 10 : 1;
  if (IsTimeRow(name) || IsPfDpfRow(name)) return {};
  if (!HasScaling(name)) return vqd::FormatFixed(code / 65536.0 * frequency, 3);
  return vqd::FormatFixed(code * 5000.0 / 65536.0 * frequency, 0);
}

std::string GroupText(uint8_t code) { return code == kNoGroup ? std::string() : vqd::Format("%d", code - kNoGroup); }

size_t RowsNotListed(const RegisterModel& regs, bool mapped) {
  const size_t listed = regs.list.size() + (mapped ? kMappedHiddenRows : 0);
  return regs.templates.size() > listed ? regs.templates.size() - listed : 0;
}

void SetTemplateText(RegisterModel& regs, size_t row, std::string RegisterRow::*field, const std::string& text) {
  if (row < regs.templates.size()) regs.templates[row].*field = text;
}

void ParseBody(Reader& in, ParsedImage& out) {
  Configuration& c = out.config;
  RegisterModel& regs = c.registers;
  std::vector<ListRow>& list = regs.list;

  RemoveTmdRow(regs, c.extendedProtocol, c.mappedModel);

  // Header.
  const uint8_t addressLow = in.Byte();
  out.deviceCode = static_cast<uint16_t>(in.BigEndian(2));
  c.legacyDevice = out.deviceCode <= 400;
  const bool legacy = c.legacyDevice;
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
    const uint8_t protocol2 = in.Byte();
    if (protocol2 == vqd::kProtocolIec || protocol2 == vqd::kProtocolExtDev) c.protocol2 = protocol2;
  }

  if (list.empty()) {
    std::string fileName;
    if (BuildRegisterTable(regs, out.deviceCode, c.mappedModel, fileName)) out.tableFileName = fileName;
  }
  const size_t shown = list.size();
  const int addressBytes = legacy ? 2 : 3;
  const char* addressFormat = legacy ? "0x%.4X" : "0x%.6X";

  // Register addresses.
  const size_t addressStart = in.Pos();
  for (ListRow& row : list) {
    if (Contains(row.name(), kTmdName)) continue;
    row.columns[kColAddress] = vqd::Format(addressFormat, in.BigEndian(addressBytes));
  }
  if (c.mappedModel) {
    in.Seek(addressStart);
    for (size_t j = 0; j < shown + kMappedHiddenRows; ++j) {
      const std::string text = vqd::Format(addressFormat, in.BigEndian(addressBytes));
      SetTemplateText(regs, j, &RegisterRow::address, text);
      SetRowFieldText(regs, static_cast<int>(j), kColAddress, text);
    }
  }
  in.Skip(static_cast<size_t>(addressBytes) * RowsNotListed(regs, c.mappedModel));

  // Coefficients and sizes.
  const size_t coefficientStart = in.Pos();
  for (ListRow& row : list) {
    if (Contains(row.name(), kTmdName)) continue;
    const uint32_t code = in.BigEndian(3);
    const uint8_t size = in.Byte();
    row.columns[kColCoefficient] = CoefficientText(row.name(), code);
    row.columns[kColSize] = vqd::Format("%d", size);
  }
  if (c.mappedModel) {
    in.Seek(coefficientStart);
    for (size_t j = 0; j < shown + kMappedHiddenRows; ++j) {
      const int row = static_cast<int>(j);
      const uint32_t code = in.BigEndian(3);
      const uint8_t size = in.Byte();
      const double frequency = row == kMappedFrequencyRow ? 10 : 1;
      const std::string coefficient = row >= kMappedFirstTimeRow && row <= kMappedLastTimeRow
                                          ? std::string()
                                          : vqd::FormatFixed(code * 5000.0 / 65536.0 * frequency, 0);
      SetTemplateText(regs, j, &RegisterRow::coefficient, coefficient);
      SetRowFieldText(regs, row, kColCoefficient, coefficient);
      const std::string sizeText = vqd::Format("%d", size);
      SetTemplateText(regs, j, &RegisterRow::size, sizeText);
      SetRowFieldText(regs, row, kColSize, sizeText);
    }
  }

  // The templates follow the list; the year row of size 2 comes one address
  // back (the extra "Время (tmd)" row, put in again later, takes its place).
  for (size_t i = 0; i < list.size(); ++i) {
    ListRow& row = list[i];
    if (c.extendedProtocol && Contains(row.name(), "ty") && vqd::ParseLeadingInt(row.columns[kColSize]) == 2) {
      row.columns[kColAddress] = vqd::Format("0x%.6X", HexNumber(row.columns[kColAddress]) - 1);
      if (c.mappedModel) SetTemplateText(regs, kMappedYearTemplateRow, &RegisterRow::address, row.columns[kColAddress]);
    }
    if (!c.mappedModel && i < regs.templates.size()) {
      regs.templates[i] = {row.columns[kColName], row.columns[kColAddress], row.columns[kColSize],
                           row.columns[kColCoefficient]};
    }
  }

  if (legacy) {
    c.address1 = addressLow;
    RestoreTemplateRows(regs);
    return;
  }
  in.Skip(4 * RowsNotListed(regs, c.mappedModel));

  // Port-1 block.
  const uint8_t protocol1 = in.Byte();
  if (protocol1 == vqd::kProtocolIec || protocol1 == vqd::kProtocolExtDev) c.protocol1 = protocol1;
  c.asduAddressSize = in.Byte();
  c.ioaSize = in.Byte();
  c.asduType = in.Byte();
  c.cotSize = in.Byte();
  const uint8_t addressHigh = in.Byte();
  c.iecOptions = in.Byte();
  c.returnAsdu = in.Byte() != 0;

  // Scaling: the records themselves are derived again from the preset and
  // the ratios; only their reverse bits are kept.
  if (c.extendedProtocol) {
    c.nominalPresetIndex = in.Byte();
    c.reverseFlags.clear();
    size_t records = 0;
    if (c.mappedModel) {
      c.reverseFlags.assign(kMappedRecords, 0);
      in.Skip(4 * kMappedRecords);
      records = kMappedRecords;
    } else {
      for (const ListRow& row : list) {
        if (IsTimeRow(row.name())) continue;
        in.Skip(3);
        c.reverseFlags.push_back((in.Byte() & 0x40) != 0 ? 1 : 0);
        ++records;
      }
    }
    c.scaleRecords.resize(4 * c.reverseFlags.size());
    c.ratioBlock.clear();
    for (int i = 0; i < 18; ++i) c.ratioBlock.push_back(in.Byte());
    c.setpoints.clear();
    for (size_t i = 0; i < 2 * records; ++i) c.setpoints.push_back(static_cast<uint16_t>(in.BigEndian(2)));
  }

  // Group codes: one per list row, then those of the tuning rows.
  const size_t groupStart = in.Pos();
  for (size_t i = 0; i < shown + kTuningGroupCodes; ++i) {
    if (i < shown && Contains(list[i].name(), kTmdName)) {
      list[i].columns[kColGroup].clear();
      continue;
    }
    const uint8_t code = in.Byte();
    if (i < shown) list[i].columns[kColGroup] = GroupText(code);
  }
  if (c.mappedModel) {
    in.Seek(groupStart);
    for (size_t j = 0; j < shown + kMappedHiddenRows + kTuningGroupCodes; ++j) {
      const uint8_t code = in.Byte();
      SetRowFieldText(regs, static_cast<int>(j), kColGroup, j < kMappedGroupRows ? GroupText(code) : std::string());
    }
  }

  // Network part.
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
  if (marker) {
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
  } else {
    c.ipAddress = c.ipMask = c.ipGateway = kNoIpAddress;
    c.tcpPort = kDefaultTcpPort;
  }

  // The device's trailer: version, two unused bytes, checksum.
  const size_t left = in.Left();
  const size_t checksumPart = left >= 6 ? 4 : 0;
  size_t versionBytes = 0;
  if (left >= checksumPart + 5) versionBytes = 5;
  else if (left >= checksumPart + 4) versionBytes = 4;
  for (size_t i = 0; i < versionBytes; ++i) out.trailer.version.push_back(in.Byte());
  if (in.Left() >= 4) {
    in.Skip(2);
    out.trailer.checksum = static_cast<uint16_t>(in.BigEndian(2));
  }

  c.address1 = addressLow + 256u * addressHigh;
}

}  // namespace

uint16_t DeviceCodeOf(unsigned model, bool mappedModel) {
  return mappedModel ? DeviceIdFromModel(model) : static_cast<uint16_t>(model & 0xFFFF);
}

bool HasWholeImageLayout(const Configuration& c) {
  if (c.legacyDevice || !c.extendedProtocol) return true;
  size_t records = kMappedRecords;
  if (!c.mappedModel) {
    records = static_cast<size_t>(std::count_if(c.registers.list.begin(), c.registers.list.end(),
                                                [](const ListRow& row) { return !IsTimeRow(row.name()); }));
  }
  return c.scaleRecords.size() == 4 * records && c.setpoints.size() == 2 * records &&
         c.ratioBlock.size() == vqd::kRatioBlockSize;
}

std::optional<std::vector<uint8_t>> BuildDeviceImage(const Configuration& c,
                                                     const std::optional<PasswordField>& password) {
  if (!HasWholeImageLayout(c)) return std::nullopt;
  std::vector<uint8_t> out;
  if (password) out.insert(out.end(), password->begin(), password->end());
  const uint16_t code = DeviceCodeOf(static_cast<unsigned>(c.model), c.mappedModel);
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

  const std::vector<RegisterRow>& templates = c.registers.templates;
  for (const RegisterRow& row : templates) {
    if (InImage(row)) PutBigEndian(out, HexNumber(row.address), c.legacyDevice ? 2 : 3);
  }
  for (const RegisterRow& row : templates) {
    if (!InImage(row)) continue;
    PutBigEndian(out, CoefficientCode(row), 3);
    out.push_back(LowByte(row.size));
  }
  if (c.legacyDevice) return out;

  out.push_back(SentProtocol(c.protocol1, false));
  out.push_back(c.asduAddressSize);
  out.push_back(c.ioaSize);
  out.push_back(c.asduType);
  out.push_back(c.cotSize);
  out.push_back(static_cast<uint8_t>(c.address1 >> 8 & 0xFF));
  out.push_back(c.iecOptions);
  out.push_back(c.returnAsdu ? 1 : 0);

  if (c.extendedProtocol) {
    out.push_back(c.nominalPresetIndex);
    out.insert(out.end(), c.scaleRecords.begin(), c.scaleRecords.end());
    out.insert(out.end(), c.ratioBlock.begin(), c.ratioBlock.end());
    for (uint16_t w : c.setpoints) PutBigEndian(out, w, 2);
  }

  // Group codes, one per template row: the list row of the same index gives
  // it (the tuning rows have none: no group).
  const std::vector<ListRow>& list = c.registers.list;
  auto listGroup = [&](size_t i) { return i < list.size() ? GroupCodeOfText(list[i].columns[kColGroup]) : kNoGroup; };
  std::vector<uint8_t> groups;
  for (size_t i = 0; i < templates.size(); ++i) {
    if (i < list.size() && Contains(list[i].name(), kTmdName)) continue;
    groups.push_back(listGroup(i));
  }
  if (c.mappedModel) {
    for (size_t j = 0; j < kMappedGroupRows && j < groups.size(); ++j) {
      const int source = kMappedGroupSource[j];
      groups[j] = source < 0 ? kMappedHiddenGroup : listGroup(static_cast<size_t>(source));
    }
  }
  out.insert(out.end(), groups.begin(), groups.end());

  if (c.ethernet) {
    out.insert(out.end(), kNetworkMarker, kNetworkMarker + kNetworkMarkerSize);
    PutBigEndian(out, c.ipAddress, 4);
    PutBigEndian(out, c.ipMask, 4);
    PutBigEndian(out, c.ipGateway, 4);
    PutBigEndian(out, c.cyclic ? 1 : 0, 2);
    PutBigEndian(out, std::clamp(c.cyclicPeriod, kCyclicPeriodMin, kCyclicPeriodMax), 2);
    if (code >= kTcpPortFromCode) PutBigEndian(out, c.tcpPort, 2);
  }
  return out;
}

std::optional<ParsedImage> ParseDeviceImage(const std::vector<uint8_t>& image, const Configuration& current) {
  ParsedImage out;
  out.config = current;
  Reader in(image);
  try {
    ParseBody(in, out);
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
  const bool legacy = code <= 400;
  const size_t extra = g.size() - b.size();
  if (!legacy && (extra == 9 || extra == 5 || extra == 4)) b.insert(b.end(), g.end() - static_cast<std::ptrdiff_t>(extra), g.end());
  result.readForm = std::move(b);
  return result;
}

}  // namespace mirtal
