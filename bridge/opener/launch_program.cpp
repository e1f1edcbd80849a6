// Looks given program names up in the closed list of launch programs.
#include "bridge/opener/launch_program.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <array>
#include <cstdint>

namespace velmora {
namespace {

// Turns a requested program name into a launch entry by lower-casing it and comparing it whole
// with a fixed table; the result is built from the table's text, not the caller's.
struct Listed {
  std::string_view name;
  std::string_view program;
  std::string_view leading_argument;
};

// Names here must be lower case, since only the given text is lowered before the comparison.
constexpr std::array<Listed, 12> kPrograms{{
    {"open", "open", ""},
    {"start", "start", ""},
    {"xdg-open", "xdg-open", ""},
    {"gio", "gio", "open"},
    {"gnome-open", "gnome-open", ""},
    {"kde-open", "kde-open", ""},
    {"wslview", "wslview", ""},
    {"firefox", "firefox", ""},
    {"chrome", "google-chrome", ""},
    {"google chrome", "google-chrome", ""},
    {"chromium", "chromium", ""},
    {"safari", "safari", ""},
}};

}  // namespace

std::optional<LaunchProgram> launch_program_for(std::string_view given) {
  if (given.size() > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;  // beyond what ICU strings hold
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(given.data(), static_cast<int32_t>(given.size())));
  std::string lower;
  // The root locale keeps the lookup independent of the user's language: Turkish rules would lower
  // the "I" of "FIREFOX" to a dotless i, and it would not match.
  text.toLower(icu::Locale::getRoot()).toUTF8String(lower);
  for (const Listed& listed : kPrograms) {
    // The leading argument stays a view; it points into a string literal, so it outlives the call.
    if (lower == listed.name) return LaunchProgram{std::string(listed.program), listed.leading_argument};
  }
  return std::nullopt;
}

}  // namespace velmora
