// The updater against a loopback HTTPS update server with a certificate and a signing key pair
// made by the test.
#include "platform/webview/updater.hpp"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sodium.h>
#include <nlohmann/json.hpp>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>
#include <thread>

#include "platform/webview/app.hpp"
#include "platform/webview/minisign.hpp"
#include "platform/webview/plugins.hpp"
#include "testsupport/fake_engine.hpp"
#include "testsupport/temp_dir.hpp"
#include "testsupport/test_pki.hpp"

namespace lt::webview {
namespace {

namespace fs = std::filesystem;

// A minisign key pair and signer, as the release tooling would make them.
struct SigningKey {
  unsigned char pk[crypto_sign_PUBLICKEYBYTES];
  unsigned char sk[crypto_sign_SECRETKEYBYTES];
  // The key ID is eight random bytes carried by the public key and by every signature, so a
  // signature from another SigningKey names a different ID.
  unsigned char id[8];

  SigningKey() {
    EXPECT_GE(sodium_init(), 0);
    crypto_sign_keypair(pk, sk);
    randombytes_buf(id, sizeof id);
  }
  std::string public_key_config() const {
    // The public key payload is the tag "Ed", the 8-byte key ID and the 32-byte Ed25519 key, 42
    // bytes before base64.
    std::string raw = "Ed" + std::string(reinterpret_cast<const char*>(id), 8) +
                      std::string(reinterpret_cast<const char*>(pk), 32);
    // The key file text is base64-encoded once more, which is the form the updater's pubkey
    // setting takes; parse_public_key also accepts the decoded file, as PublicKeyForms checks.
    return minisign::base64_encode("untrusted comment: minisign public key\n" + minisign::base64_encode(raw) + "\n");
  }
  std::string sign(const std::string& data, bool prehashed, const std::string& comment = "timestamp:1 file:app") const {
    unsigned char sig[64];
    // A prehashed signature signs the 64-byte BLAKE2b hash of the data and is tagged "ED"; a plain
    // one signs the data itself and is tagged "Ed".
    if (prehashed) {
      unsigned char digest[64];
      crypto_generichash(digest, 64, reinterpret_cast<const unsigned char*>(data.data()), data.size(), nullptr, 0);
      crypto_sign_detached(sig, nullptr, digest, 64, sk);
    } else {
      crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(data.data()), data.size(), sk);
    }
    std::string sig_bytes(reinterpret_cast<const char*>(sig), 64);
    std::string line = std::string(prehashed ? "ED" : "Ed") + std::string(reinterpret_cast<const char*>(id), 8) + sig_bytes;
    // The global signature covers the file signature followed by the trusted comment, so editing
    // the comment breaks it even though the file signature still holds.
    std::string global_input = sig_bytes + comment;
    unsigned char global[64];
    crypto_sign_detached(global, nullptr, reinterpret_cast<const unsigned char*>(global_input.data()),
                         global_input.size(), sk);
    std::string file = "untrusted comment: signature from minisign secret key\n" + minisign::base64_encode(line) +
                       "\ntrusted comment: " + comment + "\n" +
                       minisign::base64_encode(std::string(reinterpret_cast<const char*>(global), 64)) + "\n";
    // Like the key, the whole signature file is base64-encoded once more, the form the manifest's
    // signature field carries.
    return minisign::base64_encode(file);
  }
};

// The update server: one manifest path and one download path.
class UpdateServer {
 public:
  UpdateServer() {
    const auto& pki = testsupport::TestPki::shared();
    cert_ = pki.server();
    // The server uses the shared test PKI's server certificate; clients accept it through the root
    // that the fixture writes to root.pem.
    server_ = std::make_unique<httplib::SSLServer>(cert_.cert.get(), cert_.key.get());
    // This is the only manifest route, so the updater must fill its endpoint template to exactly
    // this path or the request gets a 404.
    server_->Get("/api/v1/updates/linux/x86_64/0.5.2", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      // The handlers read and count under mutex_ because they run on the server's threads.
      ++manifest_requests;
      res.status = manifest_status;
      // With any other status, such as 204 or 500, the body stays empty.
      if (manifest_status == 200) res.set_content(manifest, "application/json");
    });
    server_->Get("/download/app", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      if (chunked) {
        // The provider copies the body, so a download in progress stays whole even if offer
        // replaces served meanwhile.
        auto body = std::make_shared<std::string>(served);
        res.set_chunked_content_provider("application/octet-stream", [body](size_t offset, httplib::DataSink& sink) {
          // offset is the number of bytes written so far; with pieces of at most 1000 bytes, the
          // 108,890-byte test program goes out in 109 writes, the last one 890 bytes, with no
          // Content-Length.
          if (offset < body->size()) sink.write(body->data() + offset, std::min<size_t>(1000, body->size() - offset));
          else sink.done();
          return true;
        });
      } else {
        // With set_content httplib sends a Content-Length, which the updater reports in its
        // Started event.
        res.set_content(served, "application/octet-stream");
      }
    });
    // Short, so stopping does not wait long for a refused handshake or an idle connection.
    server_->set_read_timeout(1, 0);
    server_->set_keep_alive_timeout(1);
    // Binding on the constructing thread fixes port_ before anyone can ask base() for it;
    // listening then runs on thread_.
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // Bound before listening: early connections wait in the backlog.
  }
  // stop ends listen_after_bind, which lets the join return.
  ~UpdateServer() {
    server_->stop();
    thread_.join();
  }
  std::string base() const { return "https://127.0.0.1:" + std::to_string(port_); }
  std::string root_pem() const { return testsupport::TestPki::shared().root.cert_pem(); }

  // Replaces both the manifest and the bytes the download route serves; the manifest's url points
  // back at this server's own download route.
  void offer(const std::string& version, const std::string& bytes_to_serve, const std::string& signature) {
    std::lock_guard lock(mutex_);
    nlohmann::json m = {{"version", version},
                        {"notes", "Neue Version"},
                        {"pub_date", "2026-12-01T10:00:00Z"},
                        {"url", base() + "/download/app"},
                        {"signature", signature}};
    manifest = m.dump();
    served = bytes_to_serve;
  }

  std::mutex mutex_;
  std::string manifest, served;
  // Any value other than 200 makes the manifest route answer with that status and no body.
  int manifest_status = 200;
  bool chunked = false;
  int manifest_requests = 0;

 private:
  testsupport::TestCert cert_;
  std::unique_ptr<httplib::SSLServer> server_;
  int port_ = 0;
  std::thread thread_;
};

class UpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // This is the program the updater replaces, with mode 0750 so the tests can check that an
    // install keeps the mode.
    exe = dir.write_file("bin/lol-trovanta", "OLD PROGRAM");
    fs::permissions(exe, fs::perms(0750));
    ca = dir.write_file("root.pem", server.root_pem());
    // 5,000 numbered lines of 108,890 bytes in all, the payload every test offers.
    for (int i = 0; i < 5000; ++i) new_program += "new program line " + std::to_string(i) + "\n";
  }

  UpdaterConfig config(const std::string& endpoint_base) const {
    UpdaterConfig c;
    // The updater fills the placeholders; with the arch and current_version set below, the path
    // must come out as .../linux/x86_64/0.5.2 to match the server's route.
    c.endpoints = {endpoint_base + "/api/v1/updates/{{target}}/{{arch}}/{{current_version}}"};
    c.pubkey = key.public_key_config();
    c.current_version = "0.5.2";
    c.arch = "x86_64";
    c.executable = exe;
    // The root written in SetUp, to which the server's certificate chains.
    c.ca_file = ca.string();
    c.connect_timeout_seconds = 5;
    return c;
  }

  std::string installed() const { return dir.read_file(exe); }

  // Members are built in this order, so the server is up before SetUp runs and is stopped before
  // the temporary folder goes away.
  lcu::TempDir dir{"lt-updater"};
  fs::path exe, ca;
  SigningKey key;
  UpdateServer server;
  std::string new_program;
};

