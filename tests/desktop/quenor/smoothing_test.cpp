// Quenor's readings under the font smoothing in force look as plain line
// edits do, as the X server shows them (tests/quenor/gui/reading_pictures.h).
#include "tests/quenor/gui/reading_pictures.h"

namespace quenor_test {
namespace {

TEST_F(ReadingPictures, ReadingsLookAsPlainEditsAfterPolls) { PollAndCompare(); }

}  // namespace
}  // namespace quenor_test
