// Measuring JSON text without building it (how deep it nests, how many values it holds), so hostile
// shapes cost one linear scan.
#pragma once

#include <cstddef>
#include <limits>
#include <string_view>

namespace velmora {

enum class JsonBounds {
  within,
  too_deep,        // an array or object lies deeper than the depth limit
  too_many_values  // more values than the value limit
};

// Whether `text` nests no deeper than `max_depth` levels and holds at most `max_values` values.
// Values are counted from the separators and brackets outside strings, as one more than the
// commas and opening brackets: never fewer than a parser would make. The text need not be valid
// JSON (the parser judges that afterwards).
[[nodiscard]] JsonBounds json_bounds(std::string_view text, std::size_t max_depth,
                                     std::size_t max_values = std::numeric_limits<std::size_t>::max());

// Whether no array or object in `text` lies deeper than `limit` levels.
[[nodiscard]] inline bool json_depth_within(std::string_view text, std::size_t limit) {
  return json_bounds(text, limit) == JsonBounds::within;
}

}  // namespace velmora
