// Filling the placeholder of an embedded page script: the Windows shell wraps and keys its
// scripts by text, since the engine takes each document-start script as one string.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

// `script` with its one `placeholder` replaced by `text`. Throws std::logic_error when the script
// lacks it: an embedded script of ours was built wrong.
[[nodiscard]] std::string fill_placeholder(std::string_view script, std::string_view placeholder, std::string_view text);

}  // namespace velmora
