// Fuzzes dispatch_call with arbitrary pages, names and payloads: every keyed call settles exactly once.
#include "bridge_under_test.hpp"

#include "bridge/key/invoke_key.hpp"
#include "bridge/opener/address_screen.hpp"
#include "bridge/opener/open_scope.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace velmora;
using namespace velmora::testing;

namespace {

std::string_view next_line(std::string_view& data) {
  const auto end = data.find('\n');
  const auto line = data.substr(0, end);
  data = end == std::string_view::npos ? std::string_view{} : data.substr(end + 1);
  return line;
}

}  // namespace

// Input: one flag byte, then a page address line, a command name line, and the payload: JSON text
// when it parses, raw bytes otherwise. Flag bit 0 fuzzes the key comparison instead.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static const BridgeUnderTest fixture;
  static const OpenScope scope;
  if (size == 0) return 0;
  const std::uint8_t flags = bytes[0];
  std::string_view data(reinterpret_cast<const char*>(bytes + 1), size - 1);

  if (flags & 1) {
    const auto given = next_line(data);
    if (invoke_keys_equal(kTestKey, given) != (kTestKey == given)) std::abort();
    return 0;
  }

  const std::string page(next_line(data));
  std::string cmd(next_line(data));
  auto json = nlohmann::json::parse(data, nullptr, false);
  Payload payload = json.is_discarded() ? Payload{RawBytes(data.begin(), data.end())} : Payload{std::move(json)};

  const auto settled = fixture.dispatch(std::move(cmd), std::move(payload), page);
  if (settled.count() != 1) std::abort();
  const Reply& reply = settled.only();
  if (reply.outcome == Reply::Outcome::failure && !std::get<nlohmann::json>(reply.value).is_string()) std::abort();
  // Whatever reached the system seam passed the open scope and the address screen first.
  for (const auto& request : *fixture.opener.requests) {
    if (!scope.allows(request.address) || screened_address(request.address) != request.address) std::abort();
  }
  fixture.opener.requests->clear();
  return 0;
}
