// The language the program speaks to its listener, chosen from the system's list of languages,
// and the languages the engine asks web sites in: one rule for every backend.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// The language of the original texts, the message ids of the catalogues in po/: the choice for
// every language the program has no texts in.
inline constexpr std::string_view kOriginalLanguage = "en";

// The listener's language from the system's list, most wanted first, as a backend reads it: on
// Linux g_get_language_names() (LANGUAGE, LC_ALL, LC_MESSAGES, LANG: "ru_RU.UTF-8", "ru", "C"), on
// Windows the user's preferred UI languages ("ru-RU"). As gettext does, the first entry whose
// language we have texts in decides, whatever its country (ru_UA is Russian); "C" and "POSIX" are
// English; an empty list, or one of others only, is English. `translated` are the codes of the
// catalogues (po/LINGUAS); the answer is one of them or kOriginalLanguage.
[[nodiscard]] std::string_view choose_language(std::span<const std::string> system_languages,
                                               std::span<const std::string_view> translated);

// choose_language among the catalogues this build carries.
[[nodiscard]] std::string_view listener_language(std::span<const std::string> system_languages);

// What our own page at `address` needs to speak `language`: the address with "lang=<code>" added
// to its query. The original language is the pages' own, so its address stays as it is.
[[nodiscard]] std::string page_address_in(std::string address, std::string_view language);

// The system's list as language tags for the engine to ask web sites in (Accept-Language and
// navigator.languages), most wanted first: "ru_RU.UTF-8" becomes "ru-RU", codesets and modifiers
// go, "C" and "POSIX" go, each tag once. Never empty: English when the list names no language.
[[nodiscard]] std::vector<std::string> web_languages(std::span<const std::string> system_languages);

}  // namespace velmora
