#include "common/core/registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <vector>

#include "common/core/config_folder.h"
#include "common/core/file_io.h"
#include "common/core/format.h"
#include "common/core/text.h"
#include "common/core/user_folders.h"

namespace vqd {

namespace {

// ---- paths -----------------------------------------------------------------

// Permissions of a hive's folders and new key files.
mode_t FolderMode(RegistryHive hive) { return hive == RegistryHive::LocalMachine ? 0755 : 0700; }
mode_t FileMode(RegistryHive hive) { return hive == RegistryHive::LocalMachine ? 0644 : 0600; }

// Splits "Software\\MirtalParam" into its components. nullopt when a
// component is empty, "." or "..", or holds a '/' or a zero byte: a key name
// must stay a plain name inside the registry folder.
std::optional<std::vector<std::string>> SplitKeyPath(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = path.find('\\', start);
    std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part.empty() || part == "." || part == ".." || part.find('/') != std::string::npos ||
        part.find('\0') != std::string::npos) {
      return std::nullopt;
    }
    parts.push_back(std::move(part));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return parts;
}

// ---- the value lines ---------------------------------------------------------
//
// One value per line:
//   "name"=sz:"text"
//   "name"=dword:0000000a
// Names and texts escape backslash, quote, CR, LF and the zero byte. Any
// other line (hand-edited, garbled, a type this layer does not know) is kept
// as it is and never taken for a value.

enum class ValueType { Text, Dword };

struct Value {
  std::string name;
  ValueType type = ValueType::Text;
  std::string text;
};

void AppendQuoted(std::string& out, const std::string& s) {
  out.push_back('"');
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\0': out += "\\0"; break;
      default: out.push_back(c);
    }
  }
  out.push_back('"');
}

// Reads a quoted, escaped string starting at line[i] (the opening quote);
// leaves i after the closing quote.
bool ReadQuoted(const std::string& line, size_t& i, std::string& out) {
  if (i >= line.size() || line[i] != '"') return false;
  out.clear();
  for (++i; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      ++i;
      return true;
    }
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    if (++i >= line.size()) return false;
    switch (line[i]) {
      case '\\': out.push_back('\\'); break;
      case '"': out.push_back('"'); break;
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case '0': out.push_back('\0'); break;
      default: return false;
    }
  }
  return false;
}

std::optional<Value> ParseLine(std::string line) {
  // A file edited on Windows may end its lines with CR LF.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  Value v;
  size_t i = 0;
  if (!ReadQuoted(line, i, v.name)) return std::nullopt;
  const std::string rest = line.substr(i);
  if (rest.rfind("=sz:", 0) == 0) {
    i += 4;
    if (!ReadQuoted(line, i, v.text) || i != line.size()) return std::nullopt;
    v.type = ValueType::Text;
    return v;
  }
  if (rest.rfind("=dword:", 0) == 0) {
    const std::string digits = rest.substr(7);
    if (digits.size() != 8) return std::nullopt;
    for (char c : digits) {
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return std::nullopt;
    }
    v.type = ValueType::Dword;
    v.text = digits;
    return v;
  }
  return std::nullopt;
}

std::string TextLine(const std::string& name, const std::string& text) {
  std::string line;
  AppendQuoted(line, name);
  line += "=sz:";
  AppendQuoted(line, text);
  return line;
}

std::string DwordLine(const std::string& name, uint32_t value) {
  std::string line;
  AppendQuoted(line, name);
  line += "=dword:";
  line += Format("%08x", static_cast<unsigned>(value));
  return line;
}

// A key file holds a few lines; one longer than this is not read.
constexpr size_t kMaxKeyFileBytes = 1 << 20;

// Reads the key file as lines. A missing file is an empty key, and so is
// anything in its place that is not a regular file (a FIFO, whose reading
// would wait for a writer without end; a device); any other failure, a
// file too long among them, is reported, so that a rewrite never replaces
// what could not be read.
bool ReadLines(const std::string& file, std::vector<std::string>& lines) {
  lines.clear();
  std::vector<uint8_t> bytes;
  const FileReadResult read = ReadFileBytes(file, kMaxKeyFileBytes, bytes);
  if (!read.ok) return read.error == ENOENT || read.notRegularFile;
  if (read.cut) return false;
  const std::string content(bytes.begin(), bytes.end());
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    lines.push_back(content.substr(start, end - start));
    start = end + 1;
  }
  return true;
}

