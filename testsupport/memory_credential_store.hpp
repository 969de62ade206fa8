#pragma once
// A credential store held in memory, for tests of what keeps its credentials there. It refuses
// what the platform store refuses (an empty service or user, a password too long or not UTF-8
// text), and `fail_with` makes every later operation (and check_entry) fail with that error, as a
// broken or absent platform store would. Header only, so that lt_testsupport stays below the
// platform layer: the tests that use it link lt_platform themselves.
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "lcu/util/result.hpp"
#include "lcu/util/utf8.hpp"
#include "platform/credential_store.hpp"

namespace testsupport {

class MemoryCredentialStore final : public lt::platform::CredentialStore {
 public:
  using CredentialError = lt::platform::CredentialError;

  lcu::Result<void, CredentialError> check_entry(std::string_view service, std::string_view user) const override {
    std::lock_guard lock(mutex_);
    return usable(service, user);
  }

  lcu::Result<std::string, CredentialError> get(std::string_view service, std::string_view user) const override {
    std::lock_guard lock(mutex_);
    if (auto ok = usable(service, user); !ok) return lcu::fail(std::move(ok.error()));
    auto it = passwords_.find(std::pair<std::string, std::string>(service, user));
    if (it == passwords_.end()) return lcu::fail(CredentialError{CredentialError::Kind::NoEntry, {}});
    return it->second;
  }

  lcu::Result<void, CredentialError> set(std::string_view service, std::string_view user,
                                         std::string_view password) override {
    std::lock_guard lock(mutex_);
    if (auto ok = usable(service, user); !ok) return ok;
    if (auto fits = lt::platform::check_password_size(password); !fits) return fits;
    if (!lcu::utf8::is_valid(password) || password.find('\0') != std::string_view::npos)
      return lcu::fail(CredentialError{CredentialError::Kind::BadEncoding, "the password is not UTF-8 text"});
    passwords_[std::pair<std::string, std::string>(service, user)] = std::string(password);
    return {};
  }

  lcu::Result<void, CredentialError> remove(std::string_view service, std::string_view user) override {
    std::lock_guard lock(mutex_);
    if (auto ok = usable(service, user); !ok) return ok;
    if (passwords_.erase(std::pair<std::string, std::string>(service, user)) == 0)
      return lcu::fail(CredentialError{CredentialError::Kind::NoEntry, {}});
    return {};
  }

  void fail_with(CredentialError error) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(error);
  }

  // How many passwords are stored.
  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return passwords_.size();
  }

 private:
  lcu::Result<void, CredentialError> usable(std::string_view service, std::string_view user) const {
    if (failure_) return lcu::fail(*failure_);
    return CredentialStore::check_entry(service, user);
  }

  mutable std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, std::string, std::less<>> passwords_;
  std::optional<CredentialError> failure_;
};

}  // namespace testsupport
