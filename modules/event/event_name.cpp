// The event name rule; ASCII only, so no locale decides what a letter is.
#include "modules/event/event_name.hpp"

#include <algorithm>

namespace velmora {
namespace {

bool allowed(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '/' || c == ':' || c == '_';
}

}  // namespace

bool is_valid_event_name(std::string_view name) {
  return !name.empty() && name.size() <= kMaxEventNameBytes && std::all_of(name.begin(), name.end(), allowed);
}

}  // namespace velmora
