// Owning pointers for GObject-based types: unref on release. Adopt only "transfer full"
// results; take a reference (g_object_ref) for "transfer none".
#pragma once

#include <glib-object.h>

#include <memory>

namespace quorvane::framework {

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object) g_object_unref(object);
  }
};

template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

template <typename T>
GObjectPtr<T> adopt(T* object) {
  return GObjectPtr<T>(object);
}

template <typename T>
GObjectPtr<T> retain(T* object) {
  return GObjectPtr<T>(object ? static_cast<T*>(g_object_ref(object)) : nullptr);
}

// A GError** out-parameter that frees the error and reads as text.
class ErrorHolder {
 public:
  ~ErrorHolder() {
    if (error_) g_error_free(error_);
  }
  GError** out() { return &error_; }
  explicit operator bool() const { return error_ != nullptr; }
  std::string text() const { return error_ ? error_->message : ""; }

 private:
  GError* error_ = nullptr;
};

}  // namespace quorvane::framework
