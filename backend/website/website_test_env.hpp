#pragma once
// For the website tests only: a fake website and a website client that trusts it, with the
// credential record kept in memory (its store's failure switch at hand).
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <string>

#include "backend/website/stored_credentials.hpp"
#include "backend/website/website_client.hpp"
#include "lcu/util/time_text.hpp"
#include "platform/credential_store.hpp"
#include "platform/tasks/task.hpp"
#include "testsupport/fake_league_client.hpp"
#include "testsupport/fake_website.hpp"
#include "testsupport/memory_credential_store.hpp"

namespace lt::backend {
// Readable failures: code, status and findings.
inline void PrintTo(const WebsiteError& error, std::ostream* out) {
  *out << "{code \"" << error.code << "\", status " << error.status << ", findings [";
  for (std::size_t i = 0; i < error.findings.size(); ++i) *out << (i ? ", " : "") << error.findings[i];
  *out << "]}";
}
}  // namespace lt::backend

namespace lt::backend::testing {

inline constexpr std::string_view kTestIdentifier = "dev.corvelle.loltrovanta";

// A client of `base_url` trusting the fake website's root, its record in `store`.
inline std::shared_ptr<WebsiteClient> website_client_for(const std::string& base_url,
                                                         std::shared_ptr<platform::CredentialStore> store) {
  HttpClientSettings settings = website_http_settings();
  settings.root_pem_override = testsupport::FakeWebsite::root_pem();
  auto client = make_website_client(base_url, std::move(settings), std::move(store), kTestIdentifier);
  EXPECT_TRUE(client) << (client ? "" : client.error());
  return *client;
}

// A record whose tokens stay valid for years.
inline Stored lasting_record() {
  return Stored{"access-1",
                "2200-01-01T00:00:00Z",
                "refresh-1",
                "2200-01-01T00:00:00Z",
                "/u/trovador-br1",
                "Trovador#BR1",
                "3a9e4c1b-2d7f-4e8a-9b0c-1d2e3f4a5b6c"};
}

struct WebsiteEnv {
  testsupport::FakeWebsite website;
  std::shared_ptr<testsupport::MemoryCredentialStore> store = std::make_shared<testsupport::MemoryCredentialStore>();
  std::shared_ptr<WebsiteClient> client = website_client_for(website.base_url(), store);

  // Puts `record` into the store as the program writes it.
  void store_record(const Stored& record) const {
    ASSERT_TRUE(store->set(kTestIdentifier, kCredentialUser, write_stored(record)));
  }
  // Puts a pending link in place, as link_start leaves it.
  void pend(const std::string& expires_at, const std::string& secret = "s3cret-1") const {
    std::lock_guard lock(client->pending_mutex);
    client->pending = PendingLink{"ch-1", secret, LinkChallenge{4021, {"Poro", "Poro"}, expires_at, "Trovador#BR1"},
                                  lasting_record().puuid};
  }
  // The stored text, or nothing.
  std::optional<std::string> stored_text() const {
    auto text = store->get(kTestIdentifier, kCredentialUser);
    if (!text) return std::nullopt;
    return *text;
  }
};

// The RFC 3339 text of now plus `seconds`.
inline std::string in_seconds(std::int64_t seconds) {
  return lcu::format_rfc3339_utc(std::chrono::system_clock::now() + std::chrono::seconds(seconds));
}

}  // namespace lt::backend::testing
