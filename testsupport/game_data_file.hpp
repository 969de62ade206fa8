#pragma once
// The genuine game-data files kept under testdata/game-data (as the League client serves them,
// in several languages and years), read whole for tests that parse them.
#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

#include "testsupport/whole_file.hpp"

namespace testsupport {

// The bytes of testdata/game-data/<name>; a file that cannot be read fails the test and gives "".
inline std::string game_data_text(std::string_view name) {
  const std::string path = std::string(LT_TESTDATA_DIR) + "/game-data/" + std::string(name);
  auto bytes = read_whole_file(path);
  if (!bytes) {
    ADD_FAILURE() << "cannot read " << path;
    return {};
  }
  return std::move(*bytes);
}

}  // namespace testsupport
