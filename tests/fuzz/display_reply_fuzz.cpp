// A display unit's read reply: the parse must hold for any bytes of any
// length, take nothing from a reply too short for every code, and give a
// layout that a write frame carries back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "panels/dorvane/core/display_frames.h"
#include "panels/dorvane/core/display_profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const dorvane::DisplayFrameLayout& layout = dorvane::VqdDisplayProfile().frame;
  const std::vector<uint8_t> reply(data, data + size);
  const auto parsed = dorvane::ParseDisplayReadReply(layout, reply);
  if (size < layout.ReplyLengthNeeded()) {
    if (parsed) std::abort();
    return 0;
  }
  if (!parsed || parsed->screenCount < 1 || parsed->screenCount > 8 ||
      parsed->codes.size() != static_cast<size_t>(layout.Lines()))
    std::abort();
  const std::vector<uint8_t> frame =
      dorvane::BuildDisplayWriteFrame(layout, parsed->screenCount, parsed->timeS, parsed->codes);
  const auto again = dorvane::ParseDisplayReadReply(layout, frame);
  if (!again || again->screenCount != parsed->screenCount || again->timeS != parsed->timeS ||
      again->codes != parsed->codes)
    std::abort();
  return 0;
}
