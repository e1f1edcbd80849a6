// Looks given program names up in the closed list of launch programs.
#include "bridge/opener/launch_program.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <array>
#include <cstdint>
#include <utility>

namespace velmora {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kPrograms{{
    {"open", "open"},
    {"start", "start"},
    {"xdg-open", "xdg-open"},
    {"gio", "gio"},
    {"gnome-open", "gnome-open"},
    {"kde-open", "kde-open"},
    {"wslview", "wslview"},
    {"firefox", "firefox"},
    {"chrome", "google-chrome"},
    {"google chrome", "google-chrome"},
    {"chromium", "chromium"},
    {"safari", "safari"},
}};

}  // namespace

std::optional<std::string> launch_program_for(std::string_view given) {
  if (given.size() > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;  // beyond what ICU strings hold
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(given.data(), static_cast<int32_t>(given.size())));
  std::string lower;
  text.toLower(icu::Locale::getRoot()).toUTF8String(lower);
  for (const auto& [name, program] : kPrograms) {
    if (lower == name) return std::string(program);
  }
  return std::nullopt;
}

}  // namespace velmora
