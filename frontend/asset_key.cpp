// Asset keys: how a normalised request path becomes a key, and which keys a store can hold.
#include "frontend/asset_key.hpp"

namespace velmora {

namespace {

// Turns request paths into keys and tests whether a key has the form a store accepts. Building a
// key drops empty and "." components but keeps "..", so the test has to follow it before any
// lookup; the helper here serves that test's drive-letter check.
bool is_ascii_letter(char c) noexcept { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::string make_asset_key(std::string_view normalised_path) {
  std::string key = "/";
  key.reserve(normalised_path.size() + 1);
  std::size_t start = 0;
  while (start <= normalised_path.size()) {
    std::size_t end = normalised_path.find_first_of("/\\", start);
    if (end == std::string_view::npos) {
      end = normalised_path.size();
    }
    const std::string_view component = normalised_path.substr(start, end - start);
    if (!component.empty() && component != ".") {
      // The key already begins with "/", so only later components add one: "a//./b\c" becomes
      // "/a/b/c", and an empty path stays "/".
      if (key.size() > 1) {
        key.push_back('/');
      }
      key.append(component);
    }
    start = end + 1;
  }
  return key;
}

bool is_storable_asset_key(std::string_view key) noexcept {
  if (key.size() < 2 || key.front() != '/') {
    return false;
  }
  if (key.find('\\') != std::string_view::npos || key.find('\0') != std::string_view::npos) {
    return false;
  }
  if (key.size() >= 3 && is_ascii_letter(key[1]) && key[2] == ':') {
    return false;
  }
  std::string_view rest = key.substr(1);
  for (;;) {
    const std::size_t end = rest.find('/');
    // For the last component end is npos, and substr then takes all that is left.
    const std::string_view component = rest.substr(0, end);
    if (component.empty() || component == "." || component == "..") {
      return false;
    }
    if (end == std::string_view::npos) {
      return true;
    }
    rest.remove_prefix(end + 1);
  }
}

}  // namespace velmora
