#pragma once
// Whether the web view should draw without accelerated compositing. With a GPU, WebKit's
// compositing is cheap; without one (no render node, as under Xvfb or in many virtual
// machines) or with GL forced to software, it runs through software GL: shader compilation
// alone delays the first frame by about a second, and every repaint costs far more than the
// plain software path. The page looks the same either way.
#include <filesystem>
#include <functional>
#include <string>

namespace lt::webview {

// `dri_dir` is where render nodes appear ("/dev/dri"); `env` reads an environment variable
// (null when unset). True when no "renderD*" node exists there, or when LIBGL_ALWAYS_SOFTWARE
// is true ("1", "true", "yes", "y") or GALLIUM_DRIVER names a software driver.
bool software_rendering_only(const std::filesystem::path& dri_dir, const std::function<const char*(const char*)>& env);

}  // namespace lt::webview
