// Making folders the programs keep their files in.
#pragma once

#include <sys/types.h>

#include <string>

namespace vqd {

// Makes every missing folder of an absolute path with the given mode; true
// when the path is a folder afterwards.
bool MakeFolders(const std::string& path, mode_t mode);

}  // namespace vqd
