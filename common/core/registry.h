// A small file-backed registry: keys of text values, as the programs keep
// their last PC serial port.
//
// Each key is one file under the registry root:
//   $XDG_CONFIG_HOME/vqd/registry/<HIVE>/<key path>.reg
// ($XDG_CONFIG_HOME: the user's configuration folder, by default ~/.config;
// see common/core/config_folder.h), e.g.
//   ~/.config/vqd/registry/HKEY_CURRENT_USER/Software/MirtalParam.reg
// holding lines such as
//   "COM port"=sz:"COM1"
//   "Count"=dword:0000000a
// In names and texts a backslash, a quote, CR, LF and the zero byte are
// written \\ \" \r \n \0. Lines of any other form are kept as they are
// when the file is rewritten, and every rewrite replaces the file
// atomically; a key file that is a symbolic link is rewritten where the
// link leads, and the link stays. Key path components and value names are compared exactly (case
// matters); a component must be a plain name: not empty, ".", ".." or
// holding '/'.
// Tests isolate it by pointing XDG_CONFIG_HOME at a temporary folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vqd {

enum class RegistryHive { CurrentUser, LocalMachine };

// The folder that holds the hives; empty when the user has no configuration
// folder.
std::string RegistryRoot();

class RegistryKey {
 public:
  RegistryKey() = default;
  ~RegistryKey() { Close(); }
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  // Creates or opens hive\path (path with backslashes, "Software\\MirtalParam").
  // false when the key cannot be created (the folder cannot be made or
  // written).
  bool Create(RegistryHive hive, const std::string& path);
  bool IsOpen() const { return open_; }
  void Close() { open_ = false; }

  // Reads a text value. false when the value is missing, is not a text, or
  // holds maxChars or more characters (it would not fit a buffer of maxChars
  // with its terminator).
  bool QueryString(const std::string& name, std::string& value, size_t maxChars) const;
  // Stores a text value; false when the key is not open or cannot be
  // written.
  bool SetString(const std::string& name, const std::string& value);
  // Stores a 32-bit number value (not a text; QueryString refuses it).
  bool SetDword(const std::string& name, uint32_t value);

 private:
  bool open_ = false;
  std::string file_;
};

}  // namespace vqd
