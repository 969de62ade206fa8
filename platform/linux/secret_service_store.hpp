#pragma once
// The credential store on the freedesktop Secret Service (GNOME Keyring, KWallet, KeePassXC...)
// through libsecret. Each password is one item of the default collection with the attributes
// "service" and "user"; its label names both so the user can find it in a keyring manager.
//
// Calls block on D-Bus (and on an unlock prompt when the collection is locked). They are
// refused with WrongThread on the thread that runs the window's event loop.
#include <memory>

#include "platform/credential_store.hpp"

namespace lt::platform {

class SecretServiceStore final : public CredentialStore {
 public:
  lcu::Result<std::string, CredentialError> get(std::string_view service, std::string_view user) const override;
  lcu::Result<void, CredentialError> set(std::string_view service, std::string_view user,
                                         std::string_view password) override;
  lcu::Result<void, CredentialError> remove(std::string_view service, std::string_view user) override;
};

// The system's credential store (the Secret Service here).
std::shared_ptr<CredentialStore> make_system_credential_store();

}  // namespace lt::platform
