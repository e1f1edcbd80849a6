// The language the program speaks to its listener, and the languages the engine asks sites for.
#include "shell/policy/listener_language.hpp"

#include "po/translated_languages.hpp"

#include <algorithm>

namespace velmora {
namespace {

constexpr std::size_t kLongestTag = 35;  // RFC 5646's longest well-formed tag, plus room

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// "ru_RU.UTF-8@latin" -> "ru_RU": the language and country, without codeset or modifier.
std::string_view without_codeset(std::string_view entry) {
  return entry.substr(0, entry.find_first_of(".@"));
}

bool is_portable_locale(std::string_view entry) { return entry == "C" || entry == "POSIX"; }

// The primary language subtag, lower case; empty when the entry does not start with 2-8 letters.
std::string primary_language(std::string_view entry) {
  const std::string_view locale = without_codeset(entry);
  const std::string_view language = locale.substr(0, locale.find_first_of("_-"));
  if (language.size() < 2 || language.size() > 8 || !std::ranges::all_of(language, is_ascii_letter)) {
    return {};
  }
  std::string code(language);
  std::ranges::transform(code, code.begin(), lower);
  return code;
}

}  // namespace

std::string_view choose_language(std::span<const std::string> system_languages,
                                 std::span<const std::string_view> translated) {
  for (const std::string& entry : system_languages) {
    if (is_portable_locale(entry)) return kOriginalLanguage;
    const std::string code = primary_language(entry);
    if (code == kOriginalLanguage) return kOriginalLanguage;
    if (const auto found = std::ranges::find(translated, code); found != translated.end()) return *found;
  }
  return kOriginalLanguage;
}

std::string_view listener_language(std::span<const std::string> system_languages) {
  return choose_language(system_languages, kTranslatedLanguages);
}

std::string page_address_in(std::string address, std::string_view language) {
  if (language == kOriginalLanguage) return address;
  const std::size_t fragment = address.find('#');
  const std::string_view query_start = address.substr(0, fragment).find('?') == std::string::npos ? "?" : "&";
  std::string parameter(query_start);
  parameter.append("lang=").append(language);
  address.insert(fragment == std::string::npos ? address.size() : fragment, parameter);
  return address;
}

std::vector<std::string> web_languages(std::span<const std::string> system_languages) {
  std::vector<std::string> tags;
  for (const std::string& entry : system_languages) {
    const std::string_view locale = without_codeset(entry);
    if (is_portable_locale(locale) || primary_language(locale).empty() || locale.size() > kLongestTag) continue;
    // Subtags are letters and digits only; anything else makes the entry no language at all.
    std::string tag;
    bool well_formed = true;
    for (const char c : locale) {
      if (c == '_' || c == '-') {
        tag.push_back('-');
      } else if (is_ascii_letter(c) || (c >= '0' && c <= '9')) {
        tag.push_back(c);
      } else {
        well_formed = false;
      }
    }
    if (well_formed && !tag.ends_with('-') && tag.find("--") == std::string::npos && std::ranges::find(tags, tag) == tags.end()) {
      tags.push_back(std::move(tag));
    }
  }
  if (tags.empty()) tags.emplace_back("en");
  return tags;
}

}  // namespace velmora
