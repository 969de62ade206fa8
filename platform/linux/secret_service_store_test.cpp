// The credential-store contract, checked against the real Secret Service (a private D-Bus
// session with an unlocked gnome-keyring, as scripts/test provides) and against the in-memory
// store that other tests use in its place: both must behave the same.
#include "platform/linux/secret_service_store.hpp"

#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "testsupport/memory_credential_store.hpp"

namespace lt::platform {
namespace {

using Kind = CredentialError::Kind;

// One store under test. name becomes the suffix of each test's name, make builds a fresh store for
// every test, and needs_session_bus skips the test when no D-Bus session exists.
struct StoreKind {
  const char* name;
  std::function<std::shared_ptr<CredentialStore>()> make;
  bool needs_session_bus;
};

class CredentialStoreContract : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override {
    // The Secret Service variant can only run inside a D-Bus session; without one, the test is
    // skipped rather than failed.
    if (GetParam().needs_session_bus && std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr)
      GTEST_SKIP() << "no D-Bus session: run under dbus-run-session with gnome-keyring (scripts/test does)";
    store = GetParam().make();
    // Other tests share the keyring: a service of our own keeps them apart.
    static std::atomic<int> counter{0};
    // The pid keeps parallel test runs apart, and the counter keeps the tests of one run apart.
    // For example, pid 4711 gives the suffixes test-4711-0, test-4711-1 and so on.
    service = "dev.corvelle.loltrovanta.test-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
  }
  void TearDown() override {
    // store is still null when SetUp skipped, so there is nothing to clean up.
    if (!store) return;
    // Both users the tests write are removed. Errors, NoEntry among them, are ignored because a
    // test may have stored neither.
    for (const char* user : {"velmora-device", "other-user"}) (void)store->remove(service, user);
  }
  // Makes an entry for this test's service. A failure is recorded, since every test expects this
  // to succeed.
  CredentialEntry entry(const std::string& user = "velmora-device") {
    auto e = make_credential_entry(store, service, user);
    EXPECT_TRUE(e) << (e ? "" : e.error().message);
    return *e;
  }

  std::shared_ptr<CredentialStore> store;
  std::string service;
};

TEST_P(CredentialStoreContract, StoresReadsReplacesAndDeletes) {
  CredentialEntry e = entry();
  auto missing = e.get_password();
  // A fresh service has no item yet, so the first read is NoEntry, not an empty password.
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, Kind::NoEntry);

  // JSON text with non-ASCII characters, as the credential record is kept.
  const std::string record = R"({"accessToken":"a.b.c","riotId":"Jörg#EUW","puuid":"0f-ß-✓"})";
  ASSERT_TRUE(e.set_password(record));
  auto got = e.get_password();
  ASSERT_TRUE(got) << got.error().message;
  EXPECT_EQ(*got, record);

  // A second set replaces the item instead of adding another.
  ASSERT_TRUE(e.set_password("second"));
  EXPECT_EQ(e.get_password().value_or("?"), "second");

  // A copy of the entry, and a fresh entry for the same pair, see the same password.
  CredentialEntry copy = e;
  EXPECT_EQ(copy.get_password().value_or("?"), "second");
  EXPECT_EQ(entry().get_password().value_or("?"), "second");

  ASSERT_TRUE(e.delete_password());
  EXPECT_EQ(e.get_password().error().kind, Kind::NoEntry);
  // Deleting an item that is already gone gives NoEntry, as SecretServiceStore::remove reports
  // when nothing matched.
  auto again = e.delete_password();
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().kind, Kind::NoEntry);
}

TEST_P(CredentialStoreContract, UsersOfOneServiceAreSeparate) {
  CredentialEntry device = entry("velmora-device");
  CredentialEntry other = entry("other-user");
  ASSERT_TRUE(device.set_password("device-secret"));
  // Same service, other user: the two are separate items.
  EXPECT_EQ(other.get_password().error().kind, Kind::NoEntry);
  ASSERT_TRUE(other.set_password("other-secret"));
  ASSERT_TRUE(other.delete_password());
  EXPECT_EQ(device.get_password().value_or("?"), "device-secret");
}

