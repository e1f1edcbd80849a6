// One running program per user: the first start owns the application's name on the session bus
// and holds the profile's lock; a later start asks it to come to the front and ends.
#pragma once

#include "shell/gtk/glib_ptr.hpp"
#include "shell/gtk/instance_lock.hpp"

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>

namespace velmora {

class ApplicationInstance {
 public:
  // Registers `identifier` on the session bus (the desktop's unique-application protocol). The
  // engine reads the application's name and identifier from here for the desktop's media
  // controls, so this comes before any web view.
  ApplicationInstance(const std::string& identifier, const std::string& display_name);
  ApplicationInstance(const ApplicationInstance&) = delete;
  ApplicationInstance& operator=(const ApplicationInstance&) = delete;

  // Whether another process owns the identifier on this session bus.
  [[nodiscard]] bool is_remote() const;

  // The first start on this bus, or without one: takes the lock in `data_folder`, so that a start
  // on another bus, or with none, cannot open the same profile.
  void lock_profile(const std::string& data_folder);

  // Another start of the program runs for this user: on this bus, or, where there is none, on the
  // same profile.
  [[nodiscard]] bool another_is_running() const;

  // A later start: asks the running one to bring its window to the front; true when the request
  // went out (there is a bus to carry it).
  bool bring_running_one_forward();

  // The first start: `on_activate` runs when a later start asks it to come forward.
  void on_activate(std::function<void()> on_activate);

 private:
  GObjectPtr<GApplication> application_;
  std::unique_ptr<InstanceLock> lock_;
  std::function<void()> on_activate_;
};

}  // namespace velmora
