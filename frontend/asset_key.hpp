// Asset keys: how a normalised request path becomes a key, and which keys a store can hold.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

// The candidate key for a normalised path: "/" followed by the
// path's components, split at "/" and at "\", without empty and "." components, joined by "/".
// ".." components are kept as they are; such a key can never be stored (see below).
[[nodiscard]] std::string make_asset_key(std::string_view normalised_path);

// Whether a store can hold `key`: "/" followed by one or more components separated by single "/",
// none empty, "." or "..", none holding a "\" or a NUL byte, the first not starting with a drive
// letter and a colon ("C:"). The packer refuses other keys, and the resolver does not look them
// up, so a request path can never name anything outside the packed tree.
[[nodiscard]] bool is_storable_asset_key(std::string_view key) noexcept;

}  // namespace velmora
