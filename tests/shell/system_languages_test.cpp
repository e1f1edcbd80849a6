// The listener's language as the Linux backend reads it from the environment, through GLib.
#include "shell/policy/listener_language.hpp"
#include "shell/system_languages.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {
namespace {

// Sets the four variables GLib reads for the duration of a case, and puts back what was there.
class LocaleEnvironment {
 public:
  LocaleEnvironment() {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
      // A variable that is not set stays nullopt, which keeps it apart from one set to an empty
      // string.
      if (const char* value = std::getenv(kNames[i])) saved_[i] = value;
    }
  }
  ~LocaleEnvironment() {
    for (std::size_t i = 0; i < kNames.size(); ++i) put(kNames[i], saved_[i]);
  }
  // A copy would restore the variables a second time, at the end of its own life.
  LocaleEnvironment(const LocaleEnvironment&) = delete;
  LocaleEnvironment& operator=(const LocaleEnvironment&) = delete;

  static void put(const char* name, const std::optional<std::string>& value) {
    if (value) {
      // The last argument makes setenv replace an existing value; with 0 the inherited one would
      // stay.
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }

  static constexpr std::array<const char*, 4> kNames = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

 private:
  // Entry i belongs to kNames[i].
  std::array<std::optional<std::string>, 4> saved_;
};

TEST(SystemLanguages, TheEnvironmentChoosesAsGettextWould) {
  struct Case {
    std::optional<std::string> language, lc_all, lc_messages, lang;
    std::string_view expected;
  };
  const std::nullopt_t unset = std::nullopt;
  // The part before the underscore decides: ru_UA gives ru, while uk_UA falls back to en. LANGUAGE
  // outranks LANG, LC_ALL outranks LC_MESSAGES, and LC_MESSAGES outranks LANG.
  const Case cases[] = {
      {unset, unset, unset, "ru_RU.UTF-8", "ru"},
      {unset, unset, unset, "ru_UA.UTF-8", "ru"},
      {unset, unset, unset, "uk_UA.UTF-8", "en"},
      {unset, unset, unset, "en_GB.UTF-8", "en"},
      {unset, unset, unset, "de_DE.UTF-8", "en"},
      {unset, unset, unset, "C", "en"},
      {unset, unset, unset, "POSIX", "en"},
      {unset, unset, unset, unset, "en"},
      {"ru:en", unset, unset, "en_US.UTF-8", "ru"},
      {unset, "ru_RU.UTF-8", unset, "en_US.UTF-8", "ru"},
      {unset, "en_US.UTF-8", "ru_RU.UTF-8", unset, "en"},
      {unset, unset, "ru_RU.UTF-8", "en_US.UTF-8", "ru"},
  };
  // Must be made before the first put, since its constructor takes the snapshot that its
  // destructor restores.
  const LocaleEnvironment restore;
  for (const Case& c : cases) {
    // All four are written in each round, unset ones included, so nothing carries over from the
    // previous case or the developer's own session.
    LocaleEnvironment::put("LANGUAGE", c.language);
    LocaleEnvironment::put("LC_ALL", c.lc_all);
    LocaleEnvironment::put("LC_MESSAGES", c.lc_messages);
    LocaleEnvironment::put("LANG", c.lang);
    EXPECT_EQ(listener_language(system_languages()), c.expected)
        << c.language.value_or("-") << " " << c.lc_all.value_or("-") << " " << c.lc_messages.value_or("-") << " "
        << c.lang.value_or("-");
  }
}

}  // namespace
}  // namespace velmora
