#pragma once
// A table of the application's commands with typed arguments, usable as the invoke handler.
//
//   CommandSet commands;
//   commands.sync<Language>("set_language", {"lang"}, [](Language l) -> lcu::Result<JsonText, std::string> {...});
//   commands.async<bool>("account_status", {"online"}, [state](bool online) { ...; return JsonText{...}; });
//   builder.invoke_handler([&commands](Invoke& call) { return commands.handle(call); });
//
// Names match exactly (case-sensitive, whole name). A synchronous command decodes its arguments
// and runs on the calling (main) thread; an asynchronous one does both in a task of its own, so
// the handler returns at once. A body returns lcu::Result<R, std::string> or a plain R, where R
// is JsonText, nlohmann::json or std::nullptr_t (answers null).
#include <array>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "platform/webview/args.hpp"
#include "platform/webview/invoke.hpp"

namespace lt::webview {

namespace detail {

inline void answer_value(Resolver& r, JsonText v) { r.resolve(std::move(v)); }
inline void answer_value(Resolver& r, const nlohmann::json& v) { r.resolve(v); }
inline void answer_value(Resolver& r, std::nullptr_t) { r.resolve(JsonText{"null"}); }

template <typename R>
void answer_result(Resolver& r, R&& result) {
  using Plain = std::decay_t<R>;
  if constexpr (std::is_same_v<Plain, JsonText> || std::is_same_v<Plain, nlohmann::json> ||
                std::is_same_v<Plain, std::nullptr_t>) {
    answer_value(r, std::forward<R>(result));
  } else {
    if (result) answer_value(r, std::move(*result));
    else r.reject(std::move(result.error()));
  }
}

template <typename... Args, typename F>
void decode_and_run(Invoke& call, const std::array<std::string_view, sizeof...(Args)>& names, const F& body) {
  auto decoded = decode_args<Args...>(call.command, call.args, names);
  if (!decoded) {
    call.resolver.reject(std::move(decoded.error()));
    return;
  }
  answer_result(call.resolver, std::apply(body, std::move(*decoded)));
}

}  // namespace detail

class CommandSet {
 public:
  template <typename... Args, typename F>
  CommandSet& sync(std::string name, std::array<std::string_view, sizeof...(Args)> names, F body) {
    add(std::move(name), [names, body = std::move(body)](Invoke& call) {
      detail::decode_and_run<Args...>(call, names, body);
    });
    return *this;
  }

  template <typename... Args, typename F>
  CommandSet& async(std::string name, std::array<std::string_view, sizeof...(Args)> names, F body) {
    auto shared = std::make_shared<F>(std::move(body));
    add(std::move(name), [names, shared](Invoke& call) {
      spawn_task([names, shared, owned = std::move(call)]() mutable {
        detail::decode_and_run<Args...>(owned, names, *shared);
      });
    });
    return *this;
  }

  // Handles the call when the name is one of the table's; false leaves it unanswered.
  bool handle(Invoke& call) const {
    auto it = table_.find(call.command);
    if (it == table_.end()) return false;
    it->second(call);
    return true;
  }

  bool contains(std::string_view name) const { return table_.find(name) != table_.end(); }

 private:
  void add(std::string name, std::function<void(Invoke&)> entry);
  std::map<std::string, std::function<void(Invoke&)>, std::less<>> table_;
};

}  // namespace lt::webview
