// Program entry of the desktop program.
//
// Built a second time as lol-trovanta-testbuild (LT_TESTBUILD_PROGRAM, only with
// -DLT_TEST_BUILD=ON) for end-to-end tests. That build alone reads from the environment:
//   LT_TEST_LCU_ROOT_PEM      PEM file of the root trusted for the League client in place of
//                             the compiled-in one (the fake League client's test root)
//   LT_TEST_WEBSITE_BASE_URL  the website's base address (a loopback fake)
//   LT_TEST_MIRROR_ORIGIN     the community mirror's origin (a loopback fake)
//   LT_TEST_WEB_ROOT_PEM      PEM file of the root trusted by the website and mirror clients
//   LT_TEST_WATCHER_DELAY_MS  how long the watcher waits before its first cycle
//   LT_TEST_WATCHER_GATE      a file: the watcher's first cycle waits until it exists
//   LT_TEST_UPDATE_ENDPOINT   the updater's endpoint (a loopback update server), with the
//                             {{target}}, {{arch}} and {{current_version}} placeholders
//   LT_TEST_UPDATE_PUBKEY     the update-signing public key (a test key), in the configured form
//   LT_TEST_UPDATE_ROOT_PEM   PEM file of the root the updater trusts in place of the system's
// The shipped program has none of this code.
#include <csignal>

#include <curl/curl.h>

#include "backend/app.hpp"
#include "lcu/util/fatal.hpp"

#ifdef LT_TESTBUILD_PROGRAM
#include <charconv>
#include <chrono>
#include <optional>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stop_token>
#include <string>

#include "backend/setup.hpp"
#include "lcu/connection/watcher.hpp"

namespace {

std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] == '\0') return std::nullopt;
  return std::string(value);
}

std::string read_pem(const char* variable, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in || text.str().find("-----BEGIN CERTIFICATE-----") == std::string::npos)
    lcu::fatal(std::string(variable) + ": no PEM certificate in " + path);
  return text.str();
}

lt::backend::SetupOptions test_build_options() {
  std::cerr << "lol-trovanta-testbuild: TEST BUILD - trusts test roots and loopback fakes named in the "
               "environment; not for use by players\n";
  lt::backend::SetupOptions options;
  if (auto path = env("LT_TEST_LCU_ROOT_PEM")) options.lcu_client.root_pem = read_pem("LT_TEST_LCU_ROOT_PEM", *path);
  if (auto path = env("LT_TEST_WEB_ROOT_PEM")) options.web_root_pem = read_pem("LT_TEST_WEB_ROOT_PEM", *path);
  if (auto url = env("LT_TEST_WEBSITE_BASE_URL")) options.website_base_url = *url;
  if (auto origin = env("LT_TEST_MIRROR_ORIGIN")) options.mirror_origin = *origin;
  if (auto delay = env("LT_TEST_WATCHER_DELAY_MS")) {
    long ms = 0;
    auto [end, ec] = std::from_chars(delay->data(), delay->data() + delay->size(), ms);
    if (ec != std::errc() || end != delay->data() + delay->size() || ms < 0)
      lcu::fatal("LT_TEST_WATCHER_DELAY_MS: not a number of milliseconds: " + *delay);
    options.first_cycle_delay = std::chrono::milliseconds(ms);
  }
  if (auto gate = env("LT_TEST_WATCHER_GATE")) {
    options.first_cycle_gate = [path = std::filesystem::path(*gate)](std::stop_token stop) {
      while (!std::filesystem::exists(path)) {
        if (!lcu::sleep_unless_stopped(std::chrono::milliseconds(50), stop)) return false;
      }
      return true;
    };
  }
  if (auto endpoint = env("LT_TEST_UPDATE_ENDPOINT")) options.updater.endpoint = *endpoint;
  if (auto key = env("LT_TEST_UPDATE_PUBKEY")) options.updater.pubkey = *key;
  if (auto path = env("LT_TEST_UPDATE_ROOT_PEM")) {
    read_pem("LT_TEST_UPDATE_ROOT_PEM", *path);  // fails loudly on a file without a certificate
    options.updater.root_pem_file = *path;
  }
  return options;
}

}  // namespace
#endif

int main(int argc, char** argv) {
  lcu::install_fatal_terminate_handler();
  // A peer that closes a TLS connection mid-write must give the writer an error, not kill the
  // process: libcurl runs with CURLOPT_NOSIGNAL and cannot guard against SIGPIPE itself.
  std::signal(SIGPIPE, SIG_IGN);
  // Not thread-safe: before any thread exists.
  curl_global_init(CURL_GLOBAL_DEFAULT);
#ifdef LT_TESTBUILD_PROGRAM
  lt::backend::run(argc, argv, test_build_options());
#else
  lt::backend::run(argc, argv);
#endif
}
