#include "common/core/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "tests/support/device_node.h"
#include "tests/support/fifo.h"
#include "tests/support/scoped_env.h"

namespace vqd {
namespace {

namespace fs = std::filesystem;

// Points the registry at a fresh temporary folder for each test.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(tmp_.Path().empty()); }

  fs::path KeyFile(const std::string& hive, const std::string& rel) const {
    if (hive == "HKEY_LOCAL_MACHINE") return dir_ / "machine" / rel;
    return dir_ / "vqd" / "registry" / hive / rel;
  }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  test::TempDir tmp_;
  const fs::path dir_{tmp_.Path()};
  test::ScopedEnv configHome_{"XDG_CONFIG_HOME", dir_.string()};
  test::ScopedEnv machineHive_{kMachineRegistryVariable, (dir_ / "machine").string()};
};

TEST_F(RegistryTest, RootFollowsXdgConfigHome) {
  EXPECT_EQ(RegistryRoot(), (dir_ / "vqd" / "registry").string());
  const char* home = std::getenv("HOME");
  if (home && *home) {
    setenv("XDG_CONFIG_HOME", "", 1);
    EXPECT_EQ(RegistryRoot(), std::string(home) + "/.config/vqd/registry");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(RegistryRoot(), std::string(home) + "/.config/vqd/registry");
  }
}

TEST_F(RegistryTest, MachineHiveIsSystemWideUnlessOverridden) {
  EXPECT_EQ(RegistryHiveFolder(RegistryHive::LocalMachine), (dir_ / "machine").string());
  EXPECT_EQ(RegistryHiveFolder(RegistryHive::CurrentUser), (dir_ / "vqd" / "registry" / "HKEY_CURRENT_USER").string());
  for (const char* passedOver : {"", "relative/folder"}) {
    setenv(kMachineRegistryVariable, passedOver, 1);
    EXPECT_EQ(RegistryHiveFolder(RegistryHive::LocalMachine), "/var/lib/vqd/registry/HKEY_LOCAL_MACHINE");
  }
  unsetenv(kMachineRegistryVariable);
  EXPECT_EQ(RegistryHiveFolder(RegistryHive::LocalMachine), kMachineRegistryFolder);
}

TEST_F(RegistryTest, MachineKeysAreReadableByEveryoneAndKeepTheirPermissions) {
  const mode_t oldMask = umask(022);
  RegistryKey key;
  ASSERT_TRUE(key.Create(RegistryHive::LocalMachine, "Software\\ConfVQD_LED"));
  const fs::path file = KeyFile("HKEY_LOCAL_MACHINE", "Software/ConfVQD_LED.reg");
  struct stat st {};
  ASSERT_EQ(stat(file.parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  ASSERT_TRUE(key.SetString("COM port", "COM3"));
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  // An administrator let a group write the key: a rewrite keeps that.
  ASSERT_EQ(chmod(file.c_str(), 0664), 0);
  ASSERT_TRUE(key.SetString("COM port", "COM4"));
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0664u);
  std::string value;
  EXPECT_TRUE(key.QueryString("COM port", value, 5));
  EXPECT_EQ(value, "COM4");
  umask(oldMask);
}

TEST_F(RegistryTest, MachineHiveThatCannotBeMadeFailsCreate) {
  // Where the hive folder cannot be made (no rights, or something else in
  // the way) no key opens and nothing is stored.
  std::ofstream(dir_ / "machine") << "in the way";
  RegistryKey key;
  EXPECT_FALSE(key.Create(RegistryHive::LocalMachine, "Software\\ConfVQD_LED"));
  EXPECT_FALSE(key.SetString("COM port", "COM2"));
  EXPECT_EQ(Read(dir_ / "machine"), "in the way");
  // The user's hive is not touched by it.
  EXPECT_TRUE(key.Create(RegistryHive::CurrentUser, "Software\\ConfVQD_LED"));
}

TEST_F(RegistryTest, RememberedTextFallsBackAndReplacesWhatDoesNotFit) {
  RegistryKey key;
  const fs::path file = KeyFile("HKEY_LOCAL_MACHINE", "Software/ConfVQD_LED.reg");
  // Missing: the fallback, stored in its place.
  EXPECT_EQ(LoadRememberedText(key, RegistryHive::LocalMachine, "Software\\ConfVQD_LED", "COM port", 5, "COM1"), "COM1");
  EXPECT_FALSE(key.IsOpen());
  EXPECT_EQ(Read(file), "\"COM port\"=sz:\"COM1\"\n");
  EXPECT_TRUE(StoreRememberedText(key, RegistryHive::LocalMachine, "Software\\ConfVQD_LED", "COM port", "COM7"));
  EXPECT_FALSE(key.IsOpen());
  EXPECT_EQ(LoadRememberedText(key, RegistryHive::LocalMachine, "Software\\ConfVQD_LED", "COM port", 5, "COM1"), "COM7");
  // Too long for the buffer: replaced by the fallback.
  EXPECT_TRUE(StoreRememberedText(key, RegistryHive::LocalMachine, "Software\\ConfVQD_LED", "COM port", "COM10"));
  EXPECT_EQ(LoadRememberedText(key, RegistryHive::LocalMachine, "Software\\ConfVQD_LED", "COM port", 5, "COM1"), "COM1");
  EXPECT_EQ(Read(file), "\"COM port\"=sz:\"COM1\"\n");
  // A key that cannot be opened: the fallback, nothing written.
  fs::remove_all(dir_ / "machine");
  std::ofstream(dir_ / "machine") << "in the way";
  EXPECT_EQ(LoadRememberedText(key, RegistryHive::LocalMachine, "Software\\ConfVQD_LED", "COM port", 5, "COM2"), "COM2");
  EXPECT_FALSE(StoreRememberedText(key, RegistryHive::LocalMachine, "Software\\ConfVQD_LED", "COM port", "COM3"));
  EXPECT_EQ(Read(dir_ / "machine"), "in the way");
}

// A FIFO or a device where a key file belongs, or at the end of the key
// file's link (reading it would wait for a writer, or never end), is a key
// without values: the program starts with the fallback at once, a value
// cannot be stored, and the FIFO or device stays as it is.
TEST_F(RegistryTest, AFifoOrDeviceInPlaceOfAKeyFileIsAKeyWithoutValues) {
  const struct {
    RegistryHive hive;
    const char* hiveFolder;
    const char* path;
    const char* file;
  } keys[] = {
      {RegistryHive::LocalMachine, "HKEY_LOCAL_MACHINE", "Software\\ConfVQD_LED", "Software/ConfVQD_LED.reg"},
      {RegistryHive::CurrentUser, "HKEY_CURRENT_USER", "Software\\MirtalParam", "Software/MirtalParam.reg"},
  };
  enum class Kind { kFifo, kLinkToFifo, kDevice, kLinkToDevice };
  bool deviceMade = true;
  std::string whyNoDevice;
  for (const auto& c : keys) {
    for (Kind kind : {Kind::kFifo, Kind::kLinkToFifo, Kind::kDevice, Kind::kLinkToDevice}) {
      SCOPED_TRACE(std::string(c.file) + " kind " + std::to_string(static_cast<int>(kind)));
      const fs::path file = KeyFile(c.hiveFolder, c.file);
      fs::create_directories(file.parent_path());
      fs::remove(file);
      const bool linked = kind == Kind::kLinkToFifo || kind == Kind::kLinkToDevice;
      const fs::path target = linked ? dir_ / "elsewhere" : file;
      fs::remove(target);
      if (linked) fs::create_symlink(target, file);
      std::optional<test::Fifo> fifo;
      std::optional<test::DeviceNode> node;
      if (kind == Kind::kFifo || kind == Kind::kLinkToFifo) {
        fifo.emplace(target.string());
        ASSERT_TRUE(fifo->Made());
        ASSERT_EQ(chmod(target.c_str(), 0666), 0);
      } else {
        node.emplace(target.string());
        if (!node->Made()) {
          deviceMade = false;
          whyNoDevice = node->WhyNot();
          continue;
        }
      }

      RegistryKey key;
      ASSERT_TRUE(key.Create(c.hive, c.path));
      std::string value;
      EXPECT_FALSE(key.QueryString("COM port", value, 5));
      EXPECT_FALSE(key.SetString("COM port", "COM2"));
      key.Close();
      EXPECT_EQ(LoadRememberedText(key, c.hive, c.path, "COM port", 5, "COM1"), "COM1");
      EXPECT_FALSE(StoreRememberedText(key, c.hive, c.path, "COM port", "COM3"));
      EXPECT_EQ(linked, fs::is_symlink(file));
      if (fifo) {
        EXPECT_TRUE(fs::is_fifo(target));
        EXPECT_FALSE(fifo->Unblocked());
      } else {
        EXPECT_TRUE(node->StillADevice());
      }
      // Nothing was left beside it.
      EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
    }
  }
  if (!deviceMade) GTEST_SKIP() << "the device node's cases: " << whyNoDevice;
}

TEST_F(RegistryTest, CreateSetAndQueryRoundTrip) {
  RegistryKey key;
  ASSERT_TRUE(key.Create(RegistryHive::CurrentUser, "Software\\MirtalParam"));
  EXPECT_TRUE(key.IsOpen());
  const fs::path file = KeyFile("HKEY_CURRENT_USER", "Software/MirtalParam.reg");
  EXPECT_TRUE(fs::is_regular_file(file));
  struct stat st {};
  ASSERT_EQ(stat(file.parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  std::string value = "untouched";
  EXPECT_FALSE(key.QueryString("COM port", value, 10));  // missing
  EXPECT_EQ(value, "untouched");

  ASSERT_TRUE(key.SetString("COM port", "COM1"));
  ASSERT_TRUE(key.SetString("Имя", "Порт \"НЕТ\"\\ с\nпереводом"));
  EXPECT_EQ(Read(file), "\"COM port\"=sz:\"COM1\"\n\"Имя\"=sz:\"Порт \\\"НЕТ\\\"\\\\ с\\nпереводом\"\n");

  // Values are read from the file, also through another key object.
  RegistryKey again;
  ASSERT_TRUE(again.Create(RegistryHive::CurrentUser, "Software\\MirtalParam"));
  EXPECT_TRUE(again.QueryString("COM port", value, 10));
  EXPECT_EQ(value, "COM1");
  EXPECT_TRUE(again.QueryString("Имя", value, 100));
  EXPECT_EQ(value, "Порт \"НЕТ\"\\ с\nпереводом");

  // Setting a value again replaces it in place.
  ASSERT_TRUE(key.SetString("COM port", "НЕТ"));
  EXPECT_TRUE(key.QueryString("COM port", value, 10));
  EXPECT_EQ(value, "НЕТ");
  EXPECT_EQ(Read(file).find("\"COM port\""), 0u);

  // The other hive is another folder.
  RegistryKey machine;
  ASSERT_TRUE(machine.Create(RegistryHive::LocalMachine, "Software\\ConfVQD_LED"));
  EXPECT_TRUE(fs::is_regular_file(KeyFile("HKEY_LOCAL_MACHINE", "Software/ConfVQD_LED.reg")));
  EXPECT_FALSE(machine.QueryString("COM port", value, 10));

  key.Close();
  EXPECT_FALSE(key.IsOpen());
  EXPECT_FALSE(key.QueryString("COM port", value, 10));
  EXPECT_FALSE(key.SetString("COM port", "COM2"));
}

TEST_F(RegistryTest, QueryRefusesTooLongTextsAndNumbers) {
  RegistryKey key;
  ASSERT_TRUE(key.Create(RegistryHive::CurrentUser, "Software\\MirtalParam"));
  std::string value;

  // maxChars counts characters with the terminator, not bytes.
  ASSERT_TRUE(key.SetString("port", "ПОРТ567890"));  // 10 characters
  EXPECT_FALSE(key.QueryString("port", value, 10));
  EXPECT_TRUE(key.QueryString("port", value, 11));
  ASSERT_TRUE(key.SetString("port", "ПОРТ56789"));  // 9 characters, 13 bytes
  EXPECT_TRUE(key.QueryString("port", value, 10));
  EXPECT_EQ(value, "ПОРТ56789");
  ASSERT_TRUE(key.SetString("port", "COM10"));  // does not fit five characters
  EXPECT_FALSE(key.QueryString("port", value, 5));
  ASSERT_TRUE(key.SetString("empty", ""));
  EXPECT_TRUE(key.QueryString("empty", value, 1));
  EXPECT_EQ(value, "");
  EXPECT_FALSE(key.QueryString("empty", value, 0));

  // A number is not a text, and a text stored over it is.
  ASSERT_TRUE(key.SetDword("COM port", 10));
  EXPECT_FALSE(key.QueryString("COM port", value, 10));
  EXPECT_NE(Read(KeyFile("HKEY_CURRENT_USER", "Software/MirtalParam.reg")).find("\"COM port\"=dword:0000000a\n"),
            std::string::npos);
  ASSERT_TRUE(key.SetString("COM port", "COM3"));
  EXPECT_TRUE(key.QueryString("COM port", value, 10));
  EXPECT_EQ(value, "COM3");
}

TEST_F(RegistryTest, KeyPathsStayInsideTheRegistry) {
  RegistryKey key;
  for (const char* path : {"", "Software\\", "\\Software", "Software\\\\Param", "..", "Software\\..\\..\\x",
                           ".", "Software\\.", "../escape", "Software\\a/b", "/etc/passwd"}) {
    EXPECT_FALSE(key.Create(RegistryHive::CurrentUser, path)) << path;
    EXPECT_FALSE(key.IsOpen());
  }
  // Nothing was made outside the hive folders.
  for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
    const std::string rel = fs::relative(entry.path(), dir_).string();
    EXPECT_TRUE(rel == "vqd" || rel.rfind("vqd/registry", 0) == 0) << rel;
    EXPECT_TRUE(entry.is_directory()) << rel;
  }
  EXPECT_TRUE(key.Create(RegistryHive::CurrentUser, "Software\\..x\\a.b"));
  EXPECT_TRUE(fs::is_regular_file(KeyFile("HKEY_CURRENT_USER", "Software/..x/a.b.reg")));
}

TEST_F(RegistryTest, UnwritableRootFailsCreate) {
  // A file stands where the registry folder should be.
  fs::create_directories(dir_ / "vqd");
  std::ofstream(dir_ / "vqd" / "registry") << "not a folder";
  RegistryKey key;
  EXPECT_FALSE(key.Create(RegistryHive::CurrentUser, "Software\\MirtalParam"));
  EXPECT_FALSE(key.IsOpen());
  EXPECT_FALSE(key.SetString("COM port", "COM1"));
  std::string value;
  EXPECT_FALSE(key.QueryString("COM port", value, 10));
  EXPECT_EQ(Read(dir_ / "vqd" / "registry"), "not a folder");

  // A folder stands where the key file should be.
  setenv("XDG_CONFIG_HOME", (dir_ / "other").c_str(), 1);
  fs::create_directories(dir_ / "other" / "vqd" / "registry" / "HKEY_CURRENT_USER" / "Software" / "MirtalParam.reg");
  EXPECT_FALSE(key.Create(RegistryHive::CurrentUser, "Software\\MirtalParam"));
}

TEST_F(RegistryTest, RewriteKeepsLinesItDoesNotUnderstand) {
  RegistryKey key;
  ASSERT_TRUE(key.Create(RegistryHive::CurrentUser, "Software\\MirtalParam"));
  const fs::path file = KeyFile("HKEY_CURRENT_USER", "Software/MirtalParam.reg");
  const std::string garbled =
      "# hand-written note\n"
      "\n"
      "\"COM port\"=sz:\"COM7\n"          // no closing quote
      "\"Binary\"=hex:01,02\n"            // a type this layer does not know
      "\"Num\"=dword:12\n"                // too few digits
      "\"Bad escape\"=sz:\"a\\qb\"\n"
      "\"Windows\"=sz:\"COM4\"\r\n"       // CR LF line end
      "\xFF\xFE broken bytes";             // no line end at all
  std::ofstream(file, std::ios::binary) << garbled;

  std::string value;
  EXPECT_FALSE(key.QueryString("COM port", value, 10));
  EXPECT_FALSE(key.QueryString("Bad escape", value, 10));
  EXPECT_TRUE(key.QueryString("Windows", value, 10));
  EXPECT_EQ(value, "COM4");

  ASSERT_TRUE(key.SetString("COM port", "COM1"));
  ASSERT_TRUE(key.SetString("Windows", "COM5"));
  EXPECT_EQ(Read(file),
            "# hand-written note\n"
            "\n"
            "\"COM port\"=sz:\"COM7\n"
            "\"Binary\"=hex:01,02\n"
            "\"Num\"=dword:12\n"
            "\"Bad escape\"=sz:\"a\\qb\"\n"
            "\"Windows\"=sz:\"COM5\"\n"
            "\xFF\xFE broken bytes\n"
            "\"COM port\"=sz:\"COM1\"\n");
  EXPECT_TRUE(key.QueryString("COM port", value, 10));
  EXPECT_EQ(value, "COM1");
  // No temporary file is left behind.
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(file.parent_path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1u);
}

TEST_F(RegistryTest, AKeyFileThatIsALinkIsWrittenThrough) {
  // The user keeps the key file elsewhere (a dotfiles folder) and links it
  // in; one link is relative and leads through a second link.
  fs::create_directories(dir_ / "dotfiles");
  const fs::path kept = dir_ / "dotfiles" / "mirtal.reg";
  std::ofstream(kept, std::ios::binary) << "# mine\n";
  const fs::path folder = KeyFile("HKEY_CURRENT_USER", "Software");
  fs::create_directories(folder);
  fs::create_symlink(kept, dir_ / "dotfiles" / "current.reg");
  fs::create_symlink("../../../../dotfiles/current.reg", folder / "MirtalParam.reg");

  RegistryKey key;
  ASSERT_TRUE(key.Create(RegistryHive::CurrentUser, "Software\\MirtalParam"));
  ASSERT_TRUE(key.SetString("COM port", "COM2"));
  ASSERT_TRUE(key.SetDword("Count", 10));
  EXPECT_TRUE(fs::is_symlink(folder / "MirtalParam.reg"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "dotfiles" / "current.reg"));
  EXPECT_EQ(Read(kept), "# mine\n\"COM port\"=sz:\"COM2\"\n\"Count\"=dword:0000000a\n");
  std::string value;
  EXPECT_TRUE(key.QueryString("COM port", value, 10));
  EXPECT_EQ(value, "COM2");
  // No temporary file is left beside the link or the file.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "dotfiles"), fs::directory_iterator()), 2);

  // A link to a file that is not there yet: the file is made where it points.
  fs::remove(kept);
  ASSERT_TRUE(key.SetString("COM port", "COM3"));
  EXPECT_TRUE(fs::is_symlink(folder / "MirtalParam.reg"));
  EXPECT_EQ(Read(kept), "\"COM port\"=sz:\"COM3\"\n");
}

TEST_F(RegistryTest, WritesFailCleanlyWhenTheKeyFolderVanishes) {
  RegistryKey key;
  ASSERT_TRUE(key.Create(RegistryHive::CurrentUser, "Software\\MirtalParam"));
  ASSERT_TRUE(key.SetString("COM port", "COM2"));
  // The folder disappears while the key is open: writing fails cleanly.
  fs::remove_all(dir_ / "vqd");
  EXPECT_FALSE(key.SetString("COM port", "COM3"));
  std::string value;
  EXPECT_FALSE(key.QueryString("COM port", value, 10));
}

}  // namespace
}  // namespace vqd
