// One running program per user: the mutex's name, and which start holds it.
#include "shell/win32/instance_mutex.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace velmora {
namespace {

// Unique to this test process, so that tests running side by side never meet.
std::string test_identifier() { return "qz.velmora.radio.mutex-test-" + std::to_string(GetCurrentProcessId()); }

TEST(InstanceMutex, IsNamedInTheSessionsLocalNamespaceAfterTheIdentifierAndTheUsersSid) {
  const std::wstring name = instance_mutex_name("qz.velmora.radio");
  EXPECT_THAT(name, ::testing::StartsWith(L"Local\\qz.velmora.radio.S-1-"));
  EXPECT_EQ(name.find(L'\\', 6), std::wstring::npos) << "no further backslash: the rest is one object name";
  EXPECT_EQ(instance_mutex_name("qz.velmora.radio"), name) << "the same for every start of this user";
}

TEST(InstanceMutex, TheFirstTakesItALaterOneFindsItHeldAndItEndsWithItsHolder) {
  auto first = std::make_unique<InstanceMutex>(test_identifier());
  EXPECT_EQ(first->state(), InstanceMutex::State::taken);
  {
    const InstanceMutex later(test_identifier());
    EXPECT_EQ(later.state(), InstanceMutex::State::held);
  }
  EXPECT_EQ(InstanceMutex(test_identifier() + ".other").state(), InstanceMutex::State::taken)
      << "another identifier is another program";
  first.reset();
  EXPECT_EQ(InstanceMutex(test_identifier()).state(), InstanceMutex::State::taken)
      << "nothing is left behind once the holder is gone";
}

}  // namespace
}  // namespace velmora
