#include "platform/webview/reply.hpp"

#include <string_view>

#include "lcu/json/text.hpp"
#include "platform/webview/ascii_json.hpp"

namespace lt::webview {

std::string reply_envelope(const Answer& answer) {
  if (!answer.ok) return "{\"ok\":false,\"error\":" + lcu::json::compact_ascii_text(answer.text) + "}";
  static constexpr std::string_view kHead = "{\"ok\":true,\"value\":";
  std::string envelope;
  envelope.reserve(kHead.size() + ascii_json_size(answer.text) + 1);  // written once, never moved
  envelope = kHead;
  append_ascii_json(envelope, answer.text);
  envelope += '}';
  return envelope;
}

}  // namespace lt::webview
