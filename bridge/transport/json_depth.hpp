// Measuring how deep JSON text nests without building it, so hostile depth costs one linear scan.
#pragma once

#include <cstddef>
#include <string_view>

namespace velmora {

// Whether no array or object in `text` lies deeper than `limit` levels. Brackets inside strings
// do not count; the text need not be valid JSON (the parser judges that afterwards).
[[nodiscard]] bool json_depth_within(std::string_view text, std::size_t limit);

}  // namespace velmora
