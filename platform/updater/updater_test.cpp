// The updater against a loopback HTTPS update server with a certificate and a signing key pair
// made by the test.
#include "platform/updater/updater.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "lcu/util/ui_language.hpp"
#include "platform/webview/app.hpp"
#include "platform/updater/minisign.hpp"
#include "platform/webview/plugins.hpp"
#include "testsupport/fake_engine.hpp"
#include "testsupport/fake_update_server.hpp"
#include "testsupport/minisign_signer.hpp"
#include "testsupport/temp_dir.hpp"
#include "testsupport/test_pki.hpp"

namespace lt::webview {
namespace {

namespace fs = std::filesystem;

using SigningKey = testsupport::MinisignSigner;
using UpdateServer = testsupport::FakeUpdateServer;

// Each test gets a temporary directory holding a fake installed program and the test server's root
// certificate, plus a fresh signing key pair and a loopback update server.
class UpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The old content "OLD PROGRAM" and mode 0750 are what later checks compare against to tell
    // whether anything was installed.
    exe = dir.write_file("bin/lol-trovanta", "OLD PROGRAM");
    fs::permissions(exe, fs::perms(0750));
    ca = dir.write_file("root.pem", server.root_pem());
    // 5000 numbered lines make 108,890 bytes: 90,000 for the fixed text and newlines plus 18,890
    // digits.
    for (int i = 0; i < 5000; ++i) new_program += "new program line " + std::to_string(i) + "\n";
  }

  UpdaterConfig config(const std::string& endpoint_base) const {
    UpdaterConfig c;
    // The path template lets tests see which target, arch and version reached the server.
    c.endpoints = {endpoint_base + "/api/v1/updates/{{target}}/{{arch}}/{{current_version}}"};
    c.pubkey = key.public_key_config();
    c.current_version = "0.5.2";
    c.arch = "x86_64";
    c.executable = exe;
    c.ca_file = ca.string();
    // Keeps a failed connection from holding a test for the default 30 seconds.
    c.connect_timeout_seconds = 5;
    return c;
  }

  std::string installed() const { return dir.read_file(exe); }

  // check() against the server fails with the German text, and with the English one in English.
  void expect_check_fails(const std::string& german, const std::string& english) const {
    // Each language gets its own ScopedUiLanguage and its own Updater, so the failure text is
    // chosen inside that scope.
    for (auto [language, text] : {std::pair{lcu::kUiGerman, german}, std::pair{lcu::kUiEnglish, english}}) {
      lcu::ScopedUiLanguage in(language);
      auto failed = Updater(config(server.base())).check();
      ASSERT_FALSE(failed.has_value()) << text;
      EXPECT_EQ(failed.error(), text);
    }
  }

  lcu::TempDir dir{"lt-updater"};
  fs::path exe, ca;
  SigningKey key;
  UpdateServer server;
  std::string new_program;
};

