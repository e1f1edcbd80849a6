// One pass over the text, tracking strings and their escapes, counting brackets and separators.
#include "bridge/transport/json_depth.hpp"

namespace velmora {

// Two flags keep string content apart from structure, and the scan returns at the first bracket or
// comma that passes a limit. `[1,2]` counts three values: one to start with, one for the bracket
// and one for the comma.
JsonBounds json_bounds(std::string_view text, std::size_t max_depth, std::size_t max_values) {
  std::size_t depth = 0;
  std::size_t values = 1;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        break;
      case '[':
      case '{':
        if (++depth > max_depth) return JsonBounds::too_deep;
        if (++values > max_values) return JsonBounds::too_many_values;
        break;
      case ',':
        if (++values > max_values) return JsonBounds::too_many_values;
        break;
      case ']':
      case '}':
        // The text may be invalid, so an unmatched closer leaves the depth at zero instead of
        // wrapping the unsigned counter.
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return JsonBounds::within;
}

}  // namespace velmora
