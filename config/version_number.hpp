// Version numbers of the form major.minor.patch[-pre-release][+build], parsed strictly.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace velmora {

struct VersionNumber {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string preRelease;  // empty when absent
  std::string build;       // empty when absent

  friend bool operator==(const VersionNumber&, const VersionNumber&) = default;
};

// The parsed number, or a text that says what is wrong with the input.
using VersionParse = std::variant<VersionNumber, std::string>;

// Accepts semantic-version texts such as "0.0.1" or "1.2.3-rc.1+exp.sha".
VersionParse parse_version(std::string_view text);

// The text parse_version reads back to the same number: "0.0.1", "1.2.3-rc.1+exp.sha".
std::string version_text(const VersionNumber& version);

}  // namespace velmora