TEST_F(UpdaterTest, GoodUpdateInstallsAndReportsProgress) {
  // Each of the four combinations first restores the old program and its mode, since the previous
  // pass replaced them.
  for (bool prehashed : {false, true}) {
    for (bool chunked : {false, true}) {
      SCOPED_TRACE(std::string(prehashed ? "prehashed" : "plain") + (chunked ? ", chunked" : ", with length"));
      dir.write_file(exe, "OLD PROGRAM");
      fs::permissions(exe, fs::perms(0750));
      server.set_chunked(chunked);
      // Sets the version, file and signature the server offers; the notes and download address in
      // the manifest come from the server.
      server.offer("0.6.0", new_program, key.sign(new_program, prehashed));
      Updater updater(config(server.base()));

      auto found = updater.check();
      ASSERT_TRUE(found.has_value()) << found.error();
      ASSERT_TRUE(found->has_value());
      EXPECT_EQ((*found)->version, "0.6.0");
      EXPECT_EQ((*found)->current_version, "0.5.2");
      EXPECT_EQ((*found)->notes, "Neue Version");
      // The last request shows the placeholders filled with linux, x86_64 and 0.5.2.
      EXPECT_EQ(server.requests().back().target, "/api/v1/updates/linux/x86_64/0.5.2");

      std::vector<DownloadEvent> events;
      auto done = updater.download_and_install(**found, [&](const DownloadEvent& e) { events.push_back(e); });
      ASSERT_TRUE(done.has_value()) << done.error();
      EXPECT_EQ(installed(), new_program);
      // The replacement keeps the installed file's 0750 mode.
      EXPECT_EQ(fs::status(exe).permissions(), fs::perms(0750));

      // At least Started, one Progress and Finished: Started comes first, Finished last, and only
      // Progress in between.
      ASSERT_GE(events.size(), 3u);
      EXPECT_EQ(events.front().kind, DownloadEvent::Kind::Started);
      // A chunked answer announces no length, so Started carries none.
      if (chunked)
        EXPECT_FALSE(events.front().content_length.has_value());
      else
        EXPECT_EQ(events.front().content_length, new_program.size());
      EXPECT_EQ(events.back().kind, DownloadEvent::Kind::Finished);
      uint64_t received = 0;
      for (size_t i = 1; i + 1 < events.size(); ++i) {
        EXPECT_EQ(events[i].kind, DownloadEvent::Kind::Progress);
        received += events[i].chunk_length;
      }
      // The Progress chunks must add up to the whole file, whether or not it was chunked.
      EXPECT_EQ(received, new_program.size());
      // Nothing is left behind next to the program.
      EXPECT_EQ(std::distance(fs::directory_iterator(exe.parent_path()), fs::directory_iterator()), 1);
    }
  }
}

TEST_F(UpdaterTest, ProgressReachesTheCallerWhileTheDownloadRuns) {
  const size_t half = new_program.size() / 2;
  server.offer("0.6.0", new_program, key.sign(new_program, false));
  // The server stops after half the file until release_download, so the test can look at the state
  // mid-download.
  server.hold_download_after(half);
  Updater updater(config(server.base()));
  auto found = updater.check();
  ASSERT_TRUE(found.has_value() && found->has_value());

  std::mutex mutex;
  std::condition_variable changed;
  uint64_t received = 0;
  bool finished = false;
  // The install runs on another thread. The callback guards the counters with the mutex and wakes
  // the waiting test on each event.
  auto install = std::async(std::launch::async, [&] {
    return updater.download_and_install(**found, [&](const DownloadEvent& e) {
      std::lock_guard lock(mutex);
      if (e.kind == DownloadEvent::Kind::Progress) received += e.chunk_length;
      if (e.kind == DownloadEvent::Kind::Finished) finished = true;
      changed.notify_all();
    });
  });
  {
    std::unique_lock lock(mutex);
    // Waits up to 60 seconds for half the file to arrive.
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [&] { return received >= half; }));
    // Exactly half has arrived and Finished has not, which shows that Progress reaches the caller
    // before the transfer ends.
    EXPECT_EQ(received, half);
    EXPECT_FALSE(finished);
  }
  // Mid-download the program file still holds its old content.
  EXPECT_EQ(installed(), "OLD PROGRAM");
  server.release_download();
  auto done = install.get();
  ASSERT_TRUE(done.has_value()) << done.error();
  EXPECT_TRUE(finished);
  EXPECT_EQ(received, new_program.size());
  EXPECT_EQ(installed(), new_program);
}

