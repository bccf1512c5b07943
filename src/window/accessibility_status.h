#pragma once

#include <giomm/dbusproxy.h>
#include <sigc++/trackable.h>

// Whether the desktop has assistive technology turned on, as the
// accessibility bus announces it. Asked without blocking: until the bus
// has answered, and where there is none, it is off.
class AccessibilityStatus : public sigc::trackable {
public:
  AccessibilityStatus();
  bool enabled() const;

private:
  void on_proxy_ready(Glib::RefPtr<Gio::AsyncResult>& result);
  Glib::RefPtr<Gio::DBus::Proxy> proxy;
};