TEST_F(UpdaterTest, GoodUpdateInstallsAndReportsProgress) {
  for (bool prehashed : {false, true}) {
    for (bool chunked : {false, true}) {
      SCOPED_TRACE(std::string(prehashed ? "prehashed" : "plain") + (chunked ? ", chunked" : ", with length"));
      // Each of the four runs installs over the previous run's result, so the old program and its
      // mode are written again first.
      dir.write_file(exe, "OLD PROGRAM");
      fs::permissions(exe, fs::perms(0750));
      server.chunked = chunked;
      server.offer("0.6.0", new_program, key.sign(new_program, prehashed));
      Updater updater(config(server.base()));

      // check yields an error text, no update, or the update found; both layers must hold a value
      // here.
      auto found = updater.check();
      ASSERT_TRUE(found.has_value()) << found.error();
      ASSERT_TRUE(found->has_value());
      EXPECT_EQ((*found)->version, "0.6.0");
      EXPECT_EQ((*found)->current_version, "0.5.2");
      EXPECT_EQ((*found)->notes, "Neue Version");

      std::vector<DownloadEvent> events;
      auto done = updater.download_and_install(**found, [&](const DownloadEvent& e) { events.push_back(e); });
      ASSERT_TRUE(done.has_value()) << done.error();
      EXPECT_EQ(installed(), new_program);
      // The installed file keeps the 0750 mode of the program it replaced.
      EXPECT_EQ(fs::status(exe).permissions(), fs::perms(0750));

      ASSERT_GE(events.size(), 3u);
      EXPECT_EQ(events.front().kind, DownloadEvent::Kind::Started);
      // A chunked body has no Content-Length, so Started carries none; otherwise it carries the
      // byte count the server sent.
      if (chunked) EXPECT_FALSE(events.front().content_length.has_value());
      else EXPECT_EQ(events.front().content_length, new_program.size());
      EXPECT_EQ(events.back().kind, DownloadEvent::Kind::Finished);
      uint64_t received = 0;
      // Every event between the first and the last must be Progress, and their chunk lengths must
      // add up to the whole file.
      for (size_t i = 1; i + 1 < events.size(); ++i) {
        EXPECT_EQ(events[i].kind, DownloadEvent::Kind::Progress);
        received += events[i].chunk_length;
      }
      EXPECT_EQ(received, new_program.size());
      // Nothing is left behind next to the program.
      EXPECT_EQ(std::distance(fs::directory_iterator(exe.parent_path()), fs::directory_iterator()), 1);
    }
  }
}

TEST_F(UpdaterTest, BadUpdatesFailClearlyAndLeaveTheProgramUntouched) {
  SigningKey other;
  struct Case {
    const char* name;
    std::string served;
    std::string signature;
    std::string error_part;
  };
  std::string tampered = new_program;
  // Flips the lowest bit of the middle byte, so the file differs by one bit from what good_sig
  // signed.
  tampered[tampered.size() / 2] ^= 1;
  const std::string good_sig = key.sign(new_program, false);
  // This is the decoded signature file text; base64 has no colon, so the first "timestamp:1"
  // belongs to the trusted comment, and changing it leaves the global signature stale.
  std::string forged_comment = minisign::base64_decode(good_sig).value();
  forged_comment.replace(forged_comment.find("timestamp:1"), 11, "timestamp:2");
  // Each case reaches download_and_install through a real check and must fail with a message that
  // contains error_part.
  const Case cases[] = {
      {"signed by another key", new_program, other.sign(new_program, false), "signed with another key"},
      {"tampered file", tampered, good_sig, "does not match its signature"},
      {"tampered prehashed file", tampered, key.sign(new_program, true), "does not match its signature"},
      {"forged trusted comment", new_program, minisign::base64_encode(forged_comment), "trusted comment"},
      {"not a signature", new_program, minisign::base64_encode("hello"), "not a minisign signature"},
  };
  for (const auto& c : cases) {
    server.offer("0.6.0", c.served, c.signature);
    Updater updater(config(server.base()));
    auto found = updater.check();
    ASSERT_TRUE(found.has_value() && found->has_value()) << c.name;
    auto done = updater.download_and_install(**found, [](const DownloadEvent&) {});
    ASSERT_FALSE(done.has_value()) << c.name;
    EXPECT_NE(done.error().find(c.error_part), std::string::npos) << c.name << ": " << done.error();
    EXPECT_EQ(installed(), "OLD PROGRAM") << c.name;
    // A failed install leaves no file in bin/ except the program.
    EXPECT_EQ(std::distance(fs::directory_iterator(exe.parent_path()), fs::directory_iterator()), 1) << c.name;
  }
}