TEST_F(UpdaterTest, BadUpdatesFailClearlyAndLeaveTheProgramUntouched) {
  SigningKey other;
  struct Case {
    const char* name;
    std::string served;
    std::string signature;
    std::string german;
    std::string english;
  };
  std::string tampered = new_program;
  // Flipping the lowest bit of the middle byte changes the content but not its length.
  tampered[tampered.size() / 2] ^= 1;
  const std::string good_sig = key.sign(new_program, false);
  // The decoded signature file with its trusted comment edited. The signature line stays valid, so
  // only the global signature can catch the change.
  std::string forged_comment = minisign::base64_decode(good_sig).value();
  forged_comment.replace(forged_comment.find("timestamp:1"), 11, "timestamp:2");
  // Each case stops at a different check: the key id, the file signature, the prehashed file
  // signature, the global signature, and the signature format before any download.
  const Case cases[] = {
      {"signed by another key", new_program, other.sign(new_program, false),
       "das Update wurde mit einem anderen Schlüssel als dem eingestellten Update-Schlüssel signiert",
       "the update was signed with another key than the configured update key"},
      {"tampered file", tampered, good_sig, "die Update-Datei passt nicht zu ihrer Signatur",
       "the update file does not match its signature"},
      {"tampered prehashed file", tampered, key.sign(new_program, true),
       "die Update-Datei passt nicht zu ihrer Signatur", "the update file does not match its signature"},
      {"forged trusted comment", new_program, minisign::base64_encode(forged_comment),
       "der vertrauenswürdige Kommentar der Update-Signatur passt nicht zu ihr",
       "the update signature's trusted comment does not match its signature"},
      {"not a signature", new_program, minisign::base64_encode("hello"),
       "die Update-Signatur ist keine minisign-Signatur", "the update signature is not a minisign signature"},
  };
  for (const auto& c : cases) {
    for (std::uint8_t language : {lcu::kUiGerman, lcu::kUiEnglish}) {
      lcu::ScopedUiLanguage in(language);
      const std::string& expected = language == lcu::kUiGerman ? c.german : c.english;
      // Re-offered on each pass so the manifest carries this case's file and signature.
      server.offer("0.6.0", c.served, c.signature);
      Updater updater(config(server.base()));
      auto found = updater.check();
      ASSERT_TRUE(found.has_value() && found->has_value()) << c.name;
      auto done = updater.download_and_install(**found, [](const DownloadEvent&) {});
      ASSERT_FALSE(done.has_value()) << c.name;
      EXPECT_EQ(done.error(), expected) << c.name;
      EXPECT_EQ(installed(), "OLD PROGRAM") << c.name;
      // No stray file is left next to the program after a failure.
      EXPECT_EQ(std::distance(fs::directory_iterator(exe.parent_path()), fs::directory_iterator()), 1) << c.name;
    }
  }
}

TEST_F(UpdaterTest, UnreachableOrUntrustedServerFails) {
  // A port nobody listens on: bind one, then let it go.
  int closed_port = 0;
  {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    // getsockname reports the port the kernel picked for port 0, which is closed right after.
    closed_port = ntohs(addr.sin_port);
    ::close(fd);
  }
  std::string unreachable = "https://127.0.0.1:" + std::to_string(closed_port);
  // libcurl's reason follows in its own words.
  for (auto [language, prefix] : {std::pair{lcu::kUiGerman, "der Update-Server ist nicht erreichbar: "},
                                  std::pair{lcu::kUiEnglish, "could not reach the update server: "}}) {
    lcu::ScopedUiLanguage in(language);
    auto check = Updater(config(unreachable)).check();
    ASSERT_FALSE(check.has_value());
    // The text after the prefix must be non-empty, but its wording is not checked.
    EXPECT_EQ(check.error().rfind(prefix, 0), 0u) << check.error();
    EXPECT_GT(check.error().size(), std::string_view(prefix).size()) << check.error();
  }
  // From here on only the English texts are compared.
  lcu::ScopedUiLanguage english(lcu::kUiEnglish);

  UpdateInfo info;
  info.version = "0.6.0";
  info.url = unreachable + "/download/app";
  // A well-formed signature gets download_and_install past its format checks and onto the network.
  info.signature = key.sign(new_program, false);
  auto done = Updater(config(unreachable)).download_and_install(info, [](const DownloadEvent&) {});
  ASSERT_FALSE(done.has_value());
  EXPECT_EQ(done.error().rfind("could not reach the update server", 0), 0u) << done.error();
  EXPECT_EQ(installed(), "OLD PROGRAM");

  // A server whose certificate the system does not trust.
  server.offer("0.6.0", new_program, key.sign(new_program, false));
  UpdaterConfig untrusted = config(server.base());
  // The trust file holds a different root than the one behind the server's certificate, so the TLS
  // handshake fails and check reports an unreachable server.
  untrusted.ca_file = dir.write_file("empty.pem", testsupport::TestPki::shared().other_root.cert_pem()).string();
  auto refused = Updater(untrusted).check();
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().rfind("could not reach the update server", 0), 0u) << refused.error();
}

