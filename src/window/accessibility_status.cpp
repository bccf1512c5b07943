/*
 * Asks the session bus for the accessibility status without waiting and keeps the proxy once it
 * arrives. enabled() then reads only the properties the proxy has cached, so it can be called
 * often.
 */
#include "window/accessibility_status.h"

#include <glibmm/variant.h>

AccessibilityStatus::AccessibilityStatus() {
  try {
    // The slot is bound to a sigc::trackable, so an answer arriving after this object is gone
    // calls nothing.
    Gio::DBus::Proxy::create_for_bus(Gio::DBus::BUS_TYPE_SESSION, "org.a11y.Bus", "/org/a11y/bus",
                                     "org.a11y.Status",
                                     sigc::mem_fun(*this, &AccessibilityStatus::on_proxy_ready), {},
                                     Gio::DBus::PROXY_FLAGS_DO_NOT_AUTO_START);
  } catch (const Glib::Error&) {
  }
}

void AccessibilityStatus::on_proxy_ready(Glib::RefPtr<Gio::AsyncResult>& result) {
  try {
    // A failed request throws here and leaves proxy empty, which enabled() takes as off.
    proxy = Gio::DBus::Proxy::create_for_bus_finish(result);
  } catch (const Glib::Error&) {
  }
}

bool AccessibilityStatus::enabled() const {
  if (!proxy) return false;
  // One true property is enough; one missing from the cache leaves value empty and is passed over.
  for (const char* name : {"IsEnabled", "ScreenReaderEnabled"}) {
    Glib::VariantBase value;
    proxy->get_cached_property(value, name);
    if (value && value.is_of_type(Glib::VARIANT_TYPE_BOOL) &&
        Glib::VariantBase::cast_dynamic<Glib::Variant<bool>>(value).get())
      return true;
  }
  return false;
}
