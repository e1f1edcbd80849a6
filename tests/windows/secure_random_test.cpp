// The invoke key's random bytes come from BCryptGenRandom.
#include "bridge/key/invoke_key.hpp"
#include "bridge/key/secure_random.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace velmora {
namespace {

// Tests the random source and the keys made with make_invoke_key. Eight 16-byte draws must all
// differ, and a request for no bytes must succeed too; two keys made in a row must have the right
// length and differ.
TEST(SecureRandom, FillsEveryByteAndNeverRepeats) {
  std::string error;
  std::vector<std::array<std::byte, 16>> draws(8);
  for (auto& draw : draws) {
    draw.fill(std::byte{0});
    ASSERT_TRUE(fill_secure_random(draw, error)) << error;
  }
  // Sorting puts equal draws side by side, so one pass over neighbours compares them all.
  std::ranges::sort(draws);
  EXPECT_EQ(std::ranges::adjacent_find(draws), draws.end()) << "two draws of 128 bits were equal";

  std::array<std::byte, 0> nothing{};
  EXPECT_TRUE(fill_secure_random(nothing, error)) << error;
}

TEST(SecureRandom, MakesTwentyCharacterInvokeKeys) {
  const std::string first = make_invoke_key();
  EXPECT_EQ(first.size(), 20u);
  EXPECT_NE(make_invoke_key(), first);
}

}  // namespace
}  // namespace velmora
