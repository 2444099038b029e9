/*
 * Turns configuration fields into file bytes and back. Decoding has two stages: ReadBasic must
 * succeed completely, since the row table it yields gives the lengths of later blocks, while
 * ReadRest takes what is there and records its progress in lastField. The decoded fields are then
 * passed through a Configuration and stored again, and the rows that come out must pass the same
 * row check as those read. Encoding uses lastField the other way round, to choose after which part
 * to stop.
 */
#include "mirtal/core/config_file.h"

#include "common/core/archive.h"
#include "common/core/text.h"
#include "mirtal/core/config_store.h"
#include "mirtal/core/register_ops.h"
#include "mirtal/core/register_tables.h"

namespace mirtal {

namespace {

using vqd::ArchiveReader;
using vqd::ArchiveWriter;

constexpr size_t kRatioBlockBytes = 18;

// The range test comes before the cast: 0x10005 would otherwise be cut to 0x0005 and could pass
// for a known id.
bool IsMappedDeviceCode(uint32_t code) { return code <= 0xFFFF && IsKnownDeviceId(static_cast<uint16_t>(code)); }

// The fields of a file in order; each step reads or writes one field.
// Reading stops at the first field that is not all there.
class FieldReader {
 public:
  explicit FieldReader(std::span<const uint8_t> bytes) : in_(bytes) {}

  bool Byte(uint8_t& v) { return in_.Byte(v); }
  bool Word(uint16_t& v) { return in_.Word(v); }
  bool Dword(uint32_t& v) { return in_.Dword(v); }
  bool Text(std::string& utf8) {
    std::string cp1251;
    if (!in_.String(cp1251)) return false;
    utf8 = vqd::Cp1251ToUtf8(cp1251);
    return true;
  }
  vqd::ArchiveError Error() const { return in_.Error(); }

