// The path rules: a path is a root (possibly empty) and segments; each rule works on that split.
#include "modules/path/path_rules.hpp"

#include <algorithm>

#include <vector>

namespace velmora {
namespace {

bool is_separator(PathStyle style, char c) { return c == '/' || (style == PathStyle::windows && c == '\\'); }

char separator_of(PathStyle style) { return style == PathStyle::windows ? '\\' : '/'; }

bool is_drive_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The root as written: its length in the text, the device it names ("C:", "\\server\share") and
// whether it ends at a separator (the path is then absolute on that device).
struct Root {
  std::size_t length = 0;
  std::string device;
  bool rooted = false;
};

Root root_of(PathStyle style, std::string_view path) {
  if (path.empty()) return {};
  if (style == PathStyle::posix) return path[0] == '/' ? Root{1, "", true} : Root{};

  const auto sep = [&](std::size_t i) { return i < path.size() && is_separator(style, path[i]); };
  if (sep(0) && sep(1)) {
    // "\\server\share": both names non-empty, else it is only a rooted path.
    std::size_t server_end = 2;
    while (server_end < path.size() && !sep(server_end)) ++server_end;
    std::size_t share_end = server_end + 1;
    while (share_end < path.size() && !sep(share_end)) ++share_end;
    if (server_end > 2 && server_end < path.size() && share_end > server_end + 1) {
      std::string device = "\\\\";
      device.append(path.substr(2, server_end - 2)).append("\\").append(path.substr(server_end + 1, share_end - server_end - 1));
      return {sep(share_end) ? share_end + 1 : share_end, std::move(device), true};
    }
    return {1, "", true};
  }
  if (sep(0)) return {1, "", true};
  if (path.size() >= 2 && is_drive_letter(path[0]) && path[1] == ':') {
    return {sep(2) ? 3u : 2u, std::string(path.substr(0, 2)), sep(2)};
  }
  return {};
}

struct SplitPath {
  Root root;
  std::vector<std::string_view> segments;  // none empty
  bool trailing_separator = false;
};

SplitPath split(PathStyle style, std::string_view path) {
  SplitPath split{root_of(style, path), {}, false};
  std::size_t start = split.root.length;
  for (std::size_t i = start; i <= path.size(); ++i) {
    if (i == path.size() || is_separator(style, path[i])) {
      if (i > start) split.segments.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  split.trailing_separator = path.size() > split.root.length && is_separator(style, path.back());
  return split;
}

// Drops "." and resolves ".." against the segment before it; ".." above a root is dropped, above a
// relative start kept.
std::vector<std::string_view> collapse(const std::vector<std::string_view>& segments, bool rooted) {
  std::vector<std::string_view> kept;
  for (const std::string_view segment : segments) {
    if (segment == ".") continue;
    if (segment == "..") {
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
      } else if (!rooted) {
        kept.push_back(segment);
      }
      continue;
    }
    kept.push_back(segment);
  }
  return kept;
}

std::string root_text(PathStyle style, const Root& root) {
  std::string text = root.device;
  if (root.rooted) text += separator_of(style);
  return text;
}

std::string format(PathStyle style, const Root& root, const std::vector<std::string_view>& segments, bool trailing) {
  std::string text = root_text(style, root);
  if (segments.empty()) {
    if (!root.rooted) text += trailing ? std::string(".") + separator_of(style) : ".";
    return text;
  }
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) text += separator_of(style);
    text.append(segments[i]);
  }
  if (trailing) text += separator_of(style);
  return text;
}

bool same_device(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
  }
  return true;
}

// The end of the last segment, past trailing separators but never into the root.
std::size_t end_of_last_segment(PathStyle style, std::string_view path, std::size_t root_length) {
  std::size_t end = path.size();
  while (end > root_length && is_separator(style, path[end - 1])) --end;
  return end;
}

}  // namespace

bool is_absolute_path(PathStyle style, std::string_view path) { return root_of(style, path).rooted; }

std::string normalize_path(PathStyle style, std::string_view path) {
  const SplitPath parts = split(style, path);
  return format(style, parts.root, collapse(parts.segments, parts.root.rooted), parts.trailing_separator);
}

std::string join_paths(PathStyle style, std::span<const std::string> parts) {
  std::string joined;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    if (!joined.empty()) joined += separator_of(style);
    joined += part;
  }
  return normalize_path(style, joined);
}

std::string resolve_paths(PathStyle style, std::span<const std::string> parts, std::string_view current_directory) {
  Root resolved;  // the device found so far, and whether an absolute part was met
  bool device_known = style == PathStyle::posix;
  // The parts that count, last first; joined in order once at the end, so the work stays linear
  // in the number of segments however many parts there are.
  std::vector<std::vector<std::string_view>> taken;

  const auto take = [&](std::string_view path) {
    if (path.empty() || (resolved.rooted && device_known)) return;
    const SplitPath part = split(style, path);
    if (!part.root.device.empty()) {
      // A part on another drive than the one already chosen plays no part.
      if (device_known && !same_device(part.root.device, resolved.device)) return;
      if (!device_known) {
        resolved.device = part.root.device;
        device_known = true;
      }
    }
    if (resolved.rooted) return;
    taken.push_back(part.segments);
    resolved.rooted = part.root.rooted;
  };

  for (auto part = parts.rbegin(); part != parts.rend(); ++part) take(*part);
  take(current_directory);
  std::vector<std::string_view> tail;  // segments, first to last
  for (auto part = taken.rbegin(); part != taken.rend(); ++part) tail.insert(tail.end(), part->begin(), part->end());
  // Still relative: the current directory is on another drive; start at that drive's root.
  resolved.rooted = true;
  const std::vector<std::string_view> segments = collapse(tail, true);
  return format(style, resolved, segments, false);
}

std::string path_dirname(PathStyle style, std::string_view path) {
  const Root root = root_of(style, path);
  std::size_t end = end_of_last_segment(style, path, root.length);
  while (end > root.length && !is_separator(style, path[end - 1])) --end;
  while (end > root.length && is_separator(style, path[end - 1])) --end;
  std::string answer = end > root.length ? std::string(path.substr(0, end))
                       : root.length > 0 ? std::string(path.substr(0, root.length))
                                         : ".";
  // Answers use the platform's separator, as every other rule's do.
  std::replace(answer.begin(), answer.end(), '/', separator_of(style));
  return answer;
}

bool stays_below(PathStyle style, std::string_view path) {
  if (root_of(style, path).length > 0) return false;
  const SplitPath parts = split(style, path);
  const std::vector<std::string_view> kept = collapse(parts.segments, false);
  return kept.empty() || kept.front() != "..";
}

std::string path_basename(PathStyle style, std::string_view path, std::optional<std::string_view> extension) {
  const Root root = root_of(style, path);
  const std::size_t end = end_of_last_segment(style, path, root.length);
  std::size_t start = end;
  while (start > root.length && !is_separator(style, path[start - 1])) --start;
  std::string_view base = path.substr(start, end - start);
  if (extension && !extension->empty() && base.size() > extension->size() && base.ends_with(*extension)) {
    base.remove_suffix(extension->size());
  }
  return std::string(base);
}

std::string path_extname(PathStyle style, std::string_view path) {
  const std::string base = path_basename(style, path);
  const std::size_t dot = base.rfind('.');
  if (dot == std::string::npos || dot == 0 || base == "..") return "";
  return base.substr(dot);
}

}  // namespace velmora
