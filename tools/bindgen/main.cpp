// Generates the page's TypeScript bindings from the back end's typed-binding registry.
//
//   bindgen FILE           writes the module to FILE (unchanged files are left alone)
//   bindgen --check FILE   exit 0 when FILE holds exactly the module, else prints a unified
//                          diff (checked-in file against generated) and exits 1
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "backend/commands.hpp"
#include "lcu/util/fatal.hpp"
#include "lcu/util/file_write.hpp"
#include "tools/bindgen/ts_bindings.hpp"
#include "tools/bindgen/unified_diff.hpp"

namespace {

std::optional<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(text).str();
}

int usage() {
  std::cerr << "usage: bindgen FILE | bindgen --check FILE\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  lcu::install_fatal_terminate_handler();
  bool check = false;
  std::filesystem::path target;
  if (argc == 2) {
    target = argv[1];
  } else if (argc == 3 && std::string_view(argv[1]) == "--check") {
    check = true;
    target = argv[2];
  } else {
    return usage();
  }

  const lt::backend::Registry registry = lt::backend::build_registry();
  auto module = lt::bindgen::render_typescript(registry);
  if (!module) {
    std::cerr << "bindgen: " << module.error() << "\n";
    return 1;
  }

  const auto existing = read_file(target);
  if (check) {
    if (!existing) {
      std::cerr << "bindgen: cannot read " << target.string() << "\n";
      return 1;
    }
    if (*existing == *module) return 0;
    std::cout << lt::bindgen::unified_diff(*existing, *module, target.string(), "generated");
    std::cerr << "bindgen: " << target.string()
              << " is not what the registry generates; run the regenerate-bindings target\n";
    return 1;
  }

  if (existing && *existing == *module) return 0;
  // Written whole or not at all, so a failed run never leaves half a file.
  if (const auto written = lcu::write_file(target, *module, lcu::Durability::Written); !written) {
    std::cerr << "bindgen: cannot write " << target.string() << ": " << written.error() << "\n";
    return 1;
  }
  return 0;
}
