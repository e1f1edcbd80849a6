// The asset store compiled into the program: the start page, its script and its stylesheet.
#pragma once

#include "frontend/asset_store.hpp"

namespace velmora {

// The store over the tables that the build step generated (frontend/tools/pack_assets.cpp). The
// record is small and points at read-only data of the executable; make it once at start-up.
[[nodiscard]] AssetStore make_embedded_asset_store() noexcept;

}  // namespace velmora
