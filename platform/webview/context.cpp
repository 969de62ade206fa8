#include "platform/webview/context.hpp"

#include <algorithm>

namespace lt::webview {

bool Capability::allows(std::string_view command, std::string_view window) const {
  if (commands.find(command) == commands.end()) return false;
  return std::find(windows.begin(), windows.end(), window) != windows.end();
}

std::string effective_csp(const Context& context) {
  std::string csp = context.config.csp;
  // With no script-src of its own the policy's default-src governs scripts; the page's scripts
  // come from its own origin, and the hashes pin the ones the program was built with.
  if (csp.find("script-src") == std::string::npos) {
    if (!csp.empty()) csp += "; ";
    csp += "script-src 'self'";
    for (std::string_view h : context.assets.script_hashes) {
      csp += ' ';
      csp += h;
    }
  }
  return csp;
}

}  // namespace lt::webview