TEST_F(UpdaterTest, UnreachableOrUntrustedServerFails) {
  // A port nobody listens on: bind one, then let it go.
  int closed_port = 0;
  {
    // Binding to port 0 lets the kernel pick a free loopback port, which getsockname reads; the
    // socket is closed without listening, so connections to that port find nobody.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    closed_port = ntohs(addr.sin_port);
    ::close(fd);
  }
  std::string unreachable = "https://127.0.0.1:" + std::to_string(closed_port);
  auto check = Updater(config(unreachable)).check();
  ASSERT_FALSE(check.has_value());
  // rfind from position 0 matches only at the start, so this checks that the error begins with the
  // text.
  EXPECT_EQ(check.error().rfind("could not reach the update server", 0), 0u) << check.error();

  // A hand-made UpdateInfo makes download_and_install connect on its own, without a check first.
  UpdateInfo info;
  info.version = "0.6.0";
  info.url = unreachable + "/download/app";
  info.signature = key.sign(new_program, false);
  auto done = Updater(config(unreachable)).download_and_install(info, [](const DownloadEvent&) {});
  ASSERT_FALSE(done.has_value());
  EXPECT_EQ(done.error().rfind("could not reach the update server", 0), 0u) << done.error();
  EXPECT_EQ(installed(), "OLD PROGRAM");

  // A server whose certificate the system does not trust.
  server.offer("0.6.0", new_program, key.sign(new_program, false));
  UpdaterConfig untrusted = config(server.base());
  // The CA file holds a different root, so the handshake fails and is reported with the same text
  // as an unreachable server.
  untrusted.ca_file = dir.write_file("empty.pem", testsupport::TestPki::shared().other_root.cert_pem()).string();
  auto refused = Updater(untrusted).check();
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().rfind("could not reach the update server", 0), 0u) << refused.error();
}

TEST_F(UpdaterTest, CheckFindsOnlyNewerVersions) {
  struct Case {
    int status;
    std::string version;
    bool expect_update;
  };
  // A 204 means no update; otherwise a version counts only if it is newer than 0.5.2 in
  // semantic-version order, where 0.5.2-rc.1 comes before 0.5.2 and 0.5.3-beta.1 after it.
  const Case cases[] = {{204, "", false}, {200, "0.5.2", false}, {200, "0.5.1", false},
                        {200, "0.5.3-beta.1", true}, {200, "0.5.2-rc.1", false}, {200, "1.0.0", true}};
  for (const auto& c : cases) {
    server.manifest_status = c.status;
    server.offer(c.version, new_program, key.sign(new_program, false));
    auto found = Updater(config(server.base())).check();
    ASSERT_TRUE(found.has_value()) << c.version << ": " << found.error();
    EXPECT_EQ(found->has_value(), c.expect_update) << c.status << " " << c.version;
  }
  // A server error must come back as an error, not as "no update".
  server.manifest_status = 500;
  auto failed = Updater(config(server.base())).check();
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "the update server answered HTTP 500");
}

