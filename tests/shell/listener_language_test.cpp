// The listener's language and the languages sites are asked in, from the system's list.
#include "shell/policy/engine_recovery.hpp"
#include "shell/policy/listener_language.hpp"
#include "shell/policy/offline_site.hpp"
#include "tests/shell/test_addresses.hpp"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {
namespace {

using Names = std::vector<std::string>;
constexpr std::string_view kCatalogues[] = {"ru"};

TEST(ListenerLanguage, FirstLanguageWeHaveTextsInDecides) {
  struct Case {
    Names system;
    std::string_view expected;
  };
  const Case cases[] = {
      // As g_get_language_names() lists them on Linux, "C" always last.
      {{"ru_RU.UTF-8", "ru_RU", "ru.UTF-8", "ru", "C"}, "ru"},
      {{"ru_UA.UTF-8", "ru_UA", "ru.UTF-8", "ru", "C"}, "ru"},
      {{"uk_UA.UTF-8", "uk_UA", "uk.UTF-8", "uk", "C"}, "en"},
      {{"en_GB.UTF-8", "en_GB", "en.UTF-8", "en", "C"}, "en"},
      {{"de_DE.UTF-8", "de_DE", "de.UTF-8", "de", "C"}, "en"},
      {{"C"}, "en"},
      {{"POSIX"}, "en"},
      {{}, "en"},
      {{"ru", "en", "C"}, "ru"},  // LANGUAGE=ru:en
      {{"en", "ru", "C"}, "en"},  // LANGUAGE=en:ru
      {{"de", "ru", "C"}, "ru"},  // no German texts: the next in the list
      {{"ru_RU.KOI8-R@latin", "C"}, "ru"},
      {{"RU_ru"}, "ru"},
      {{"rus", "C"}, "en"},  // not the code of Russian
      {{"", "_RU", ".UTF-8", "ru"}, "ru"},
      // As GetUserPreferredUILanguages lists them on Windows.
      {{"ru-RU", "en-US"}, "ru"},
      {{"ru-BY"}, "ru"},
      {{"en-US", "ru-RU"}, "en"},
      {{"uk-UA", "ru-RU"}, "ru"},
      {{"zh-Hans-CN"}, "en"},
  };
  for (const Case& c : cases) {
    std::string label;
    for (const std::string& name : c.system) label += name + ":";
    EXPECT_EQ(choose_language(c.system, kCatalogues), c.expected) << label;
  }
}

TEST(ListenerLanguage, ALanguageIsOursOnceItHasACatalogue) {
  constexpr std::string_view two[] = {"uk", "ru"};
  EXPECT_EQ(choose_language(Names{"uk_UA.UTF-8", "uk", "C"}, two), "uk");
  EXPECT_EQ(choose_language(Names{"de", "ru", "uk"}, two), "ru");
  EXPECT_EQ(choose_language(Names{"ru_RU.UTF-8"}, std::span<const std::string_view>()), "en");
}

TEST(ListenerLanguage, SitesAreAskedInTheSystemsLanguagesAsTags) {
  struct Case {
    Names system;
    Names expected;
  };
  const Case cases[] = {
      {{"ru_RU.UTF-8", "ru_RU", "ru.UTF-8", "ru", "C"}, {"ru-RU", "ru"}},
      {{"de", "ru", "C"}, {"de", "ru"}},
      {{"ru-RU", "en-US"}, {"ru-RU", "en-US"}},
      {{"sr_RS.UTF-8@latin", "sr_RS", "sr@latin", "sr", "C"}, {"sr-RS", "sr"}},
      {{"zh-Hans-CN"}, {"zh-Hans-CN"}},
      {{"C"}, {"en"}},
      {{"POSIX"}, {"en"}},
      {{}, {"en"}},
      // What cannot be a language tag never reaches the engine's header.
      {{"ru\r\nX-Evil: 1", "r", "ru-", "ru--RU", "ru_RU;q=0", std::string(40, 'a'), "_RU", "C"}, {"en"}},
  };
  for (const Case& c : cases) {
    std::string label;
    for (const std::string& name : c.system) label += name + ":";
    EXPECT_EQ(web_languages(c.system), c.expected) << label;
  }
}

TEST(ListenerLanguage, OurPagesCarryTheLanguageInTheirAddressUnlessEnglish) {
  EXPECT_EQ(page_address_in("velmora://localhost/offline.html?reason=offline", "ru"),
            "velmora://localhost/offline.html?reason=offline&lang=ru");
  EXPECT_EQ(page_address_in("velmora://localhost/stopped.html", "ru"),
            "velmora://localhost/stopped.html?lang=ru");
  EXPECT_EQ(page_address_in("velmora://localhost/stopped.html#top", "ru"),
            "velmora://localhost/stopped.html?lang=ru#top");
  EXPECT_EQ(page_address_in("velmora://localhost/offline.html?a=1", "en"),
            "velmora://localhost/offline.html?a=1");

  const LoadFailure failure{LoadFailureCause::other, "https://example.org/", "d"};
  EXPECT_TRUE(offline_page_address_for_site("velmora://localhost", kStation, OfflineReason::offline, failure, 0,
                                            "ru")
                  .ends_with("&site=other&lang=ru"));
  // The language survives the page's own retries: the attempt is still read from its address.
  const std::string offline = offline_page_address_for_site("velmora://localhost", kStation, OfflineReason::offline,
                                                            {LoadFailureCause::other, std::string(kStation), "d"}, 3,
                                                            "ru");
  EXPECT_EQ(next_offline_attempt(offline, "velmora://localhost"), 4);

  const EngineFault fault{};
  EXPECT_EQ(address_after_fault(RecoveryAction::show_stopped_page, fault, kStation, kStation,
                                "velmora://localhost", "ru"),
            "velmora://localhost/stopped.html?reason=crashed&target=https%3A%2F%2Fvelmora.radio%2F&lang=ru");
  // A reload goes to the station's own address, which our language is none of the business of.
  EXPECT_EQ(address_after_fault(RecoveryAction::reload, fault, kStation, kStation, "velmora://localhost",
                                "ru"),
            kStation);
}

}  // namespace
}  // namespace velmora
