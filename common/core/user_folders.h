// The user's folders: home, the XDG base folders, and making a folder path.
#pragma once

#include <string>
#include <sys/types.h>

namespace vqd {

// $HOME, else the password database's home folder; empty when neither says.
std::string HomeFolder();

// An XDG base folder: the environment variable's value when it is an
// absolute path (a relative one is not valid and is ignored like an unset
// one), else HomeFolder() + fallback ("/.config", "/.local/share").
std::string XdgFolder(const char* variable, const char* fallback);

// Makes every missing folder of an absolute path with the given mode; true
// when the path is a folder afterwards.
bool MakeFolders(const std::string& path, mode_t mode);

}  // namespace vqd
