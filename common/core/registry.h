// A small file-backed registry: keys of text values, as the programs keep
// their last PC serial port.
//
// Each key is one file under its hive's folder:
//   HKEY_CURRENT_USER:  $XDG_CONFIG_HOME/vqd/registry/HKEY_CURRENT_USER/
//                       ($XDG_CONFIG_HOME: the user's configuration folder,
//                       by default ~/.config; see common/core/config_folder.h)
//   HKEY_LOCAL_MACHINE: /var/lib/vqd/registry/HKEY_LOCAL_MACHINE/, the
//                       system-wide store every user of the machine shares,
//                       or the folder that VQD_MACHINE_REGISTRY names
// then <key path>.reg, e.g.
//   ~/.config/vqd/registry/HKEY_CURRENT_USER/Software/MirtalParam.reg
//   /var/lib/vqd/registry/HKEY_LOCAL_MACHINE/Software/ConfVQD_LED.reg
// holding lines such as
//   "COM port"=sz:"COM1"
//   "Count"=dword:0000000a
// In names and texts a backslash, a quote, CR, LF and the zero byte are
// written \\ \" \r \n \0. Lines of any other form are kept as they are
// when the file is rewritten, and every rewrite replaces the file
// atomically; a key file that is a symbolic link is rewritten where the
// link leads, and the link stays; a rewritten file keeps its permissions.
// Anything in a key file's place that is not a regular file (a FIFO, a
// device, also at the end of a link) is a key without values: it is
// neither opened nor waited for, and stays as it is; writing a value to it
// fails.
// Key path components and value names are compared exactly (case matters);
// a component must be a plain name: not empty, ".", ".." or holding '/'.
//
// The user's hive is private to the user (folders 0700, files 0600). The
// machine's hive is readable by everyone (folders 0755, files 0644) and, as
// a key opened with full access, can be created or opened only by whoever
// may write there (normally root): without those rights Create fails, as it
// does on the platform without the rights to write under
// HKEY_LOCAL_MACHINE. An administrator may grant a group the right to write
// the folder and its files.
// Tests isolate it by pointing XDG_CONFIG_HOME and VQD_MACHINE_REGISTRY at
// temporary folders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/types.h>

namespace vqd {

enum class RegistryHive { CurrentUser, LocalMachine };

// The folder that holds the user's hive; empty when the user has no
// configuration folder.
std::string RegistryRoot();

// The default folder of the machine's hive.
inline constexpr char kMachineRegistryFolder[] = "/var/lib/vqd/registry/HKEY_LOCAL_MACHINE";
// The environment variable that names another folder for the machine's hive
// (an absolute path; anything else is passed over).
inline constexpr char kMachineRegistryVariable[] = "VQD_MACHINE_REGISTRY";

// The folder of a hive's keys; empty when there is none.
std::string RegistryHiveFolder(RegistryHive hive);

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
  mode_t fileMode_ = 0600;
};

// A text the programs remember between runs (their last PC port): opens
// hive\path with key and closes it again before returning. The value when
// it is a text that fits maxChars with its terminator; otherwise fallback,
// which is stored in its place (and returned, also when storing fails).
// When the key cannot be opened nothing is read or written: fallback.
std::string LoadRememberedText(RegistryKey& key, RegistryHive hive, const std::string& path, const std::string& name,
                               size_t maxChars, const std::string& fallback);
// Stores such a text: opens hive\path with key, writes the value and closes
// the key. false when the key cannot be opened or written.
bool StoreRememberedText(RegistryKey& key, RegistryHive hive, const std::string& path, const std::string& name,
                         const std::string& value);

}  // namespace vqd
