#include "platform/credential_store.hpp"

#include "lcu/util/utf8.hpp"

namespace lt::platform {

namespace {

lcu::Result<void, CredentialError> check_pair(std::string_view service, std::string_view user) {
  if (service.empty() || user.empty())
    return lcu::fail(CredentialError{CredentialError::Kind::InvalidEntry, "service and user must not be empty"});
  return {};
}

}  // namespace

std::string credential_error_text(const CredentialError& error) {
  if (error.kind == CredentialError::Kind::NoEntry) return "no credential stored";
  return error.message;
}

lcu::Result<void, CredentialError> check_password_size(std::string_view password) {
  if (password.size() <= kMaxCredentialPasswordBytes) return {};
  return lcu::fail(
      CredentialError{CredentialError::Kind::TooLarge,
                      "the password is longer than " + std::to_string(kMaxCredentialPasswordBytes) + " bytes"});
}

lcu::Result<void, CredentialError> CredentialStore::check_entry(std::string_view service, std::string_view user) const {
  return check_pair(service, user);
}

lcu::Result<CredentialEntry, CredentialError> make_credential_entry(std::shared_ptr<CredentialStore> store,
                                                                    std::string_view service, std::string_view user) {
  if (!store) return lcu::fail(CredentialError{CredentialError::Kind::Platform, "no credential store on this system"});
  if (auto ok = store->check_entry(service, user); !ok) return lcu::fail(std::move(ok.error()));
  return CredentialEntry(std::move(store), std::string(service), std::string(user));
}

// ---------------------------------------------------------------------------------------------

lcu::Result<void, CredentialError> MemoryCredentialStore::usable(std::string_view service,
                                                                 std::string_view user) const {
  if (failure_) return lcu::fail(*failure_);
  return check_pair(service, user);
}

lcu::Result<void, CredentialError> MemoryCredentialStore::check_entry(std::string_view service,
                                                                      std::string_view user) const {
  std::lock_guard lock(mutex_);
  return usable(service, user);
}

lcu::Result<std::string, CredentialError> MemoryCredentialStore::get(std::string_view service,
                                                                     std::string_view user) const {
  std::lock_guard lock(mutex_);
  if (auto ok = usable(service, user); !ok) return lcu::fail(std::move(ok.error()));
  auto it = passwords_.find(std::pair<std::string, std::string>(service, user));
  if (it == passwords_.end()) return lcu::fail(CredentialError{CredentialError::Kind::NoEntry, {}});
  return it->second;
}

lcu::Result<void, CredentialError> MemoryCredentialStore::set(std::string_view service, std::string_view user,
                                                              std::string_view password) {
  std::lock_guard lock(mutex_);
  if (auto ok = usable(service, user); !ok) return ok;
  // The platform store keeps text of a bounded length; refuse here what it would refuse, so
  // tests see the same.
  if (auto fits = check_password_size(password); !fits) return fits;
  if (!lcu::utf8::is_valid(password) || password.find('\0') != std::string_view::npos)
    return lcu::fail(CredentialError{CredentialError::Kind::BadEncoding, "the password is not UTF-8 text"});
  passwords_[std::pair<std::string, std::string>(service, user)] = std::string(password);
  return {};
}

lcu::Result<void, CredentialError> MemoryCredentialStore::remove(std::string_view service, std::string_view user) {
  std::lock_guard lock(mutex_);
  if (auto ok = usable(service, user); !ok) return ok;
  if (passwords_.erase(std::pair<std::string, std::string>(service, user)) == 0)
    return lcu::fail(CredentialError{CredentialError::Kind::NoEntry, {}});
  return {};
}

void MemoryCredentialStore::fail_with(CredentialError error) {
  std::lock_guard lock(mutex_);
  failure_ = std::move(error);
}

std::size_t MemoryCredentialStore::size() const {
  std::lock_guard lock(mutex_);
  return passwords_.size();
}

}  // namespace lt::platform
