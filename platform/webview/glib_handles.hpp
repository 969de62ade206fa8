#pragma once
// Small owning wrappers for GLib handles: a gchar* from g_strdup and friends, a GError*, and a
// reference to any GObject (GTK widgets and WebKit objects among them).
#include <glib-object.h>

#include <memory>
#include <string>
#include <utility>

#include "platform/linux/glib_error.hpp"

namespace lt::webview {

struct GFreeDeleter {
  void operator()(void* p) const noexcept { g_free(p); }
};
// Owns a string that must be released with g_free.
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

inline std::string take_string(gchar* s) {
  GCharPtr owned(s);
  return owned ? std::string(owned.get()) : std::string();
}

// Owns a GError; pass `out()` to functions taking GError**.
using lt::platform::GErrorPtr;

// One strong reference to a GObject. `adopt` takes over a reference the caller already owns
// (a "transfer full" return); `retain` adds one.
template <typename T>
class GRef {
 public:
  GRef() = default;
  static GRef adopt(T* p) noexcept { return GRef(p); }
  static GRef retain(T* p) noexcept {
    if (p) g_object_ref(p);
    return GRef(p);
  }
  GRef(const GRef& o) noexcept : p_(o.p_) {
    if (p_) g_object_ref(p_);
  }
  GRef(GRef&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  GRef& operator=(GRef o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~GRef() {
    if (p_) g_object_unref(p_);
  }
  T* get() const noexcept { return p_; }
  T* release() noexcept { return std::exchange(p_, nullptr); }
  explicit operator bool() const noexcept { return p_ != nullptr; }

 private:
  explicit GRef(T* p) noexcept : p_(p) {}
  T* p_ = nullptr;
};

}  // namespace lt::webview