// Writes the lines through the atomic file write, so that the key file is
// always either the old or the new one; a key file that is a symbolic link
// (the user keeps the file elsewhere) is written through to its target, and
// a replaced file keeps its permissions.
bool WriteLinesAtomically(const std::string& keyFile, const std::vector<std::string>& lines, mode_t newMode) {
  std::string content;
  for (const std::string& line : lines) {
    content += line;
    content.push_back('\n');
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(content.data());
  return WriteFileAtomically(keyFile, std::span<const uint8_t>(bytes, content.size()), newMode).ok();
}

}  // namespace

std::string RegistryRoot() {
  const std::string config = UserConfigFolder();
  return config.empty() ? std::string() : config + "/vqd/registry";
}

std::string RegistryHiveFolder(RegistryHive hive) {
  switch (hive) {
    case RegistryHive::CurrentUser: {
      const std::string root = RegistryRoot();
      return root.empty() ? std::string() : root + "/HKEY_CURRENT_USER";
    }
    case RegistryHive::LocalMachine: {
      const char* folder = std::getenv(kMachineRegistryVariable);
      return folder && folder[0] == '/' ? std::string(folder) : std::string(kMachineRegistryFolder);
    }
  }
  return {};
}

bool RegistryKey::Create(RegistryHive hive, const std::string& path) {
  Close();
  const auto parts = SplitKeyPath(path);
  std::string folder = RegistryHiveFolder(hive);
  if (!parts || folder.empty() || folder[0] != '/') return false;
  for (size_t i = 0; i + 1 < parts->size(); ++i) folder += "/" + (*parts)[i];
  if (!MakeFolders(folder, FolderMode(hive))) return false;
  const std::string file = folder + "/" + parts->back() + ".reg";
  // The key must be readable and writable, as a key opened with full access.
  // A folder in the key file's place is no key. Anything else in its place
  // that is no regular file (a FIFO, a device) is a key without values,
  // which is never written: it is not opened either, so that no device is.
  // The open does not wait, whatever came into the file's place meanwhile.
  struct stat st {};
  const bool there = stat(file.c_str(), &st) == 0;
  if (there && S_ISDIR(st.st_mode)) return false;
  if (!there || S_ISREG(st.st_mode)) {
    const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, FileMode(hive));
    if (fd < 0) return false;
    close(fd);
  }
  file_ = file;
  fileMode_ = FileMode(hive);
  open_ = true;
  return true;
}

bool RegistryKey::QueryString(const std::string& name, std::string& value, size_t maxChars) const {
  if (!open_) return false;
  std::vector<std::string> lines;
  if (!ReadLines(file_, lines)) return false;
  for (const std::string& line : lines) {
    const auto v = ParseLine(line);
    if (!v || v->name != name) continue;
    // The first line of that name is the value.
    if (v->type != ValueType::Text) return false;
    // The text and its terminator must fit maxChars characters.
    if (Utf8Length(v->text) >= maxChars) return false;
    value = v->text;
    return true;
  }
  return false;
}

namespace {

bool StoreLine(const std::string& file, const std::string& name, const std::string& newLine, mode_t newMode) {
  std::vector<std::string> lines;
  if (!ReadLines(file, lines)) return false;
  bool replaced = false;
  for (std::string& line : lines) {
    const auto v = ParseLine(line);
    if (v && v->name == name) {
      line = newLine;
      replaced = true;
      break;
    }
  }
  if (!replaced) lines.push_back(newLine);
  return WriteLinesAtomically(file, lines, newMode);
}

}  // namespace

bool RegistryKey::SetString(const std::string& name, const std::string& value) {
  if (!open_) return false;
  return StoreLine(file_, name, TextLine(name, value), fileMode_);
}

bool RegistryKey::SetDword(const std::string& name, uint32_t value) {
  if (!open_) return false;
  return StoreLine(file_, name, DwordLine(name, value), fileMode_);
}

std::string LoadRememberedText(RegistryKey& key, RegistryHive hive, const std::string& path, const std::string& name,
                               size_t maxChars, const std::string& fallback) {
  if (!key.Create(hive, path)) return fallback;
  std::string value;
  if (!key.QueryString(name, value, maxChars)) {
    if (!key.SetString(name, fallback) || !key.QueryString(name, value, maxChars)) value = fallback;
  }
  key.Close();
  return value;
}

bool StoreRememberedText(RegistryKey& key, RegistryHive hive, const std::string& path, const std::string& name,
                         const std::string& value) {
  if (!key.Create(hive, path)) return false;
  const bool stored = key.SetString(name, value);
  key.Close();
  return stored;
}

}  // namespace vqd
