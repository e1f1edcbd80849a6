// A failure while the first turn of the loop sets up a window or its web view: fatal at start-up,
// in every backend.
#pragma once

#include <stdexcept>
#include <string>

namespace velmora {

class SetupError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace velmora
