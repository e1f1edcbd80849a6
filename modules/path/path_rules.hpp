// Lexical path rules of both platforms, for the path module: both are compiled and tested on
// every platform, and the module uses the one of the platform it runs on.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velmora {

// posix: "/" separates, a path starting with "/" is absolute.
// windows: "\" and "/" separate, output uses "\"; a path may start with a drive ("C:"), a UNC
// share ("\\server\share\"), or a bare separator (absolute on the current drive).
enum class PathStyle { posix, windows };

// No rule touches the file system: ".." removes the segment before it even where that segment is a
// link, as page scripts expect from a path library.

// Absolute: starts at a root. On windows "C:\x", "\x" and "\\server\share" are absolute; "C:x" is not.
[[nodiscard]] bool is_absolute_path(PathStyle style, std::string_view path);

// Collapses repeated separators, "." and ".." segments; keeps a trailing separator; "" gives ".".
[[nodiscard]] std::string normalize_path(PathStyle style, std::string_view path);

// Joins the non-empty parts with the separator and normalizes; no part gives ".".
[[nodiscard]] std::string join_paths(PathStyle style, std::span<const std::string> parts);

// Works from the last part back until the path is absolute (on windows: absolute and on a known
// drive or share), prefixing `current_directory` if it never becomes so; normalized, with no
// trailing separator.
[[nodiscard]] std::string resolve_paths(PathStyle style, std::span<const std::string> parts,
                                        std::string_view current_directory);

// The path up to its last segment, trailing separators ignored and removed; "." for a lone
// segment, the root for a root; on windows every separator of the answer is "\".
[[nodiscard]] std::string path_dirname(PathStyle style, std::string_view path);

// Whether `path`, joined under a folder, stays in it: relative (on windows without a drive too),
// and never climbing above its start with "..".
[[nodiscard]] bool stays_below(PathStyle style, std::string_view path);

// The last segment, trailing separators ignored; without `extension` when the segment ends with it
// and is longer than it.
[[nodiscard]] std::string path_basename(PathStyle style, std::string_view path,
                                        std::optional<std::string_view> extension = std::nullopt);

// The last segment's text from its last ".", unless that dot starts the segment (".profile") or
// the segment is ".."; "" when there is none.
[[nodiscard]] std::string path_extname(PathStyle style, std::string_view path);

}  // namespace velmora
