// Local or remote: exactly the private origin on either platform, and no look-alike of it.
#include "bridge/acl/origin_classifier.hpp"

#include <gtest/gtest.h>

namespace velmora {
namespace {

struct Classified {
  std::string address;
  bool local;
};

TEST(OriginClassifier, LinuxPrivateScheme) {
  const OriginClassifier classifier("velmora://localhost");
  for (const auto& [address, local] : std::vector<Classified>{
           {"velmora://localhost/index.html", true},
           {"velmora://localhost", true},
           {"VELMORA://localhost/assets/x.js?v=1#a", true},
           {"velmora://velmora.localhost/", false},
           {"velmora://velmora.anything/", false},
           {"velmora://localhost:1/", false},
           {"velmora://user@localhost/", false},
           {"velmora://other/", false},
           {"velmora://localhostx/", false},
           {"http://localhost/", false},
           {"https://velmora.radio/", false},
           {"about:blank", false},
           {"", false}}) {
    const CallOrigin origin = classifier.classify(address);
    EXPECT_EQ(origin.is_local(), local) << address;
    EXPECT_EQ(origin.address, address);
  }
}

TEST(OriginClassifier, WindowsPrivateHost) {
  const OriginClassifier classifier("http://velmora.localhost");
  for (const auto& [address, local] : std::vector<Classified>{
           {"http://velmora.localhost/", true},
           {"http://VELMORA.localhost/index.html", true},
           {"http://velmora.localhost:80/", true},
           // Look-alikes under the same label: no page of ours is served there.
           {"http://velmora.other.localhost/", false},
           {"http://velmora.x.localhost/", false},
           {"http://velmora.localhost./", false},
           {"http://velmora.localhostx/", false},
           // Hosts that may be reached over the network, whatever their first label says.
           {"http://velmora/", false},
           {"http://velmora.evil.example/", false},
           {"http://velmora.localhost.evil.example/", false},
           // Another port or credentials: not what the web view serves from the private origin.
           {"http://velmora.localhost:8080/", false},
           {"http://user@velmora.localhost/", false},
           {"http://user:pw@velmora.other.localhost/", false},
           {"https://velmora.localhost/", false},
           {"http://evil.localhost/", false},
           {"http://velmoraX.localhost/", false}}) {
    EXPECT_EQ(classifier.classify(address).is_local(), local) << address;
  }
}

TEST(OriginClassifier, NeedsAnOriginWithAHost) {
  EXPECT_THROW(OriginClassifier("velmora:"), std::invalid_argument);
  EXPECT_THROW(OriginClassifier("not an origin"), std::invalid_argument);
}

}  // namespace
}  // namespace velmora