TEST_P(CredentialStoreContract, RefusesWhatTheStoreCannotKeep) {
  struct Case {
    const char* what;
    std::string password;
    Kind kind;
  };
  const Case cases[] = {
      {"invalid UTF-8", std::string("ab\xff", 3), Kind::BadEncoding},
      {"a NUL byte, which would cut the text short", std::string("ab\0cd", 5), Kind::BadEncoding},
      {"one byte more than the limit", std::string(kMaxCredentialPasswordBytes + 1, 'a'), Kind::TooLarge},
      // More than the session bus carries: sent, it would end this process, not fail the call.
      {"66 MB", std::string(std::size_t{66} * 1000 * 1000, 'a'), Kind::TooLarge},
  };
  CredentialEntry e = entry();
  ASSERT_TRUE(e.set_password("kept"));
  for (const Case& c : cases) {
    auto r = e.set_password(c.password);
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error().kind, c.kind) << c.what;
    // Every refused set must leave "kept" in place.
    EXPECT_EQ(e.get_password().value_or("?"), "kept") << c.what << ": the old password must stay";
  }
  // Exactly the limit is accepted and read back whole.
  const std::string longest(kMaxCredentialPasswordBytes, 'a');
  ASSERT_TRUE(e.set_password(longest));
  EXPECT_EQ(e.get_password().value_or("?"), longest);

  // An empty service or user is refused when the entry is made, before any store call.
  for (auto [svc, user] : {std::pair<std::string, std::string>{"", "velmora-device"}, {service, ""}}) {
    auto made = make_credential_entry(store, svc, user);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().kind, Kind::InvalidEntry);
  }
}

TEST_P(CredentialStoreContract, EntriesWorkFromSeveralThreadsAtOnce) {
  std::vector<std::thread> threads;
  std::atomic<int> ok{0};
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&, i] {
      // Each thread uses its own service, so no two threads touch the same item. None of them owns
      // the default main context, so the thread check lets them through.
      auto e = make_credential_entry(store, service + "-t" + std::to_string(i), "velmora-device");
      if (!e) return;
      const std::string secret = "secret-" + std::to_string(i);
      if (e->set_password(secret) && e->get_password().value_or("") == secret && e->delete_password()) ++ok;
    });
  for (auto& t : threads) t.join();
  // ok counts the threads whose set, read-back and delete all succeeded.
  EXPECT_EQ(ok.load(), 4);
}

// The generator names the instances after StoreKind::name, for example
// Stores/CredentialStoreContract.StoresReadsReplacesAndDeletes/Memory.
INSTANTIATE_TEST_SUITE_P(
    Stores, CredentialStoreContract,
    ::testing::Values(StoreKind{"SecretService", make_system_credential_store, true},
                      StoreKind{"Memory", [] { return std::make_shared<testsupport::MemoryCredentialStore>(); },
                                false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SecretServiceStore, RefusesTheThreadThatRunsTheEventLoop) {
  SecretServiceStore store;
  // The thread that owns the default main context is the window's thread.
  ASSERT_TRUE(g_main_context_acquire(g_main_context_default()));
  auto got = store.get("dev.corvelle.loltrovanta.test", "velmora-device");
  auto set = store.set("dev.corvelle.loltrovanta.test", "velmora-device", "x");
  // Released before the assertions, so a failing ASSERT cannot leave the context owned for later
  // tests.
  g_main_context_release(g_main_context_default());
  // Both calls are refused before any D-Bus traffic, so this test needs no session bus.
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().kind, Kind::WrongThread);
  ASSERT_FALSE(set);
  EXPECT_EQ(set.error().kind, Kind::WrongThread);
}

TEST(MemoryCredentialStore, FailingStoreRefusesEntriesAndOperations) {
  auto store = std::make_shared<testsupport::MemoryCredentialStore>();
  auto before = make_credential_entry(store, "svc", "user");
  ASSERT_TRUE(before);
  // From here on, the store fails every call with this error.
  store->fail_with(CredentialError{Kind::Platform, "keyring unavailable"});
  auto made = make_credential_entry(store, "svc", "user");
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error().message, "keyring unavailable");
  // The entry made before the failure is refused too, and a size() of 0 shows nothing was stored.
  EXPECT_EQ(before->set_password("x").error().message, "keyring unavailable");
  EXPECT_EQ(store->size(), 0u);
}

}  // namespace
}  // namespace lt::platform
