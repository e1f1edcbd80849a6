// Our pages, and only they, carry the hint that opens the station's connection early.
#include "shell/policy/station_preconnect.hpp"

#include "frontend/embedded_assets.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

constexpr const char* kOrigin = "http://velmora.localhost";
constexpr const char* kStation = "https://velmora.radio/";

std::string link_header(const AssetResponse& response) {
  std::string found;
  for (const auto& [name, value] : response.headers) {
    if (name == "Link") found += value;
  }
  return found;
}

// The real store, answered as the window shells answer it: the hint goes on pages, once, and
// nowhere else (scripts, styles, a failed request); everything the response had stays as it was.
TEST(StationPreconnect, GoesOnPagesOfTheStoreOnly) {
  const AssetStore store = make_embedded_asset_store();
  struct Case {
    const char* path;
    bool hinted;
  };
  const Case cases[] = {
      {"/", true},
      {"/index.html", true},
      {"/offline.html", true},
      {"/assets/index-DdG3jFR9.js", false},
      {"/assets/index-pSGieOOU.css", false},
  };
  for (const Case& each : cases) {
    AssetResponse response;
    answer_asset_request(store, std::string(kOrigin) + each.path, kOrigin,
                         [&response](AssetResponse answer) { response = std::move(answer); });
    const AssetResponse before = response;
    add_station_preconnect(response, kStation);
    EXPECT_EQ(link_header(response), each.hinted ? "<https://velmora.radio/>; rel=preconnect" : "") << each.path;
    EXPECT_EQ(response.body, before.body) << each.path;
    EXPECT_EQ(response.headers.size(), before.headers.size() + (each.hinted ? 1 : 0)) << each.path;
  }
}

TEST(StationPreconnect, LeavesAFailedAnswerAlone) {
  AssetResponse failure{400, {{"Content-Type", "text/html"}}, "asset not found: x"};
  add_station_preconnect(failure, kStation);
  EXPECT_EQ(link_header(failure), "");
}

}  // namespace
}  // namespace velmora
