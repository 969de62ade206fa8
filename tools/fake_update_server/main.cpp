// fake-update-server: offers a program as an update over HTTPS on a loopback port, signed by a
// minisign key made at start, the way the program's updater fetches and checks updates.
//
//   fake-update-server --program FILE --version V [--write-ca FILE] [--tamper] [--hold-at N]
//
// Once it listens it prints three lines on stdout: the port, the updater's endpoint template
// and the public key in the configured form; then "METHOD TARGET" for every request it gets.
// --write-ca writes the test root that issued its certificate as PEM to FILE. --tamper signs
// other bytes than those served, so the update fails its signature check. --hold-at stops the
// download after N bytes until the line "release" arrives on stdin. The server ends when stdin
// ends. Flags take their value as "--flag=value" or as the next argument.
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "testsupport/fake_update_server.hpp"
#include "testsupport/minisign_signer.hpp"
#include "testsupport/tool_args.hpp"

namespace {

struct Arguments {
  std::string program;
  std::string version;
  std::string write_ca;
  bool tamper = false;
  std::optional<std::size_t> hold_at;
};

[[noreturn]] void usage(const std::string& problem) {
  testsupport::exit_with_usage(
      "fake-update-server", "fake-update-server --program FILE --version V [--write-ca FILE] [--tamper] [--hold-at N]",
      problem);
}

Arguments parse_arguments(int argc, char** argv) {
  Arguments args;
  testsupport::ToolArgs flags(argc, argv, usage);
  while (flags.next()) {
    const std::string_view name = flags.name();
    if (flags.arg() == "--tamper") {
      args.tamper = true;
    } else if (name == "--program") {
      args.program = flags.value();
    } else if (name == "--version") {
      args.version = flags.value();
    } else if (name == "--write-ca") {
      args.write_ca = flags.value();
    } else if (name == "--hold-at") {
      args.hold_at = flags.number(flags.value(), UINT32_MAX, "byte count");
    } else {
      usage("unexpected argument: " + std::string(flags.arg()));
    }
  }
  if (args.program.empty() || args.version.empty()) usage("--program and --version are required");
  return args;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) usage("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

int main(int argc, char** argv) {
  const Arguments args = parse_arguments(argc, argv);
  const std::string program = read_file(args.program);

  testsupport::StdoutLines out;

  try {
    testsupport::MinisignSigner key;
    testsupport::FakeUpdateServer server(
        [&out](const testsupport::RecordedRequest& r) { out.say(r.method + " " + r.target); });
    std::string signed_bytes = program;
    if (args.tamper) signed_bytes += "\n";
    server.offer(args.version, program, key.sign(signed_bytes, false));
    server.hold_download_after(args.hold_at);
    if (!args.write_ca.empty() && !testsupport::write_root_pem(args.write_ca, server.root_pem())) {
      usage("cannot write " + args.write_ca);
    }
    out.say(std::to_string(server.port()) + "\n" + server.base() +
            "/api/v1/updates/{{target}}/{{arch}}/{{current_version}}\n" + key.public_key_config());
    for (std::string line; std::getline(std::cin, line);) {
      if (line == "release") server.release_download();
    }
  } catch (const std::exception& e) {
    std::cerr << "fake-update-server: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
