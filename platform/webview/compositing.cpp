/*
 * Decides whether the web view should draw without accelerated compositing: environment variables
 * that force software GL are checked first, and only if neither decides is the DRI directory
 * scanned for a render node.
 */
#include "platform/webview/compositing.hpp"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <system_error>

namespace lt::webview {

namespace {

// Each char is cast to unsigned char because std::tolower on a negative char is undefined.
std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

bool has_render_node(const std::filesystem::path& dri_dir) {
  std::error_code ec;
  // Uses the error_code overloads, so a missing or unreadable directory ends the loop without
  // throwing and counts as having no render node.
  for (std::filesystem::directory_iterator it(dri_dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename().string().rfind("renderD", 0) == 0) return true;
  }
  return false;
}

}  // namespace

bool software_rendering_only(const std::filesystem::path& dri_dir, const std::function<const char*(const char*)>& env) {
  if (const char* forced = env("LIBGL_ALWAYS_SOFTWARE")) {
    std::string v = lower(forced);
    if (v == "1" || v == "true" || v == "yes" || v == "y") return true;
  }
  // Checked only when LIBGL_ALWAYS_SOFTWARE is unset or not true, so "0" still falls through to
  // this check and the scan.
  if (const char* driver = env("GALLIUM_DRIVER")) {
    std::string v = lower(driver);
    if (v == "llvmpipe" || v == "softpipe" || v == "swr") return true;
  }
  return !has_render_node(dri_dir);
}

}  // namespace lt::webview
