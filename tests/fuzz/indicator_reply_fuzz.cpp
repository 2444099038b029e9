// The bytes an indicator unit answers with: the frame check and content
// (DecodeIndicatorFrame) and the reading of a read reply must hold for any
// bytes of any length, append nothing to a frame they refuse, and read no
// more than there is.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "panels/talvik/core/indicator_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> received(data, data + size);
  std::vector<uint8_t> content = {0xA5};
  const talvik::FrameStatus status = talvik::DecodeIndicatorFrame(received, content);
  if (status != talvik::kFrameAccepted) {
    if (content.size() != 1) std::abort();
  } else if (content.size() < 3 || content.size() > size || content[1] != received[0] || content[2] != received[1]) {
    std::abort();
  }

  // The reading, of the decoded content and of the raw bytes alike.
  const std::vector<uint8_t>* replies[] = {&received, &content};
  for (const std::vector<uint8_t>* reply : replies) {
    const auto reading = talvik::ParseIndicatorReply(*reply);
    if (!reading) continue;
    if (reply->size() < 8 || reading->records.size() != (*reply)[7]) std::abort();
    if (reading->outputSelect.has_value() == reading->records.empty()) std::abort();
    const int output = reading->outputSelect.value_or(talvik::kIndicator);
    if (output < talvik::kIndicator || output > talvik::kOutputC) std::abort();
    if (output != talvik::kIndicator && (*reply)[0] != 0x40) std::abort();
    if (reading->name.size() + 14 + 7 * reading->records.size() > reply->size()) std::abort();
    for (char16_t c : reading->name)
      if (c == 0 || c > 0xFF) std::abort();
    for (const talvik::LineRecord& rec : reading->records)
      if (rec.line < -1 || rec.line > 2) std::abort();
  }
  return 0;
}
