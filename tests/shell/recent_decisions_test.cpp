// A download is matched to the engine's latest word on its address, and old words fall out.
#include "shell/policy/recent_decisions.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

TEST(RecentDecisions, TheLatestDecisionOnTheAddressCountsAndOldOnesFallOut) {
  RecentDecisions decisions;
  EXPECT_EQ(decisions.latest("https://velmora.radio/a.mp3"), std::nullopt);
  decisions.note("https://velmora.radio/a.mp3", true);
  decisions.note("https://velmora.radio/b.mp3", true);
  decisions.note("https://velmora.radio/a.mp3", false);  // a script's navigation to the same place
  EXPECT_EQ(decisions.latest("https://velmora.radio/a.mp3"), false);
  EXPECT_EQ(decisions.latest("https://velmora.radio/b.mp3"), true);
  EXPECT_EQ(decisions.latest("https://velmora.radio/B.mp3"), std::nullopt) << "addresses compare exactly";
  for (std::size_t i = 0; i < RecentDecisions::kKept; ++i) decisions.note("https://velmora.radio/" + std::to_string(i), false);
  EXPECT_EQ(decisions.latest("https://velmora.radio/b.mp3"), std::nullopt);
}

}  // namespace
}  // namespace velmora
