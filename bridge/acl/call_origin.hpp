// Where a call comes from: a local page (served by the program itself) or a remote one.
#pragma once

#include "bridge/acl/url.hpp"

#include <optional>
#include <string>

namespace velmora {

struct CallOrigin {
  enum class Kind { local, remote };

  Kind kind = Kind::remote;
  std::string address;     // the calling page's full address (kept for remote pages)
  std::optional<Url> url;  // that address parsed; nothing when it does not parse

  [[nodiscard]] bool is_local() const { return kind == Kind::local; }
};

}  // namespace velmora