// The plugin as the page drives it: check, then download and install with a progress callback.
TEST_F(UpdaterTest, PluginChecksDownloadsAndReportsToThePage) {
  server.offer("0.6.0", new_program, key.sign(new_program, true));
  // One window, and a capability granting only the two updater commands to the window labelled
  // main, the label each call below passes.
  Context ctx;
  ctx.config.windows.push_back(WindowConfig{});
  Capability cap;
  cap.windows = {"main"};
  cap.commands = {"plugin:updater|check", "plugin:updater|download_and_install"};
  ctx.capabilities.push_back(cap);
  UpdaterConfig c = config(server.base());
  Builder builder;
  // The plugin asks this function for its configuration, which here is always the fixture's.
  builder.plugin(updater_plugin([c](const AppHandle&) { return c; }));
  App app = builder.build(ctx);
  ::testsupport::FakeEngine* engine = nullptr;
  std::string key_text;
  // The engine factory keeps a pointer to the fake engine and reads the bridge key from the
  // injected script; 13 is the length of 'const key = "', so key_text is the text up to the next
  // quote.
  app.start([&](EngineHost&, EngineOptions options) {
    auto e = std::make_unique<::testsupport::FakeEngine>();
    engine = e.get();
    auto at = options.bridge_script.find("const key = \"") + 13;
    key_text = options.bridge_script.substr(at, options.bridge_script.find('"', at) - at);
    return e;
  });

  // Sends one command as the page would, with the bridge key and the main window's page address,
  // then waits up to 30 seconds for the Resolver to answer.
  auto call = [&](const std::string& cmd, nlohmann::json args) {
    std::promise<Answer> answer;
    auto future = answer.get_future();
    nlohmann::json message = {{"key", key_text}, {"cmd", cmd}, {"args", args}};
    app.host().on_call(message.dump(), "trovanta://localhost/index.html", "main",
                       Resolver([&answer](Answer a) { answer.set_value(std::move(a)); }, ""));
    EXPECT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    return future.get();
  };

  Answer check = call("plugin:updater|check", nlohmann::json::object());
  ASSERT_TRUE(check.ok) << check.text;
  // The answer renames manifest fields for the page (notes to body, pub_date to date), returns the
  // whole manifest as rawJson, and adds the rid that the next call uses.
  auto update = nlohmann::json::parse(check.text);
  EXPECT_EQ(update["version"], "0.6.0");
  EXPECT_EQ(update["currentVersion"], "0.5.2");
  EXPECT_EQ(update["body"], "Neue Version");
  EXPECT_EQ(update["date"], "2026-12-01T10:00:00Z");
  EXPECT_EQ(update["rawJson"]["url"], server.base() + "/download/app");

  // An rid that no check handed out must fail without touching the program.
  Answer unknown = call("plugin:updater|download_and_install", {{"rid", 999}, {"onEvent", 7}});
  EXPECT_FALSE(unknown.ok);
  EXPECT_EQ(installed(), "OLD PROGRAM");

  // onEvent names channel 7, which receives each download event; the command itself answers null.
  Answer done = call("plugin:updater|download_and_install", {{"rid", update["rid"]}, {"onEvent", "__CHANNEL__:7"}});
  ASSERT_TRUE(done.ok) << done.text;
  EXPECT_EQ(done.text, "null");
  EXPECT_EQ(installed(), new_program);

  // Each progress message reaches the page's callback 7, in order.
  engine->drain();
  // Every script the engine ran must be such a callback, with its argument between the prefix and
  // the closing ");})()".
  std::vector<nlohmann::json> messages;
  const std::string prefix = "T.runCallback(7,";
  for (const auto& script : engine->scripts) {
    auto at = script.find(prefix);
    ASSERT_NE(at, std::string::npos) << script;
    at += prefix.size();
    messages.push_back(nlohmann::json::parse(script.substr(at, script.rfind(");})()") - at)));
  }
  ASSERT_GE(messages.size(), 3u);
  // The server sent a Content-Length here, so Started carries it as contentLength.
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

TEST(UpdateManifest, Format) {
  struct Case {
    const char* body;
    std::string error;  // empty: accepted
  };
  const Case cases[] = {
      {R"({"version":"0.6.0","url":"https://u/x","signature":"s"})", ""},
      {R"({"version":"0.6.0","url":"http://u/x","signature":"s"})", "the update's address is not https"},
      {R"({"version":"0.6.0","signature":"s"})", "the update manifest has no \"url\""},
      {R"({"version":"six","url":"https://u/x","signature":"s"})", "the update manifest's version is not a version: six"},
      {R"({"version":"0.6.0","url":"https://u/x","signature":5})", "the update manifest's \"signature\" is not a text"},
      {R"([1])", "the update manifest is not a JSON object"},
  };
  for (const auto& c : cases) {
    // 0.5.2 is the current version; the accepted case's 0.6.0 is newer, so it yields an update.
    auto r = parse_manifest(c.body, "0.5.2");
    if (c.error.empty()) {
      EXPECT_TRUE(r.has_value() && r->has_value()) << c.body;
    } else {
      ASSERT_FALSE(r.has_value()) << c.body;
      EXPECT_EQ(r.error(), c.error) << c.body;
    }
  }
  EXPECT_EQ(fill_endpoint("https://h/api/v1/updates/{{target}}/{{arch}}/{{current_version}}", "linux", "x86_64", "0.5.2"),
            "https://h/api/v1/updates/linux/x86_64/0.5.2");
}

TEST(Minisign, PublicKeyForms) {
  SigningKey key;
  // The config form is the key file base64-encoded again; both forms must give the same key, equal
  // to the raw Ed25519 public key.
  auto from_config = minisign::parse_public_key(key.public_key_config());
  ASSERT_TRUE(from_config.has_value());
  auto from_file = minisign::parse_public_key(minisign::base64_decode(key.public_key_config()).value());
  ASSERT_TRUE(from_file.has_value());
  EXPECT_EQ(from_config->key, from_file->key);
  EXPECT_TRUE(std::equal(from_config->key.begin(), from_config->key.end(), key.pk));
  EXPECT_FALSE(minisign::parse_public_key("not a key").has_value());
}

}  // namespace
}  // namespace lt::webview
