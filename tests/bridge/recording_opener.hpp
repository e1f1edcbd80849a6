// A system opener that records what would have been opened: the one edge tests must not cross.
#pragma once

#include "bridge/opener/system_opener.hpp"

#include <memory>
#include <optional>
#include <vector>

namespace velmora::testing {

struct RecordingOpener {
  std::shared_ptr<std::vector<OpenRequest>> requests = std::make_shared<std::vector<OpenRequest>>();
  std::shared_ptr<std::optional<OpenFailure>> failure = std::make_shared<std::optional<OpenFailure>>();

  [[nodiscard]] SystemOpener opener() const {
    return [requests = requests, failure = failure](const OpenRequest& request) {
      requests->push_back(request);
      return *failure;
    };
  }
};

}  // namespace velmora::testing