TEST_F(UpdaterTest, AManifestOrADownloadPastItsLimitFailsInThePagesLanguage) {
  // A manifest past its 1 MiB limit: its signature alone is larger.
  server.offer("0.6.0", new_program, std::string(std::size_t{1} << 20, 'A'));
  // The server answers, but the body exceeds the manifest cap, so the TooLarge text appears
  // instead of a parse error.
  expect_check_fails("die Update-Beschreibung ist zu groß", "the update manifest is too large");

  // A download one byte past its limit, with its length announced or not.
  server.offer("0.6.0", new_program, key.sign(new_program, false));
  UpdaterConfig limited = config(server.base());
  // One byte too few: 108,889 bytes allowed for a 108,890-byte file.
  limited.max_download_bytes = new_program.size() - 1;
  // With an announced length and chunked alike, the cap must stop the download and leave the
  // program alone.
  for (bool chunked : {false, true}) {
    server.set_chunked(chunked);
    for (auto [language, text] : {std::pair{lcu::kUiGerman, "das Update ist größer als erlaubt"},
                                  std::pair{lcu::kUiEnglish, "the update is larger than allowed"}}) {
      lcu::ScopedUiLanguage in(language);
      Updater updater(limited);
      auto found = updater.check();
      ASSERT_TRUE(found.has_value() && found->has_value()) << chunked;
      auto done = updater.download_and_install(**found, [](const DownloadEvent&) {});
      ASSERT_FALSE(done.has_value()) << chunked;
      EXPECT_EQ(done.error(), text) << chunked;
      EXPECT_EQ(installed(), "OLD PROGRAM") << chunked;
    }
  }
}

TEST_F(UpdaterTest, CheckFindsOnlyNewerVersions) {
  struct Case {
    int status;
    std::string version;
    bool expect_update;
  };
  // 0.5.3-beta.1 is newer than 0.5.2 because patch 3 beats 2 before prereleases count, while
  // 0.5.2-rc.1 is older than the release 0.5.2. The 204 case's empty version is never parsed.
  const Case cases[] = {{204, "", false},           {200, "0.5.2", false},
                        {200, "0.5.1", false},      {200, "0.5.3-beta.1", true},
                        {200, "0.5.2-rc.1", false}, {200, "1.0.0", true}};
  for (const auto& c : cases) {
    server.set_manifest_status(c.status);
    server.offer(c.version, new_program, key.sign(new_program, false));
    auto found = Updater(config(server.base())).check();
    ASSERT_TRUE(found.has_value()) << c.version << ": " << found.error();
    EXPECT_EQ(found->has_value(), c.expect_update) << c.status << " " << c.version;
  }
  // A 500 from the only endpoint makes check fail with that status.
  server.set_manifest_status(500);
  expect_check_fails("der Update-Server antwortete mit HTTP 500", "the update server answered HTTP 500");
}

// The updater plugin in an app whose page is a fake engine, called as the page calls it.
class PluginPage {
 public:
  // Starts the app with a fake engine and reads the key embedded in the bridge script, so calls
  // can present it as the page would.
  explicit PluginPage(const UpdaterConfig& config) : app_(build(config)) {
    app_.start([this](EngineHost&, EngineOptions options) {
      auto e = std::make_unique<::testsupport::FakeEngine>();
      engine = e.get();
      // 13 is the length of const key = " so at points at the key's first character.
      auto at = options.bridge_script.find("const key = \"") + 13;
      key_ = options.bridge_script.substr(at, options.bridge_script.find('"', at) - at);
      return e;
    });
  }

  // Sends one command as the page's JSON message from the main window's page and waits for the
  // resolver's answer.
  Answer call(const std::string& cmd, const nlohmann::json& args) {
    std::promise<Answer> answer;
    auto future = answer.get_future();
    nlohmann::json message = {{"key", key_}, {"cmd", cmd}, {"args", args}};
    app_.host().on_call(message.dump(), "trovanta://localhost/index.html", "main",
                        Resolver([&answer](Answer a) { answer.set_value(std::move(a)); }, ""));
    // A timeout is recorded as a failure, but future.get() still blocks until an answer arrives.
    EXPECT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    return future.get();
  }

  ::testsupport::FakeEngine* engine = nullptr;

