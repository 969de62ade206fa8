#pragma once
// Where the back end's events to the page go. The desktop shell implements it; the back end
// only names the event and hands over the finished JSON text of its payload.
#include <string_view>

namespace lt::webview {

class EventSink {
 public:
  virtual ~EventSink() = default;

  // Delivers one event to every listener. Returns false when it could not (a name the shell
  // rejects, no page to deliver to, ...). Emitters treat a failed delivery as a lost event and
  // carry on, so an implementation need not retry. May be called from any thread.
  virtual bool emit(std::string_view name, std::string_view payload_json) = 0;
};

}  // namespace lt::webview
