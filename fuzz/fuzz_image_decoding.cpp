// Fuzzes the picture decoders through the entry that image|from_bytes uses, PNG and ICO alike. The
// run's memory and time limits are tight (scripts/fuzz.sh), so that a small file that inflates to
// far more than its picture needs, or keeps the decoder busy, counts as a finding.
#include "bridge/dispatch/command_failure.hpp"
#include "modules/image/image_decoding.hpp"

#include <cstdint>
#include <cstdlib>
#include <span>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  try {
    const RgbaImage pixels = decode_image(std::span(bytes, size));
    // What comes back is a whole picture within the bounds.
    if (pixels.width == 0 || pixels.height == 0 || pixels.width > kMaxImageSide || pixels.height > kMaxImageSide ||
        pixels.rgba.size() != std::size_t{pixels.width} * pixels.height * 4 ||
        pixels.rgba.size() > kMaxRgbaImageBytes) {
      std::abort();
    }
  } catch (const CommandFailure&) {
    // A refusal with a text is the expected answer to a bad file.
  }
  return 0;
}
