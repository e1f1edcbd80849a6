// Text from a page is UTF-16 and may hold lone surrogates, which JSON.stringify writes as \uD800-
// style escapes and a strict parser refuses; the web platform reads them as U+FFFD, and so do we.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// `json` with every \u escape of a lone surrogate (a high one not followed by a low one's escape,
// or a low one alone) replaced by \uFFFD, as TextEncoder would encode the string it stands for; or
// nothing when there is none, so well-formed text is not copied. The length stays the same, so a
// limit measured before still holds. The text need not be valid JSON: the parser judges that.
[[nodiscard]] std::optional<std::string> lone_surrogates_replaced(std::string_view json);

}  // namespace velmora
