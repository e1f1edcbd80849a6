// Makes and compares the per-run invoke key.
#include "bridge/key/invoke_key.hpp"

#include "bridge/key/secure_random.hpp"
#include "bridge/key/z85.hpp"

#include <array>
#include <stdexcept>

namespace velmora {

std::string make_invoke_key() { return make_invoke_key(fill_secure_random); }

std::string make_invoke_key(const RandomSource& source) {
  std::array<std::byte, 16> bytes{};
  std::string error;
  if (!source(bytes, error)) {
    throw std::runtime_error("no secure random bytes for the invoke key: " + error);
  }
  return *z85_encode(bytes);
}

bool invoke_keys_equal(std::string_view expected, std::string_view given) {
  // The length is public (always 20); only the content must not leak through timing.
  if (expected.size() != given.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    difference = static_cast<unsigned char>(difference | (expected[i] ^ given[i]));
  }
  return difference == 0;
}

}  // namespace velmora

namespace velmora {

bool opens_with_key(std::u16string_view text, std::string_view opening, std::string_view run_key) {
  const std::size_t length = opening.size() + run_key.size() + 1;
  if (text.size() < length) return false;
  std::string head(length, '\0');
  for (std::size_t i = 0; i < length; ++i) {
    if (text[i] > 0x7F) return false;  // the opening and the key are ASCII
    head[i] = static_cast<char>(text[i]);
  }
  return std::string_view(head).starts_with(opening) && head.back() == '"' &&
         invoke_keys_equal(run_key, std::string_view(head).substr(opening.size(), run_key.size()));
}

}  // namespace velmora
