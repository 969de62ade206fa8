/*
 * Checks software_rendering_only against two temporary DRI directories, one with a render node and
 * one without, plus a path that does not exist, each with a map of environment variables.
 */
#include "platform/webview/compositing.hpp"

#include <gtest/gtest.h>

#include <map>

#include "testsupport/temp_dir.hpp"

namespace lt::webview {
namespace {

TEST(SoftwareRenderingOnly, RenderNodesAndSoftwareGlDecide) {
  lcu::TempDir with_gpu, without_gpu;
  with_gpu.write_file("card0", "");
  with_gpu.write_file("renderD128", "");
  // A card node alone does not count; only a "renderD" prefix does.
  without_gpu.write_file("card0", "");  // a display, but nothing to render with
  struct Case {
    std::filesystem::path dri;
    std::map<std::string, std::string> env;
    bool software;
  };
  const Case cases[] = {
      {with_gpu.path(), {}, false},
      {without_gpu.path(), {}, true},
      {"/nonexistent/dri", {}, true},
      {with_gpu.path(), {{"LIBGL_ALWAYS_SOFTWARE", "1"}}, true},
      {with_gpu.path(), {{"LIBGL_ALWAYS_SOFTWARE", "true"}}, true},
      {with_gpu.path(), {{"LIBGL_ALWAYS_SOFTWARE", "0"}}, false},
      {with_gpu.path(), {{"GALLIUM_DRIVER", "llvmpipe"}}, true},
      {with_gpu.path(), {{"GALLIUM_DRIVER", "radeonsi"}}, false},
  };
  for (const Case& c : cases) {
    // Stands in for the environment: a name missing from the case's map reads as null, the same as
    // an unset variable.
    auto env = [&](const char* name) -> const char* {
      auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(software_rendering_only(c.dri, env), c.software)
        << c.dri << (c.env.empty() ? "" : " " + c.env.begin()->first + "=" + c.env.begin()->second);
  }
}

}  // namespace
}  // namespace lt::webview
