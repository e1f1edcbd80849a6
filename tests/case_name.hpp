// Names of parameterised test cases: each case's own label made into a test name, so that a failure
// in any log says which row of its table failed, the same on every machine.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora::test {

// Letters, digits and "_" stay; every other run of characters becomes one "_". A label that had to
// change this way, or was empty, also gets its row number, so that labels differing only in
// punctuation ("https://a/" and "https://a") still name different cases.
inline std::string case_name(std::string_view label, std::size_t row) {
  const auto kept = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  };
  std::string name;
  bool changed = label.empty();
  bool gap = false;
  for (const char c : label) {
    if (!kept(c)) {
      changed = true;
      gap = !name.empty();
      continue;
    }
    if (gap) {
      name += '_';
      gap = false;
    }
    name += c;
  }
  if (!changed) {
    return name;
  }
  return (name.empty() ? std::string("case") : name) + "_" + std::to_string(row);
}

// The label of a case: its `label` or `name` member, or else what `case_label(c)`, found beside the
// case's type, makes of it.
template <class Case>
std::string label_of(const Case& c) {
  if constexpr (requires { std::string_view(c.label); }) {
    return std::string(c.label);
  } else if constexpr (requires { std::string_view(c.name); }) {
    return std::string(c.name);
  } else {
    return case_label(c);
  }
}

// The name generator for INSTANTIATE_TEST_SUITE_P.
struct CaseName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return case_name(label_of(info.param), info.index);
  }
};

}  // namespace velmora::test
