// Which documents count as the station's own, from what the engine reports of them.
#include "bridge/acl/station_document.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

TEST(StationDocument, OnlyTheStationsOriginAllTheWayUp) {
  constexpr char kStation[] = "https://radio.example/live/";
  const struct Case {
    const char* origin;
    std::vector<std::string> enclosing;
    bool station;
  } kCases[] = {
      {"https://radio.example", {}, true},
      {"https://radio.example", {"https://radio.example"}, true},
      {"https://radio.example", {"https://radio.example", "https://radio.example"}, true},
      {"https://radio.example", {"https://ads.example", "https://radio.example"}, false},  // inside an ad
      {"https://ads.example", {"https://radio.example"}, false},
      {"https://radio.example:8443", {}, false},
      {"http://radio.example", {}, false},
      {"https://sub.radio.example", {}, false},
      {"null", {"https://radio.example"}, false},  // sandboxed
      {"https://radio.example", {"null"}, false},
      {"", {}, false},
  };
  for (const Case& each : kCases) {
    EXPECT_EQ(is_station_document({each.origin, &each.enclosing}, kStation), each.station)
        << each.origin << " within " << each.enclosing.size();
  }
}

}  // namespace
}  // namespace velmora
