#include "backend/invoke_handler.hpp"

#include "backend/commands.hpp"
#include "lcu/util/fatal.hpp"

namespace lt::backend {

void InvokeHandler::attach(const webview::AppHandle& app) {
  LT_EXPECT(!commands_, "the invoke handler was attached twice");
  commands_.emplace(make_command_set(app));
}

bool InvokeHandler::handle_invoke(webview::Invoke& call) const {
  // The framework runs the setup step before it hands over any call.
  LT_EXPECT(commands_.has_value(), "a command arrived before the setup step");
  return commands_->handle(call);
}

}  // namespace lt::backend
