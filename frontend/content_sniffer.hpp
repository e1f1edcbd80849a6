// Content sniffing: the media type a file's leading bytes declare, by file signature.
#pragma once

#include <optional>
#include <string_view>

namespace velmora {

// The media type of `bytes` when they begin with a known signature: images, audio, video, fonts,
// archives, documents, executables, and the three text kinds HTML, XML and shell script.
// Nothing when no signature matches; this sniffer never answers "text/plain".
[[nodiscard]] std::optional<std::string_view> sniff_content_type(std::string_view bytes) noexcept;

// The HTML rule (after the WHATWG MIME Sniffing Standard, 7.1): after any leading
// tab, line feed, form feed, carriage return or space, one of 17 tags, compared without regard to
// ASCII case, then a space or ">".
[[nodiscard]] bool looks_like_html(std::string_view bytes) noexcept;

}  // namespace velmora
