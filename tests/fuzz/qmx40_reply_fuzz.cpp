// A QMX40 display unit's read reply: the parse must hold for any bytes of
// any length, take nothing from a reply too short for every code, and each
// series' list must turn every code into one its writes can send.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "panels/dorvane/core/display_frames.h"
#include "panels/dorvane40/core/qmx40_profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const dorvane::DisplayProfile& profile = dorvane40::Qmx40DisplayProfile();
  const std::vector<uint8_t> reply(data, data + size);
  const auto parsed = dorvane::ParseDisplayReadReply(profile.frame, reply);
  if (size < profile.frame.ReplyLengthNeeded()) {
    if (parsed) std::abort();
    return 0;
  }
  if (!parsed || parsed->screenCount < 1 || parsed->screenCount > 4 ||
      parsed->codes.size() != static_cast<size_t>(profile.frame.Lines()))
    std::abort();
  for (const dorvane::DisplaySeries& series : profile.series) {
    std::vector<uint8_t> codes;
    for (uint8_t code : parsed->codes) {
      const int index = series.lines1to4.IndexOfCode(code);
      if (index < 0 || index >= series.lines1to4.Size()) std::abort();
      const uint8_t mapped = series.lines1to4.CodeAt(index);
      // A code of the list comes back as itself, any other as an empty line.
      bool known = false;
      for (uint8_t c : series.lines1to4.codes) known |= c == code;
      if (mapped != (known ? code : panels::kEmptyDisplayLine)) std::abort();
      codes.push_back(mapped);
    }
    const std::vector<uint8_t> frame = dorvane::BuildDisplayWriteFrame(profile.frame, 3, parsed->timeS, codes);
    const auto again = dorvane::ParseDisplayReadReply(profile.frame, frame);
    if (!again || again->codes != codes || frame.size() != profile.frame.WriteFrameLength()) std::abort();
  }
  return 0;
}