 private:
  ArchiveReader in_;
};

// Meant for use right after a failed read: it tells a text whose length runs past the end from a
// plain lack of bytes.
ConfigFileError BasicError(const FieldReader& in) {
  return in.Error() == vqd::ArchiveError::kLengthPastEnd ? ConfigFileError::kStringPastEnd
                                                          : ConfigFileError::kTruncated;
}

ConfigFileError ReadBasic(FieldReader& in, ConfigFileFields& f) {
  uint8_t count = 0;
  if (!in.Dword(f.deviceCode) || !in.Byte(count)) return BasicError(in);
  // Checked before any row is read, so a wrong count byte, which can be as high as 255, is
  // reported as such and not as a truncated file.
  if (count > vqd::kMaxConfigFileRows) return ConfigFileError::kTooManyRows;
  bool hiddenSeen = false;
  for (int i = 0; i < count; ++i) {
    ConfigFileRow row;
    if (!in.Text(row.name) || !in.Text(row.address) || !in.Text(row.size) || !in.Dword(row.hidden) ||
        !in.Text(row.coefficient)) {
      return BasicError(in);
    }
    // Stopping at the first shown row after a hidden one makes this error win over a cut further
    // on in the file.
    if (row.hidden != 0) hiddenSeen = true;
    else if (hiddenSeen) return ConfigFileError::kHiddenRowNotLast;
    f.rows.push_back(std::move(row));
  }
  if (const ConfigFileError e = ConfigFileRowsError(f.deviceCode, f.rows); e != ConfigFileError::kNone) return e;
  if (!in.Byte(f.addressLow) || !in.Byte(f.lineMode1) || !in.Byte(f.cellSize) || !in.Byte(f.wiring)) {
    return BasicError(in);
  }
  f.lastField = kBasicLastField;
  return ConfigFileError::kNone;
}

// Reads the fields after the basic part as far as the file goes.
void ReadRest(FieldReader& in, ConfigFileFields& f) {
  // The pointers stand in file order. lastField enters as 7, so each byte read moves it on by one,
  // up to 15 after returnAsdu.
  uint8_t* const iec[] = {&f.protocol1, &f.asduAddressSize, &f.ioaSize, &f.asduType,
                          &f.cotSize,   &f.addressHigh,     &f.iecOptions, &f.returnAsdu};
  for (uint8_t* field : iec) {
    if (!in.Byte(*field)) return;
    ++f.lastField;
  }
  // The file stores no count for the codes; it follows from the rows. Three shown rows and the 9
  // tuning codes make 12. If the file ends after 5 of them, those 5 are kept and lastField stays
  // 15.
  const size_t groups = ShownRowCount(f.rows) + kTuningGroupCodes;
  for (size_t i = 0; i < groups; ++i) {
    uint8_t code = 0;
    if (!in.Byte(code)) return;
    f.groupCodes.push_back(code);
  }
  f.lastField = kIecLastField;

  if (!in.Byte(f.nominalPresetIndex)) return;
  f.lastField = 17;
  const size_t records = RecordRowCount(f.rows);
  std::vector<uint8_t> bytes(4);
  for (size_t i = 0; i < records; ++i) {
    for (uint8_t& b : bytes) {
      if (!in.Byte(b)) return;
    }
    // A record is appended only when its four bytes are complete, so the size of scaleRecords
    // remains a multiple of 4 even for a file cut here.
    f.scaleRecords.insert(f.scaleRecords.end(), bytes.begin(), bytes.end());
  }
  f.lastField = 18;
  for (size_t i = 0; i < kRatioBlockBytes; ++i) {
    uint8_t b = 0;
    if (!in.Byte(b)) return;
    f.ratioBlock.push_back(b);
  }
  f.lastField = 19;
  // Two words per record row: 3 such rows give 6 setpoints. After a cut the words already read
  // stay in the vector, but lastField remains 19.
  for (size_t i = 0; i < 2 * records; ++i) {
    uint16_t w = 0;
    if (!in.Word(w)) return;
    f.setpoints.push_back(w);
  }
  f.lastField = 20;
  if (!in.Word(f.address2)) return;
  f.lastField = 21;
  if (!in.Byte(f.lineMode2)) return;
  f.lastField = 22;
  if (!in.Byte(f.protocol2)) return;
  f.lastField = kExtendedLastField;

  std::string marker;
  // Without the marker the result still counts as a file that ends at field 23. With it, lastField
  // goes to 24, and the six values after it raise it to 30.
  if (!in.Text(marker) || !vqd::Contains(marker, kNetworkMarker)) return;
  f.lastField = kMarkerField;
  for (uint32_t* ip : {&f.ipAddress, &f.ipMask, &f.ipGateway}) {
    if (!in.Dword(*ip)) return;
    ++f.lastField;
  }
  for (uint16_t* w : {&f.cyclic, &f.cyclicPeriod, &f.tcpPort}) {
    if (!in.Word(*w)) return;
    ++f.lastField;
  }
}

}  // namespace

ConfigFileError ConfigFileRowsError(uint32_t deviceCode, const std::vector<ConfigFileRow>& rows) {
  if (rows.size() > vqd::kMaxConfigFileRows) return ConfigFileError::kTooManyRows;
  // Comparing neighbours is enough, because any shown row after a hidden one implies such a pair
  // somewhere. An empty table skips the loop and is refused below for having no shown row.
  for (size_t i = 1; i < rows.size(); ++i) {
    if (rows[i - 1].hidden != 0 && rows[i].hidden == 0) return ConfigFileError::kHiddenRowNotLast;
  }
  if (ShownRowCount(rows) == 0) return ConfigFileError::kNoShownRows;
  // Hidden rows count towards this minimum, unlike in the test above.
  if (IsMappedDeviceCode(deviceCode) && rows.size() < kMinMappedFileRows) return ConfigFileError::kTooFewMappedRows;
  return ConfigFileError::kNone;
}

size_t ShownRowCount(const std::vector<ConfigFileRow>& rows) {
  size_t n = 0;
  for (const ConfigFileRow& r : rows) n += r.hidden == 0 ? 1 : 0;
  return n;
}

size_t RecordRowCount(const std::vector<ConfigFileRow>& rows) {
  size_t n = 0;
  for (const ConfigFileRow& r : rows) n += r.hidden == 0 && !IsTimeRow(DisplayRegisterName(r.name)) ? 1 : 0;
  return n;
}

// Precondition: the row count fits its single byte, and the blocks have the lengths that reading
// derives from the rows. A lastField between two parts is rounded down, so 20 writes fields 1 to
// 16. fieldEnds then holds 7, 16, 23 or 30 offsets, the whole row table counting as one field.
std::vector<uint8_t> EncodeConfigFile(const ConfigFileFields& f, std::vector<size_t>* fieldEnds) {
  ArchiveWriter out;
  auto text = [&out](const std::string& utf8) { out.String(vqd::Utf8ToCp1251(utf8)); };
  auto end = [&out, fieldEnds] {
    if (fieldEnds) fieldEnds->push_back(out.Size());
  };
  if (fieldEnds) fieldEnds->clear();

  out.Dword(f.deviceCode);
  end();
  out.Byte(static_cast<uint8_t>(f.rows.size()));
  end();
  for (const ConfigFileRow& r : f.rows) {
    text(r.name);
    text(r.address);
    text(r.size);
    out.Dword(r.hidden);
    text(r.coefficient);
  }
  end();
  for (uint8_t b : {f.addressLow, f.lineMode1, f.cellSize, f.wiring}) {
    out.Byte(b);
    end();
  }
  if (f.lastField < kIecLastField) return out.Data();

  for (uint8_t b : {f.protocol1, f.asduAddressSize, f.ioaSize, f.asduType, f.cotSize, f.addressHigh, f.iecOptions,
                    f.returnAsdu}) {
    out.Byte(b);
    end();
  }
  out.Bytes(f.groupCodes);
  end();
  if (f.lastField < kExtendedLastField) return out.Data();

  out.Byte(f.nominalPresetIndex);
  end();
  out.Bytes(f.scaleRecords);
  end();
  out.Bytes(f.ratioBlock);
  end();
  for (uint16_t w : f.setpoints) out.Word(w);
  end();
  out.Word(f.address2);
  end();
  out.Byte(f.lineMode2);
  end();
  out.Byte(f.protocol2);
  end();
  if (f.lastField < kEthernetLastField) return out.Data();

  text(std::string(kNetworkMarker));
  end();
  for (uint32_t ip : {f.ipAddress, f.ipMask, f.ipGateway}) {
    out.Dword(ip);
    end();
  }
  for (uint16_t w : {f.cyclic, f.cyclicPeriod, f.tcpPort}) {
    out.Word(w);
    end();
  }
  return out.Data();
}

ConfigFileDecoding DecodeConfigFile(std::span<const uint8_t> bytes) {
  ConfigFileDecoding result;
  FieldReader in(bytes);
  result.error = ReadBasic(in, result.fields);
  if (result.error != ConfigFileError::kNone) {
    result.fields = {};
    return result;
  }
  ReadRest(in, result.fields);
  // The rows as the configuration taken from the file writes them again:
  // which rows it keeps depends on the file alone (its device code and how
  // far it goes), never on the configuration it is read into.
  Configuration config;
  // Rows that passed ReadBasic can still be refused here, as loading and storing may drop some of
  // them. This has to follow ReadRest, since the outcome also depends on lastField.
  LoadConfiguration(result.fields, config);
  const ConfigFileFields kept = StoreConfiguration(config);
  result.error = ConfigFileRowsError(kept.deviceCode, kept.rows);
  if (result.error != ConfigFileError::kNone) result.fields = {};
  return result;
}

std::string ConfigFileErrorText(ConfigFileError error) {
  switch (error) {
    case ConfigFileError::kNone: return {};
    case ConfigFileError::kTruncated: return "Файл обрывается в описании регистров или настроек порта.";
    case ConfigFileError::kStringPastEnd: return "Длина текста в файле больше самого файла.";
    case ConfigFileError::kTooManyRows: return "В файле больше 50 регистров.";
    case ConfigFileError::kHiddenRowNotLast: return "Скрытые регистры в файле стоят не в конце таблицы.";
    case ConfigFileError::kTooFewMappedRows: return "В файле меньше регистров, чем нужно для этой модели.";
    case ConfigFileError::kNoShownRows: return "В файле нет ни одного видимого регистра.";
    case ConfigFileError::kTooLong: return "Файл длиннее 1 МБ: это не файл конфигурации.";
  }
  // Reached only by a value outside the enumeration. As the switch has no default, a compiler can
  // warn about a new enumerator without a text.
  return {};
}

}  // namespace mirtal
