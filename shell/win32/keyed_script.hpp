// A page script of the shell that carries the run's key, and its reports: the host acts on no
// report that lacks the key, so no page can fake one.
#pragma once

#include "WebView2.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// `script` with its one key placeholder ("/*__VELMORA_KEY__*/", inside a string literal)
// replaced by `key`. Throws std::logic_error when the script has no placeholder.
[[nodiscard]] std::string keyed_script(std::string_view script, std::string_view key);

// The text of a report that opens with `opening`, then `key` (see opens_with_key), and is at most
// `most_bytes` long; none for any other message. Measured and keyed before it is converted: a
// page's own message may be of any size, and only the script knows the key.
[[nodiscard]] std::optional<std::string> keyed_report(ICoreWebView2WebMessageReceivedEventArgs* args,
                                                      std::string_view opening, std::string_view key,
                                                      std::size_t most_bytes);

}  // namespace velmora
