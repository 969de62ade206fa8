/*
 * Implements the store-independent parts of credential handling: the default (service, user)
 * check, the password size limit, the error text, and the factory. The factory builds an entry
 * only once the store accepts the pair.
 */
#include "platform/credential_store.hpp"

namespace lt::platform {

namespace {

lcu::Result<void, CredentialError> check_pair(std::string_view service, std::string_view user) {
  // The base rule: an entry needs both a service and a user that are not empty.
  if (service.empty() || user.empty())
    return lcu::fail(CredentialError{CredentialError::Kind::InvalidEntry, "service and user must not be empty"});
  return {};
}

}  // namespace

std::string credential_error_text(const CredentialError& error) {
  // For NoEntry a fixed text replaces the message; every other kind shows the store's own message.
  if (error.kind == CredentialError::Kind::NoEntry) return "no credential stored";
  return error.message;
}

lcu::Result<void, CredentialError> check_password_size(std::string_view password) {
  // The limit is inclusive: a password of exactly kMaxCredentialPasswordBytes bytes passes.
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
  // check_entry is virtual, so a store can refuse more pairs than the empty ones. The entry is
  // built only after it agrees.
  if (auto ok = store->check_entry(service, user); !ok) return lcu::fail(std::move(ok.error()));
  return CredentialEntry(std::move(store), std::string(service), std::string(user));
}

}  // namespace lt::platform
