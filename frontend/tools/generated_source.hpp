// The C++ source that carries packed assets into the program as read-only data.
#pragma once

#include <string>

#include "frontend/tools/asset_pack.hpp"

namespace velmora::pack {

// A translation unit defining velmora::make_embedded_asset_store() (frontend/embedded_assets.hpp)
// over constant tables holding `packed`: one byte array per stream, the entries in slot order,
// the displacements and the hash key.
[[nodiscard]] std::string generate_embedded_store_source(const PackedAssets& packed);

}  // namespace velmora::pack
