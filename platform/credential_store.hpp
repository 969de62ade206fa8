#pragma once
// The operating system's credential store, reduced to what the program keeps there: one
// password text per (service, user) pair.
//
//   auto store = lt::platform::make_secret_service_store();       // platform/linux
//   auto entry = lt::platform::make_credential_entry(store, "dev.corvelle.loltrovanta", "velmora-device");
//   if (entry) { auto pw = entry->get_password(); ... }
//
// Making an entry does no I/O and may be done on any thread. get/set/delete may block (the
// Secret Service is a D-Bus round trip that can wait for an unlock prompt): call them from
// worker threads only. Every failure is a value.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "lcu/util/result.hpp"

namespace lt::platform {

struct CredentialError {
  enum class Kind {
    NoEntry,       // nothing stored for this service and user
    BadEncoding,   // the password is not valid UTF-8 text (or holds a NUL byte)
    InvalidEntry,  // an empty service or user
    WrongThread,   // called on the thread that runs the window's event loop
    TooLarge,      // the password is longer than kMaxCredentialPasswordBytes
    Platform,      // the store itself failed (no Secret Service, locked, D-Bus error, ...)
  };
  Kind kind = Kind::Platform;
  std::string message;
};

// The longest password a store keeps. Far beyond any real credential, and far below what breaks
// the Secret Service: the session bus refuses a message over 64 MiB, and libsecret's GLib then
// ends the whole process instead of failing the call.
inline constexpr std::size_t kMaxCredentialPasswordBytes = std::size_t{64} * 1024;

// "no credential stored", or the store's own message for the other kinds.
std::string credential_error_text(const CredentialError& error);

// The store behind entries. Implementations must be safe to call from several threads.
class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // Checks that an entry for service and user can exist (no I/O).
  virtual lcu::Result<void, CredentialError> check_entry(std::string_view service, std::string_view user) const;
  virtual lcu::Result<std::string, CredentialError> get(std::string_view service, std::string_view user) const = 0;
  // Replaces any stored password. TooLarge, with the old password kept, for one longer than
  // kMaxCredentialPasswordBytes.
  virtual lcu::Result<void, CredentialError> set(std::string_view service, std::string_view user,
                                                 std::string_view password) = 0;
  // NoEntry when nothing was stored.
  virtual lcu::Result<void, CredentialError> remove(std::string_view service, std::string_view user) = 0;
};

// One (service, user) entry of a store. Copies refer to the same stored password.
class CredentialEntry {
 public:
  const std::string& service() const { return service_; }
  const std::string& user() const { return user_; }

  // NoEntry when nothing is stored.
  lcu::Result<std::string, CredentialError> get_password() const { return store_->get(service_, user_); }
  lcu::Result<void, CredentialError> set_password(std::string_view password) const {
    return store_->set(service_, user_, password);
  }
  // NoEntry when nothing was stored.
  lcu::Result<void, CredentialError> delete_password() const { return store_->remove(service_, user_); }

 private:
  friend lcu::Result<CredentialEntry, CredentialError> make_credential_entry(std::shared_ptr<CredentialStore>,
                                                                             std::string_view, std::string_view);
  CredentialEntry(std::shared_ptr<CredentialStore> store, std::string service, std::string user)
      : store_(std::move(store)), service_(std::move(service)), user_(std::move(user)) {}

  std::shared_ptr<CredentialStore> store_;
  std::string service_;
  std::string user_;
};

// TooLarge for a password longer than kMaxCredentialPasswordBytes; nothing otherwise.
lcu::Result<void, CredentialError> check_password_size(std::string_view password);

// Fails when the store refuses the pair (or there is no store).
lcu::Result<CredentialEntry, CredentialError> make_credential_entry(std::shared_ptr<CredentialStore> store,
                                                                    std::string_view service, std::string_view user);

}  // namespace lt::platform
