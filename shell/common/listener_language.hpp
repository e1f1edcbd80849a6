// The language the program speaks to its listener, chosen from the system's list of languages,
// and the languages the engine asks web sites for: one rule for every backend.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// The languages the program has its own texts in (po/LINGUAS, English being the original).
enum class Language {
  english,  // the original texts: the choice for every language we have no texts in
  russian,  // any Russian locale, whatever its country (ru_RU, ru_UA, ru-BY)
};

// The listener's language from the system's list, most wanted first, as a backend reads it: on
// Linux g_get_language_names() (LANGUAGE, LC_ALL, LC_MESSAGES, LANG: "ru_RU.UTF-8", "ru", "C"), on
// Windows the user's preferred UI languages ("ru-RU"). As gettext does, the first entry we have
// texts in decides; "C" and "POSIX" are English; an empty list, or one of others only, is English.
[[nodiscard]] Language choose_language(std::span<const std::string> system_languages);

// The code a page's address and its root element carry ("en", "ru"): a po/ catalogue's name.
[[nodiscard]] std::string_view language_code(Language language);

// What our own page at `address` needs to speak `language`: the address with "lang=<code>" added
// to its query. English is the pages' own, so its address stays as it is.
[[nodiscard]] std::string page_address_in(std::string address, Language language);

// The system's list as language tags for the engine to ask web sites in (Accept-Language and
// navigator.languages), most wanted first: "ru_RU.UTF-8" becomes "ru-RU", codesets and modifiers
// go, "C" and "POSIX" go, each tag once. Never empty: English when the list names no language.
[[nodiscard]] std::vector<std::string> web_languages(std::span<const std::string> system_languages);

}  // namespace velmora
