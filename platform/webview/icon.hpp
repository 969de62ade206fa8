#pragma once
// The window icon: a PNG compiled into the program, decoded to RGBA.
#include <optional>
#include <span>

#include "platform/webview/context.hpp"

namespace lt::webview {

// Absent when the bytes are not an image gdk-pixbuf can read.
std::optional<Icon> decode_png_icon(std::span<const unsigned char> png);

}  // namespace lt::webview