 private:
  // A single window named main is allowed exactly the plugin's two commands; the plugin reads the
  // test's UpdaterConfig through the factory.
  static App build(const UpdaterConfig& config) {
    Context ctx;
    ctx.config.windows.push_back(WindowConfig{});
    Capability cap;
    cap.windows = {"main"};
    cap.commands = {"plugin:updater|check", "plugin:updater|download_and_install"};
    ctx.capabilities.push_back(cap);
    Builder builder;
    builder.plugin(updater_plugin([config](const AppHandle&) { return config; }));
    return builder.build(ctx);
  }

  App app_;
  std::string key_;
};

// The plugin as the page drives it: check, then download and install with a progress callback.
TEST_F(UpdaterTest, PluginChecksDownloadsAndReportsToThePage) {
  server.offer("0.6.0", new_program, key.sign(new_program, true));
  PluginPage page(config(server.base()));
  ::testsupport::FakeEngine* engine = page.engine;
  auto call = [&page](const std::string& cmd, const nlohmann::json& args) { return page.call(cmd, args); };

  // The plugin answers with the page's field names: body for notes, currentVersion, rawJson
  // holding the manifest, and rid naming the kept update.
  Answer check = call("plugin:updater|check", nlohmann::json::object());
  ASSERT_TRUE(check.ok) << check.text;
  auto update = nlohmann::json::parse(check.text);
  EXPECT_EQ(update["version"], "0.6.0");
  EXPECT_EQ(update["currentVersion"], "0.5.2");
  EXPECT_EQ(update["body"], "Neue Version");
  EXPECT_EQ(update["date"], "2026-12-01T10:00:00Z");
  EXPECT_EQ(update["rawJson"]["url"], server.base() + "/download/app");

  // An unknown resource id fails and leaves the program untouched.
  Answer unknown = call("plugin:updater|download_and_install", {{"rid", 999}, {"onEvent", 7}});
  EXPECT_FALSE(unknown.ok);
  EXPECT_EQ(installed(), "OLD PROGRAM");

  // The channel string names callback 7; the next test passes 7 as a plain number and that works
  // too.
  Answer done = call("plugin:updater|download_and_install", {{"rid", update["rid"]}, {"onEvent", "__CHANNEL__:7"}});
  ASSERT_TRUE(done.ok) << done.text;
  EXPECT_EQ(done.text, "null");
  EXPECT_EQ(installed(), new_program);

  // Each progress message reaches the page's callback 7, in order.
  engine->drain();
  std::vector<nlohmann::json> messages;
  for (const auto& script : engine->scripts) {
    ASSERT_NE(script.find("T.runCallback(7,"), std::string::npos) << script;
    for (auto& value : ::testsupport::values_in_script(script)) messages.push_back(std::move(value));
  }
  ASSERT_GE(messages.size(), 3u);
  // Started carries the announced file size as contentLength.
  EXPECT_EQ(messages.front(), nlohmann::json::parse(R"({"event":"Started","data":{"contentLength":)" +
                                                    std::to_string(new_program.size()) + "}}"));
  EXPECT_EQ(messages.back(), nlohmann::json::parse(R"({"event":"Finished"})"));
  uint64_t received = 0;
  for (size_t i = 1; i + 1 < messages.size(); ++i) {
    EXPECT_EQ(messages[i]["event"], "Progress");
    received += messages[i]["data"]["chunkLength"].get<uint64_t>();
  }
  EXPECT_EQ(received, new_program.size());
}

