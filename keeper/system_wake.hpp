// The system's reports that a dropped connection may work again, as both backends read them.
#pragma once

#include <optional>
#include <string>

namespace velmora {

enum class SystemWake {
  network_back,  // the desktop reports a network available again
  resumed,       // the machine woke from sleep
};

// Windows' WM_POWERBROADCAST event code (its wParam). The system sends PBT_APMRESUMEAUTOMATIC on
// every wake-up, with or without a user at the machine, and PBT_APMRESUMESUSPEND besides when a
// user woke it: only the first is taken, so that one wake-up is one report.
// https://learn.microsoft.com/en-us/windows/win32/power/wm-powerbroadcast
[[nodiscard]] std::optional<SystemWake> wake_from_power_broadcast(unsigned long long event);

// logind's PrepareForSleep(going_to_sleep): false means the machine woke.
// https://www.freedesktop.org/software/systemd/man/latest/org.freedesktop.login1.html
[[nodiscard]] std::optional<SystemWake> wake_from_prepare_for_sleep(bool going_to_sleep);

// A network monitor's report that a network is (or is not) available, after `was_available`. The
// monitors report every change of addresses and routes, several for one link coming up: only the
// network coming back after it was gone is a wake-up, so that a burst tries once.
[[nodiscard]] std::optional<SystemWake> wake_from_network_report(bool was_available, bool available);

// The line for standard error when a wake-up makes the waiting streams try at once.
[[nodiscard]] std::string wake_log_line(SystemWake wake);

}  // namespace velmora
