// The network monitor and logind's sleep signal, reduced to one callback.
#include "shell/gtk/system_wake_watch.hpp"

#include <gio/gio.h>

#include <utility>

namespace velmora {
namespace {

using WakeHandler = std::function<void(SystemWake)>;

// The monitor reports every change of addresses and routes, several for one link coming up.
// https://docs.gtk.org/gio/signal.NetworkMonitor.network-changed.html
bool network_was_available = true;

void on_network_changed(GNetworkMonitor*, gboolean available, gpointer handler) {
  const std::optional<SystemWake> wake = wake_from_network_report(network_was_available, available != FALSE);
  network_was_available = available != FALSE;
  if (wake) {
    (*static_cast<WakeHandler*>(handler))(*wake);
  }
}

void on_prepare_for_sleep(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                          GVariant* parameters, gpointer handler) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) {
    return;
  }
  gboolean going_to_sleep = TRUE;
  g_variant_get(parameters, "(b)", &going_to_sleep);
  if (const std::optional<SystemWake> wake = wake_from_prepare_for_sleep(going_to_sleep != FALSE)) {
    (*static_cast<WakeHandler*>(handler))(*wake);
  }
}

void on_system_bus(GObject*, GAsyncResult* result, gpointer handler) {
  GDBusConnection* bus = g_bus_get_finish(result, nullptr);
  if (bus == nullptr) {
    return;  // no system bus: no resume reports
  }
  // The sender is logind's well-known name: the bus delivers only what its owner sends.
  g_dbus_connection_signal_subscribe(bus, "org.freedesktop.login1", "org.freedesktop.login1.Manager",
                                     "PrepareForSleep", "/org/freedesktop/login1", nullptr,
                                     G_DBUS_SIGNAL_FLAGS_NONE, on_prepare_for_sleep, handler, nullptr);
  // The connection stays for the run, as the subscription does.
}

}  // namespace

void watch_system_wakes(std::function<void(SystemWake)> on_wake) {
  auto* handler = new WakeHandler(std::move(on_wake));  // lives for the run
  network_was_available = g_network_monitor_get_network_available(g_network_monitor_get_default()) != FALSE;
  g_signal_connect(g_network_monitor_get_default(), "network-changed", G_CALLBACK(on_network_changed),
                   handler);
  g_bus_get(G_BUS_TYPE_SYSTEM, nullptr, on_system_bus, handler);
}

}  // namespace velmora
