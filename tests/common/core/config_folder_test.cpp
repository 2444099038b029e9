/*
 * Checks how the per-user configuration folder is chosen, first from three candidate strings
 * alone, then from the environment and the running user's passwd entry. The second test also shows
 * that the registry root and the port folder follow that one choice, and that a variable changed
 * between two calls shows in the later one.
 */
#include "common/core/config_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "common/core/port_map.h"
#include "common/core/registry.h"
#include "tests/support/scoped_env.h"

namespace vqd {
namespace {

using test::ScopedEnv;

TEST(ConfigFolder, XdgConfigHomeThenHomeThenThePasswdEntry) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* passwdHome;
    std::string folder;
  };
  // A candidate counts only as an absolute path; the XDG value is taken as it is, while a home
  // gets "/.config" appended.
  const Case cases[] = {
      {"/srv/config", "/home/a", "/home/b", "/srv/config"},
      {"", "/home/a", "/home/b", "/home/a/.config"},
      {nullptr, "/home/a", "/home/b", "/home/a/.config"},
      {"config", "/home/a", "/home/b", "/home/a/.config"},  // relative: not valid
      {nullptr, nullptr, "/home/b", "/home/b/.config"},
      {nullptr, "", "/home/b", "/home/b/.config"},
      {nullptr, "home/a", "/home/b", "/home/b/.config"},
      {nullptr, nullptr, "", ""},  // nowhere: no folder, never "/.config"
      {nullptr, nullptr, nullptr, ""},
      {"", "", "relative", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " " + (c.home ? c.home : "(unset)") + " " +
                 (c.passwdHome ? c.passwdHome : "(none)"));
    EXPECT_EQ(ConfigFolderFrom(c.xdg, c.home, c.passwdHome), c.folder);
  }
}

TEST(ConfigFolder, RegistryAndPortFolderShareIt) {
  ScopedEnv noPorts("VQD_PORTS", nullptr);
  ScopedEnv noConfig("XDG_CONFIG_HOME", nullptr);
  ScopedEnv noHome("HOME", nullptr);
  const passwd* pw = getpwuid(getuid());
  ASSERT_NE(pw, nullptr);
  // Copied at once, because getpwuid returns static storage that a later passwd lookup may
  // overwrite.
  const std::string config = std::string(pw->pw_dir) + "/.config";
  EXPECT_EQ(UserConfigFolder(), config);
  EXPECT_EQ(RegistryRoot(), config + "/vqd/registry");
  EXPECT_EQ(PortFolder(), config + "/vqd/ports/");

  // HOME is still unset here, so these paths can come only from XDG_CONFIG_HOME.
  ScopedEnv xdg("XDG_CONFIG_HOME", "/srv/config");
  EXPECT_EQ(RegistryRoot(), "/srv/config/vqd/registry");
  EXPECT_EQ(PortFolder(), "/srv/config/vqd/ports/");
}

}  // namespace
}  // namespace vqd
