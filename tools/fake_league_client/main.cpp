// fake-league-client: serves a fixture folder like the League client's local API, over HTTPS on
// a loopback address, until SIGTERM or SIGINT.
//
//   fake-league-client --fixtures DIR [--port N] [--password PW] [--host ADDR]
//                      [--cert FILE --key FILE | --write-ca FILE]
//                      [--lockfile PATH | --no-lockfile] [--hold PATH]
//
// --port 0 (the default) takes a free port. Once the server listens, the program prints the
// port as one decimal line on stdout. The League client's own "--app-port=N" and
// "--remoting-auth-token=X" are accepted as port and password, so a copy or link of this
// program named LeagueClientUx.exe started with them is found by discovery like the real client.
// Without --cert/--key it makes a test root and a server certificate and, with --write-ca,
// writes the root as PEM to FILE (for a test build that trusts it). It writes the lockfile
// "LeagueClient:PID:PORT:PASSWORD:https" (by default beside its own executable) and removes it
// when it stops. --hold leaves every request for PATH (any query) unanswered until the fake
// stops, so that a client's own time-out ends it, as with a client busy elsewhere. Flags take
// their value as "--flag=value" or as the next argument.
#include <openssl/pem.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lcu/connection/openssl_handles.hpp"
#include "lcu/util/file_write.hpp"
#include "testsupport/fake_league_client.hpp"
#include "testsupport/test_pki.hpp"
#include "testsupport/tool_args.hpp"

namespace {

namespace fs = std::filesystem;

struct Arguments {
  fs::path fixtures;
  std::uint16_t port = 0;
  std::string password = "fake-remoting-token";
  std::string host = "127.0.0.1";
  fs::path cert;
  fs::path key;
  fs::path write_ca;
  std::optional<fs::path> lockfile;
  bool no_lockfile = false;
  std::optional<std::string> hold;
};

[[noreturn]] void usage(const std::string& problem) {
  std::cerr << "fake-league-client: " << problem << "\n"
            << "usage: fake-league-client --fixtures DIR [--port N] [--password PW] [--host ADDR]"
               " [--cert FILE --key FILE | --write-ca FILE] [--lockfile PATH | --no-lockfile] [--hold PATH]\n";
  std::exit(2);
}

Arguments parse_arguments(int argc, char** argv) {
  Arguments args;
  testsupport::ToolArgs flags(argc, argv, usage);
  while (flags.next()) {
    const std::string_view name = flags.name();
    if (flags.arg() == "--no-lockfile") {
      args.no_lockfile = true;
    } else if (name == "--fixtures") {
      args.fixtures = flags.value();
    } else if (name == "--port" || name == "--app-port") {
      args.port = static_cast<std::uint16_t>(flags.number(flags.value(), 65535, "port"));
    } else if (name == "--password" || name == "--remoting-auth-token") {
      args.password = flags.value();
    } else if (name == "--host") {
      args.host = flags.value();
    } else if (name == "--cert") {
      args.cert = flags.value();
    } else if (name == "--key") {
      args.key = flags.value();
    } else if (name == "--write-ca") {
      args.write_ca = flags.value();
    } else if (name == "--lockfile") {
      args.lockfile = fs::path(flags.value());
    } else if (name == "--hold") {
      args.hold = std::string(flags.value());
    } else if (name.starts_with("--")) {
      // The League client carries many more flags; a copy started with them must not fail.
      if (!flags.has_inline_value() && flags.peek() && !flags.peek()->starts_with("--")) flags.skip();
    } else {
      usage("unexpected argument: " + std::string(flags.arg()));
    }
  }
  if (args.cert.empty() != args.key.empty()) usage("--cert and --key go together");
  return args;
}

testsupport::TestCert load_certificate(const fs::path& cert_path, const fs::path& key_path) {
  lcu::ossl::BioPtr cert_bio(BIO_new_file(cert_path.c_str(), "r"));
  lcu::ossl::BioPtr key_bio(BIO_new_file(key_path.c_str(), "r"));
  X509* cert = cert_bio ? PEM_read_bio_X509(cert_bio.get(), nullptr, nullptr, nullptr) : nullptr;
  EVP_PKEY* key = key_bio ? PEM_read_bio_PrivateKey(key_bio.get(), nullptr, nullptr, nullptr) : nullptr;
  if (cert == nullptr || key == nullptr) {
    X509_free(cert);
    EVP_PKEY_free(key);
    usage("cannot read the certificate or key: " + lcu::ossl::take_error_text());
  }
  return {std::shared_ptr<X509>(cert, X509_free), std::shared_ptr<EVP_PKEY>(key, EVP_PKEY_free)};
}

fs::path default_lockfile() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return (ec ? fs::current_path() : exe.parent_path()) / "lockfile";
}

}  // namespace

int main(int argc, char** argv) {
  const Arguments args = parse_arguments(argc, argv);

  // Block the stop signals before any thread starts, then wait for them below.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  testsupport::FakeLeagueClientOptions options;
  options.fixtures = args.fixtures;
  options.password = args.password;
  options.host = args.host;
  options.port = args.port;
  if (!args.cert.empty()) {
    options.certificate = load_certificate(args.cert, args.key);
  }

  std::optional<testsupport::FakeLeagueClient> server;
  try {
    if (!options.certificate && !args.write_ca.empty()) {
      if (!testsupport::write_root_pem(args.write_ca.string(), testsupport::TestPki::shared().root.cert_pem())) {
        std::cerr << "fake-league-client: cannot write " << args.write_ca << "\n";
        return 1;
      }
    }
    server.emplace(options);
    if (args.hold) server->hold_path(*args.hold);
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }

  std::optional<fs::path> lockfile;
  if (!args.no_lockfile) {
    lockfile = args.lockfile ? *args.lockfile : default_lockfile();
    const std::string line = "LeagueClient:" + std::to_string(getpid()) + ":" + std::to_string(server->port()) + ":" +
                             args.password + ":https";
    if (const auto written = lcu::write_file(*lockfile, line, lcu::Durability::Written); !written) {
      std::cerr << "fake-league-client: cannot write the lockfile " << *lockfile << ": " << written.error() << "\n";
      return 1;
    }
  }

  std::cout << server->port() << std::endl;

  int signal = 0;
  sigwait(&stop_signals, &signal);
  server->stop();
  if (lockfile) {
    std::error_code ec;
    fs::remove(*lockfile, ec);
  }
  return 0;
}
