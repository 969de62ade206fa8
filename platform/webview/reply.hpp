#pragma once
// The text a command's answer travels back to the page in: one JSON envelope, which the injected
// bridge script takes apart. {"ok":true,"value":...} or {"ok":false,"error":"..."}, in ASCII.
#include <string>

#include "platform/webview/invoke.hpp"

namespace lt::webview {

std::string reply_envelope(const Answer& answer);

}  // namespace lt::webview
