#include "platform/webview/commands.hpp"

#include "lcu/util/fatal.hpp"

namespace lt::webview {

void CommandSet::add(std::string name, std::function<void(Invoke&)> entry) {
  bool inserted = table_.emplace(name, std::move(entry)).second;
  LT_EXPECT(inserted, "command registered twice: " + name);
}

}  // namespace lt::webview
