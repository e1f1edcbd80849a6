// Label globs match whole labels, character by character.
#include "bridge/acl/label_glob.hpp"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Runs LabelGlob over pattern and label pairs, then over patterns its constructor must reject. A
// star may match nothing, and "?" takes one character even when it is several UTF-8 bytes, as "й"
// is.
struct GlobCase {
  std::string pattern;
  std::string label;
  bool matches;
};

TEST(LabelGlob, MatchesWholeLabels) {
  for (const auto& [pattern, label, matches] : std::vector<GlobCase>{
           {"main", "main", true},      {"main", "Main", false},     {"main", "main2", false},
           {"main", "xmain", false},    {"main", "", false},         {"*", "", true},
           {"*", "anything", true},     {"m*", "main", true},        {"*n", "main", true},
           {"m*n", "mn", true},         {"m*n", "mainx", false},     {"a*b*c", "aXbYbZc", true},
           {"a*b*c", "aXbYbZ", false},  {"ma?n", "main", true},      {"ma?n", "man", false},
           {"?", "й", true},            {"[mn]ain", "nain", true},   {"[!m]ain", "main", false},
           {"[^m]ain", "rain", true},   {"[a-c]x", "bx", true},      {"[a-c]x", "dx", false},
           {"[]]", "]", true},          {"[*]", "*", true},          {"[*]", "a", false},
           {"w-[0-9]", "w-7", true},    {"окно-*", "окно-1", true},  {"**", "x", true}}) {
    EXPECT_EQ(LabelGlob(pattern).matches(label), matches) << pattern << " vs " << label;
  }
}

TEST(LabelGlob, RefusesUnclosedSets) {
  EXPECT_THROW(LabelGlob("[abc"), std::invalid_argument);
  // A "]" right after "[" is a member of the set, not its end. So "[]]" matches "]", while "[]" is
  // still waiting for its closing bracket and throws.
  EXPECT_THROW(LabelGlob("[]"), std::invalid_argument);
}

}  // namespace
}  // namespace velmora
