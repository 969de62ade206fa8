/*
 * Holds CommandSet's out-of-line checks. Adding an AppHandle-taking command needs an application
 * unless the set only describes, and add swaps a describing set's entries for a fatal stub and
 * refuses duplicate names.
 */
#include "platform/webview/commands.hpp"

#include "lcu/util/fatal.hpp"

namespace lt::webview {

void CommandSet::check_has_app(const std::string& command) const {
  LT_EXPECT(app_ != nullptr || describing_,
            "command " + command + " takes the application, but the command set has none");
}

void CommandSet::add(std::string name, std::function<void(Invoke&)> entry) {
  if (describing_) {
    entry = [](Invoke& call) { lcu::fatal("command " + call.command + " was called on a set that only describes it"); };
  }
  bool inserted = table_.emplace(name, std::move(entry)).second;
  LT_EXPECT(inserted, "command registered twice: " + name);
}

}  // namespace lt::webview
