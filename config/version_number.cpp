// Strict semantic-version parsing: no leading zeros, no empty identifiers, no stray characters.
#include "config/version_number.hpp"

#include <charconv>
#include <limits>

namespace velmora {
namespace {

// Takes a version text apart from its end: the build metadata is cut off at the first plus, then
// the pre-release at the first dash, and the rest must be three numbers separated by dots. Each
// part is checked as it is split off, and the first failure returns its text in place of a number.
// version_text joins the parts again with the same separators.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// Empty text counts as all digits, so callers must rule it out first.
bool all_digits(std::string_view text) {
  for (char c : text) {
    if (!is_digit(c)) return false;
  }
  return true;
}

// One of the three numeric parts; the error says which one failed.
VersionParse parse_core_number(std::string_view part, const char* name, std::uint64_t& out) {
  if (part.empty()) return std::string("empty ") + name + " version number";
  if (!all_digits(part)) return std::string("unexpected character in ") + name + " version number";
  // A lone "0" is valid, while "01" is refused.
  if (part.size() > 1 && part.front() == '0') {
    return std::string("invalid leading zero in ") + name + " version number";
  }
  // Only digits are left by now, so overflow is what can still fail, as with 18446744073709551616.
  auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), out);
  if (ec != std::errc{} || end != part.data() + part.size()) {
    return std::string("value of ") + name + " version number exceeds " +
           std::to_string(std::numeric_limits<std::uint64_t>::max());
  }
  // The blank number only signals success; the value itself went to `out`.
  return VersionNumber{};
}

// Dot-separated identifiers; numeric pre-release identifiers may not have leading zeros.
std::string check_identifiers(std::string_view text, const char* what, bool numeric_rules) {
  if (text.empty()) return std::string("empty ") + what;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    // For "rc.1" the first round takes "rc" and moves start to 3, and the second takes "1" and
    // finds no further dot. A trailing dot leaves an empty last segment, which is refused.
    const std::string_view id = text.substr(start, dot == std::string_view::npos ? text.npos : dot - start);
    if (id.empty()) return std::string("empty identifier segment in ") + what;
    for (char c : id) {
      if (!is_identifier_char(c)) return std::string("unexpected character '") + c + "' in " + what;
    }
    // "01" is refused, but "01a" passes because it is not purely numeric.
    if (numeric_rules && id.size() > 1 && id.front() == '0' && all_digits(id)) {
      return std::string("invalid leading zero in ") + what + " identifier";
    }
    if (dot == std::string_view::npos) return {};
    start = dot + 1;
  }
}

}  // namespace

VersionParse parse_version(std::string_view text) {
  if (text.empty()) return std::string("empty string, expected a version number");

  VersionNumber version;
  // The plus must be handled before the dash, since build metadata may contain dashes: "1.0.0+a-b"
  // has no pre-release.
  const std::size_t plus = text.find('+');
  if (plus != std::string_view::npos) {
    const std::string_view build = text.substr(plus + 1);
    if (auto error = check_identifiers(build, "build metadata", false); !error.empty()) return error;
    version.build = std::string(build);
    text = text.substr(0, plus);
  }
  // Only the first dash separates; "1.0.0-a-b" has the pre-release "a-b".
  const std::size_t dash = text.find('-');
  if (dash != std::string_view::npos) {
    const std::string_view pre = text.substr(dash + 1);
    if (auto error = check_identifiers(pre, "pre-release version", true); !error.empty()) return error;
    version.preRelease = std::string(pre);
    text = text.substr(0, dash);
  }

  const std::size_t first_dot = text.find('.');
  const std::size_t second_dot = first_dot == text.npos ? text.npos : text.find('.', first_dot + 1);
  if (first_dot == text.npos || second_dot == text.npos) {
    return std::string("unexpected end of input while parsing version number");
  }
  const std::string_view patch = text.substr(second_dot + 1);
  if (patch.find('.') != patch.npos) return std::string("unexpected '.' after patch version number");

  struct Part { std::string_view text; const char* name; std::uint64_t* out; };
  // In "1.2.3" the dots are at 1 and 3, so the minor part has length 3 - 1 - 1 = 1. In "1..3" it
  // is empty and gets refused.
  const Part parts[] = {{text.substr(0, first_dot), "major", &version.major},
                        {text.substr(first_dot + 1, second_dot - first_dot - 1), "minor", &version.minor},
                        {patch, "patch", &version.patch}};
  for (const Part& part : parts) {
    VersionParse parsed = parse_core_number(part.text, part.name, *part.out);
    if (auto* error = std::get_if<std::string>(&parsed)) return *error;
  }
  return version;
}

std::string version_text(const VersionNumber& version) {
  std::string text =
      std::to_string(version.major) + "." + std::to_string(version.minor) + "." + std::to_string(version.patch);
  // Empty can stand for absent because parse_version refuses an empty part after a dash or plus.
  if (!version.preRelease.empty()) text += "-" + version.preRelease;
  if (!version.build.empty()) text += "+" + version.build;
  return text;
}

}  // namespace velmora
