#include "platform/webview/ascii_json.hpp"

#include "lcu/util/utf8.hpp"

namespace lt::webview {

namespace {

void append_escape(std::string& out, char32_t unit) {
  static constexpr char kHex[] = "0123456789abcdef";
  const char escape[] = {
      '\\', 'u', kHex[(unit >> 12) & 0xF], kHex[(unit >> 8) & 0xF], kHex[(unit >> 4) & 0xF], kHex[unit & 0xF]};
  out.append(escape, sizeof escape);
}

}  // namespace

void append_ascii_json(std::string& out, std::string_view json) {
  out.reserve(out.size() + json.size());
  std::size_t i = 0;
  while (i < json.size()) {
    // Runs of ASCII are copied at once.
    std::size_t ascii = i;
    while (ascii < json.size() && static_cast<unsigned char>(json[ascii]) < 0x80) ++ascii;
    out.append(json.substr(i, ascii - i));
    i = ascii;
    if (i == json.size()) break;
    const lcu::utf8::Step step = lcu::utf8::decode_step(json.substr(i));
    if (step.code_point > 0xFFFF) {
      const char32_t v = step.code_point - 0x10000;
      append_escape(out, 0xD800 + (v >> 10));
      append_escape(out, 0xDC00 + (v & 0x3FF));
    } else {
      append_escape(out, step.code_point);
    }
    i += step.length;
  }
}

}  // namespace lt::webview
