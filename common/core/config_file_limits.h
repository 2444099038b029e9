// What a configuration file's register table can hold, for the programs
// that read it: a file beyond it is no configuration and is refused.
#pragma once

#include <cstddef>

namespace vqd {

// The most rows a register table has, the tuning rows included.
inline constexpr size_t kMaxConfigFileRows = 50;

}  // namespace vqd
