#pragma once
// The invoke handler: every application command call of the page reaches `handle_invoke` on the
// main thread. It is installed on the builder before the application exists; the setup step
// attaches the running application, which happens before the page can call anything.
#include <optional>

#include "platform/webview/app.hpp"
#include "platform/webview/commands.hpp"
#include "platform/webview/invoke.hpp"

namespace lt::backend {

class InvokeHandler {
 public:
  // Builds the dispatch table over `app` (main thread, once).
  void attach(const webview::AppHandle& app);
  // Drops the dispatch table and with it the handle to the application, which the application
  // (holding this handler) would otherwise keep alive for ever. For tests that end their
  // application; the program never does.
  void detach() { commands_.reset(); }

  // True: the call was answered here (synchronous) or handed to its task. False: not a command
  // of this program; the call is left unanswered for the framework to reject.
  bool handle_invoke(webview::Invoke& call) const;

 private:
  std::optional<webview::CommandSet> commands_;
};

}  // namespace lt::backend
