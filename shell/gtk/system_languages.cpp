// The user's languages on Linux: GLib's reading of LANGUAGE, LC_ALL, LC_MESSAGES and LANG.
#include "shell/system_languages.hpp"

#include <glib.h>

namespace velmora {

// https://docs.gtk.org/glib/func.get_language_names.html: each locale with its more general
// variants after it ("ru_RU.UTF-8", "ru_RU", "ru.UTF-8", "ru"), "C" last.
std::vector<std::string> system_languages() {
  std::vector<std::string> languages;
  for (const gchar* const* name = g_get_language_names(); *name != nullptr; ++name) {
    languages.emplace_back(*name);
  }
  return languages;
}

}  // namespace velmora
