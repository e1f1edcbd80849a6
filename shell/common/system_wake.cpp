// Reading the power reports of Windows and logind as wake-ups.
#include "shell/common/system_wake.hpp"

namespace velmora {
namespace {

// The values winuser.h gives them; the core reads no Windows header.
constexpr unsigned long long kResumeAutomatic = 0x0012;  // PBT_APMRESUMEAUTOMATIC

}  // namespace

std::optional<SystemWake> wake_from_power_broadcast(unsigned long long event) {
  if (event == kResumeAutomatic) {
    return SystemWake::resumed;
  }
  return std::nullopt;
}

std::optional<SystemWake> wake_from_prepare_for_sleep(bool going_to_sleep) {
  if (going_to_sleep) {
    return std::nullopt;
  }
  return SystemWake::resumed;
}

}  // namespace velmora