// The page checks every six hours for the program's whole life: the plugin keeps one update, the
// last one found, and answers the same resource id for the same update.
TEST_F(UpdaterTest, PluginKeepsOnlyTheLastUpdateFound) {
  server.offer("0.6.0", new_program, key.sign(new_program, true));
  PluginPage page(config(server.base()));
  auto call = [&page](const std::string& cmd, const nlohmann::json& args) { return page.call(cmd, args); };
  auto check = [&] {
    Answer found = call("plugin:updater|check", nlohmann::json::object());
    EXPECT_TRUE(found.ok) << found.text;
    return found.ok ? nlohmann::json::parse(found.text) : nlohmann::json();
  };

  const nlohmann::json first = check();
  ASSERT_TRUE(first.is_object());
  // Repeated checks that find the same update answer the same rid.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(check()["rid"], first["rid"]) << "check " << i;
  // No update now: the page keeps its offer, and the offer can still be installed later.
  server.set_manifest_status(204);
  // A 204 answers null to the page.
  EXPECT_EQ(check(), nlohmann::json());
  server.set_manifest_status(200);

  std::string newer_program = new_program + "newer\n";
  server.offer("0.7.0", newer_program, key.sign(newer_program, true));
  const nlohmann::json newer = check();
  ASSERT_TRUE(newer.is_object());
  EXPECT_EQ(newer["version"], "0.7.0");
  // A newer offer replaces the kept one under a new rid, and the old rid no longer installs.
  EXPECT_NE(newer["rid"], first["rid"]);
  Answer replaced = call("plugin:updater|download_and_install", {{"rid", first["rid"]}, {"onEvent", 7}});
  EXPECT_FALSE(replaced.ok);
  EXPECT_EQ(installed(), "OLD PROGRAM");
  Answer done = call("plugin:updater|download_and_install", {{"rid", newer["rid"]}, {"onEvent", 7}});
  ASSERT_TRUE(done.ok) << done.text;
  EXPECT_EQ(installed(), newer_program);
  page.engine->drain();  // the progress messages for the page
}

TEST(UpdateManifest, Format) {
  struct Case {
    const char* body;
    std::string german;  // empty: accepted
    std::string english;
  };
  // The accepted case has only the three required keys. The others each fail at a different step:
  // https address, missing url, unparsable version, non-text signature and non-object body.
  const Case cases[] = {
      {R"({"version":"0.6.0","url":"https://u/x","signature":"s"})", "", ""},
      {R"({"version":"0.6.0","url":"http://u/x","signature":"s"})", "die Adresse des Updates ist nicht https",
       "the update's address is not https"},
      {R"({"version":"0.6.0","signature":"s"})", "der Update-Beschreibung fehlt \"url\"",
       "the update manifest has no \"url\""},
      {R"({"version":"six","url":"https://u/x","signature":"s"})",
       "die Version der Update-Beschreibung ist keine Versionsnummer: six",
       "the update manifest's version is not a version: six"},
      {R"({"version":"0.6.0","url":"https://u/x","signature":5})",
       "\"signature\" der Update-Beschreibung ist kein Text", "the update manifest's \"signature\" is not a text"},
      {R"([1])", "die Update-Beschreibung ist kein JSON-Objekt", "the update manifest is not a JSON object"},
  };
  for (const auto& c : cases) {
    for (std::uint8_t language : {lcu::kUiGerman, lcu::kUiEnglish}) {
      lcu::ScopedUiLanguage in(language);
      const std::string& error = language == lcu::kUiGerman ? c.german : c.english;
      // With 0.5.2 as the current version, 0.6.0 is newer, so the https check is reached.
      auto r = parse_manifest(c.body, "0.5.2");
      if (error.empty()) {
        EXPECT_TRUE(r.has_value() && r->has_value()) << c.body;
      } else {
        ASSERT_FALSE(r.has_value()) << c.body;
        EXPECT_EQ(r.error(), error) << c.body;
      }
    }
  }
  EXPECT_EQ(
      fill_endpoint("https://h/api/v1/updates/{{target}}/{{arch}}/{{current_version}}", "linux", "x86_64", "0.5.2"),
      "https://h/api/v1/updates/linux/x86_64/0.5.2");
}

TEST(Minisign, PublicKeyForms) {
  SigningKey key;
  auto from_config = minisign::parse_public_key(key.public_key_config());
  ASSERT_TRUE(from_config.has_value());
  // Decoding the configured form gives the key file itself, which must parse to the same key.
  auto from_file = minisign::parse_public_key(minisign::base64_decode(key.public_key_config()).value());
  ASSERT_TRUE(from_file.has_value());
  EXPECT_EQ(from_config->key, from_file->key);
  EXPECT_TRUE(std::equal(from_config->key.begin(), from_config->key.end(), key.public_key().begin()));
  // This is neither a key file nor base64 of one. unwrap passes it through unchanged, and decoding
  // its space fails.
  EXPECT_FALSE(minisign::parse_public_key("not a key").has_value());
}

}  // namespace
}  // namespace lt::webview
