/*
 * Stores, reads and removes passwords through libsecret's blocking calls. Each operation first
 * passes usable, which rejects bad service or user values and refuses the thread that owns GLib's
 * default main context. It then copies the views into std::string so libsecret gets NUL-terminated
 * attributes, and makes one call with the shared schema. A GError becomes a Platform error through
 * platform_error, and a missing item becomes NoEntry. set also checks size and encoding before
 * anything is sent.
 */
#include "platform/linux/secret_service_store.hpp"

#include <libsecret/secret.h>

#include <string>

#include "lcu/util/utf8.hpp"
#include "platform/linux/glib_error.hpp"

namespace lt::platform {

namespace {

// A generic password item keyed by service and user.
const SecretSchema kSchema = {"org.freedesktop.Secret.Generic",
                              SECRET_SCHEMA_NONE,
                              {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                               {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                               {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                              0,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr};

// Lets PasswordPtr release libsecret's password strings with secret_password_free rather than a
// plain free.
struct PasswordDeleter {
  void operator()(gchar* p) const noexcept { secret_password_free(p); }  // wipes the text too
};
using PasswordPtr = std::unique_ptr<gchar, PasswordDeleter>;

// Builds, for example, "Secret Service: lookup failed: <GLib message>". When the call failed
// without setting a GError, only the action is named.
CredentialError platform_error(const char* what, const GErrorPtr& error) {
  std::string message = std::string("Secret Service: ") + what;
  if (error && error.get()->message) message += std::string(": ") + error.get()->message;
  return CredentialError{CredentialError::Kind::Platform, std::move(message)};
}

// The checks shared by all three operations run in this order: non-empty, then free of NUL and
// valid UTF-8, then the thread.
lcu::Result<void, CredentialError> usable(std::string_view service, std::string_view user) {
  if (service.empty() || user.empty())
    return lcu::fail(CredentialError{CredentialError::Kind::InvalidEntry, "service and user must not be empty"});
  // An attribute value is a C string: a NUL inside would silently shorten it to another key.
  if (service.find('\0') != std::string_view::npos || user.find('\0') != std::string_view::npos ||
      !lcu::utf8::is_valid(service) || !lcu::utf8::is_valid(user))
    return lcu::fail(CredentialError{CredentialError::Kind::InvalidEntry, "service and user must be UTF-8 text"});
  // The sync calls run a private main loop until D-Bus answers; on the window's thread the
  // whole program would freeze meanwhile.
  if (g_main_context_is_owner(g_main_context_default()))
    return lcu::fail(CredentialError{CredentialError::Kind::WrongThread,
                                     "the credential store is not used from the window's thread"});
  return {};
}

}  // namespace

lcu::Result<std::string, CredentialError> SecretServiceStore::get(std::string_view service,
                                                                  std::string_view user) const {
  // The error is moved into a fresh failure because the success type here is std::string, not
  // void.
  if (auto ok = usable(service, user); !ok) return lcu::fail(std::move(ok.error()));
  const std::string s(service), u(user);
  GErrorPtr error;
  PasswordPtr password(
      secret_password_lookup_sync(&kSchema, nullptr, error.out(), "service", s.c_str(), "user", u.c_str(), nullptr));
  // The GError is checked first, because a failed lookup also returns null and must not be
  // reported as NoEntry.
  if (error) return lcu::fail(platform_error("lookup failed", error));
  if (!password) return lcu::fail(CredentialError{CredentialError::Kind::NoEntry, {}});
  // Copied into a std::string before PasswordPtr frees libsecret's buffer on return.
  std::string text(password.get());
  if (!lcu::utf8::is_valid(text))
    return lcu::fail(CredentialError{CredentialError::Kind::BadEncoding, "the stored password is not UTF-8 text"});
  return text;
}

lcu::Result<void, CredentialError> SecretServiceStore::set(std::string_view service, std::string_view user,
                                                           std::string_view password) {
  // This has the same result type as set, so the failure can be returned as it is.
  if (auto ok = usable(service, user); !ok) return ok;
  // Before anything reaches D-Bus: a message over the bus's limit ends the process.
  if (auto fits = check_password_size(password); !fits) return fits;
  // A NUL would cut the C string handed to libsecret and store a shorter password than asked.
  if (!lcu::utf8::is_valid(password) || password.find('\0') != std::string_view::npos)
    return lcu::fail(CredentialError{CredentialError::Kind::BadEncoding, "the password is not UTF-8 text"});
  const std::string s(service), u(user), p(password);
  // The item's label: service "svc" and user "bob" give "svc (bob)".
  const std::string label = s + " (" + u + ")";
  GErrorPtr error;
  gboolean stored = secret_password_store_sync(&kSchema, SECRET_COLLECTION_DEFAULT, label.c_str(), p.c_str(), nullptr,
                                               error.out(), "service", s.c_str(), "user", u.c_str(), nullptr);
  // A FALSE result without a GError still fails, with only "storing failed" in the message.
  if (error || !stored) return lcu::fail(platform_error("storing failed", error));
  return {};
}

lcu::Result<void, CredentialError> SecretServiceStore::remove(std::string_view service, std::string_view user) {
  if (auto ok = usable(service, user); !ok) return ok;
  const std::string s(service), u(user);
  GErrorPtr error;
  gboolean removed =
      secret_password_clear_sync(&kSchema, nullptr, error.out(), "service", s.c_str(), "user", u.c_str(), nullptr);
  if (error) return lcu::fail(platform_error("removing failed", error));
  // FALSE without an error means no item matched, so removing twice reports NoEntry the second
  // time.
  if (!removed) return lcu::fail(CredentialError{CredentialError::Kind::NoEntry, {}});
  return {};
}

// The store keeps no state, so each call returns a new, independent instance.
std::shared_ptr<CredentialStore> make_system_credential_store() { return std::make_shared<SecretServiceStore>(); }

}  // namespace lt::platform
