// One running program per user: the first start owns the application's name on the session bus
// and holds the profile's lock; a later start asks it to come to the front and ends.
#include "shell/gtk/application_instance.hpp"

#include <utility>

namespace velmora {

// https://docs.gtk.org/gio/class.Application.html: registering owns the identifier on the session
// bus, or finds the process that owns it ("remote"). Without a session bus GIO registers the
// application as a plain local one, and only the lock tells two starts apart.
ApplicationInstance::ApplicationInstance(const std::string& identifier,
                                         const std::string& display_name)
    : application_(g_application_new(identifier.c_str(), G_APPLICATION_DEFAULT_FLAGS)) {
  g_set_application_name(display_name.c_str());
  GError* failure = nullptr;
  if (g_application_register(application_.get(), nullptr, &failure) == FALSE) {
    // A bus that misbehaves is no reason not to play: the lock still guards the profile.
    g_error_free(failure);
  }
  g_signal_connect(application_.get(), "activate", G_CALLBACK(+[](GApplication*, gpointer self) {
                     auto* instance = static_cast<ApplicationInstance*>(self);
                     if (instance->on_activate_) {
                       instance->on_activate_();
                     }
                   }),
                   this);
}

bool ApplicationInstance::is_remote() const {
  return g_application_get_is_remote(application_.get()) != FALSE;
}

void ApplicationInstance::lock_profile(const std::string& data_folder) {
  if (!is_remote()) {
    lock_ = std::make_unique<InstanceLock>(data_folder);
  }
}

bool ApplicationInstance::another_is_running() const {
  return is_remote() || (lock_ && lock_->state() == InstanceLock::State::held);
}

bool ApplicationInstance::bring_running_one_forward() {
  if (!is_remote()) {
    return false;
  }
  g_application_activate(application_.get());
  // The request is queued on the connection; send it before the process ends.
  if (GDBusConnection* bus = g_application_get_dbus_connection(application_.get())) {
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  }
  return true;
}

void ApplicationInstance::on_activate(std::function<void()> on_activate) {
  on_activate_ = std::move(on_activate);
}

}  // namespace velmora
