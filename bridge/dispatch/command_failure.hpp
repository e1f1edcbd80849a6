// A command's rejection text found deep inside its work, and the one place that turns it into the
// call's rejection, so that handlers which read many arguments need no check after each one.
#pragma once

#include "bridge/dispatch/responder.hpp"

#include <stdexcept>
#include <utility>

namespace velmora {

// what() is the text the page receives; it must say nothing the page may not know.
struct CommandFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Runs `command`, which settles `responder` itself when it succeeds; a CommandFailure it throws
// becomes the call's rejection. Other exceptions are faults of the program and pass on.
template <typename Command>
void answer_call(Responder& responder, Command&& command) {
  try {
    std::forward<Command>(command)();
  } catch (const CommandFailure& failure) {
    responder.reject_text(failure.what());
  }
}

}  // namespace velmora
