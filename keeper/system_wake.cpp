// Reading the power reports of Windows and logind as wake-ups.
#include "keeper/system_wake.hpp"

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

std::optional<SystemWake> wake_from_network_report(bool was_available, bool available) {
  if (!available || was_available) {
    return std::nullopt;
  }
  return SystemWake::network_back;
}

std::string wake_log_line(SystemWake wake) {
  return std::string("velmora-radio: ") +
         (wake == SystemWake::resumed ? "the system woke from sleep" : "the network is back") +
         "; trying the dropped stream now";
}

}  // namespace velmora
