// The per-run invoke key that every call carries back: 16 secure random bytes as 20 Z85 characters.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace velmora {

using RandomSource = std::function<bool(std::span<std::byte> out, std::string& error)>;

// Throws std::runtime_error when no random bytes can be had: start-up cannot go on without a key.
[[nodiscard]] std::string make_invoke_key();
[[nodiscard]] std::string make_invoke_key(const RandomSource& source);

// Compares in time that does not depend on where the texts differ.
[[nodiscard]] bool invoke_keys_equal(std::string_view expected, std::string_view given);

// Whether `text` begins with `opening` (ASCII), then the run's key, then a closing quote: a keyed
// message in the UTF-16 form an engine hands it over, compared before any of it is converted, so
// that a page without the key cannot have the host convert millions of characters. The key's
// characters are compared in constant time.
[[nodiscard]] bool opens_with_key(std::u16string_view text, std::string_view opening, std::string_view run_key);

}  // namespace velmora
