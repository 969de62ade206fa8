#include "platform/webview/ascii_json.hpp"

#include "lcu/util/utf8.hpp"

namespace lt::webview {

namespace {

// Walks `json` as runs of ASCII (`run(text)`) and the UTF-16 units of the characters beyond it
// (`unit(u)`, two for a character beyond U+FFFF); an ill-formed sequence is U+FFFD.
template <typename Run, typename Unit>
void walk(std::string_view json, Run run, Unit unit) {
  std::size_t i = 0;
  while (i < json.size()) {
    std::size_t ascii = i;
    while (ascii < json.size() && static_cast<unsigned char>(json[ascii]) < 0x80) ++ascii;
    if (ascii > i) run(json.substr(i, ascii - i));
    i = ascii;
    if (i == json.size()) break;
    const lcu::utf8::Step step = lcu::utf8::decode_step(json.substr(i));
    if (step.code_point > 0xFFFF) {
      const char32_t v = step.code_point - 0x10000;
      unit(0xD800 + (v >> 10));
      unit(0xDC00 + (v & 0x3FF));
    } else {
      unit(step.code_point);
    }
    i += step.length;
  }
}

constexpr std::size_t kEscapeLength = 6;  // \uXXXX

}  // namespace

std::size_t ascii_json_size(std::string_view json) {
  std::size_t size = 0;
  walk(
      json, [&](std::string_view run) { size += run.size(); }, [&](char32_t) { size += kEscapeLength; });
  return size;
}

void append_ascii_json(std::string& out, std::string_view json) {
  static constexpr char kHex[] = "0123456789abcdef";
  walk(
      json, [&](std::string_view run) { out.append(run); },
      [&](char32_t unit) {
        const char escape[kEscapeLength] = {
            '\\', 'u', kHex[(unit >> 12) & 0xF], kHex[(unit >> 8) & 0xF], kHex[(unit >> 4) & 0xF], kHex[unit & 0xF]};
        out.append(escape, kEscapeLength);
      });
}

}  // namespace lt::webview
