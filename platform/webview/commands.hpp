#pragma once
// A table of the application's commands with typed arguments, usable as the invoke handler.
//
//   CommandSet commands;
//   commands.sync("set_language", {"lang"}, [](Language l) -> lcu::Result<JsonText, std::string> {...});
//   commands.async("account_status", {"online"}, [state](bool online) { ...; return JsonText{...}; });
//   commands.sync("app_info", [] { return JsonText{...}; });
//   builder.invoke_handler([&commands](Invoke& call) { return commands.handle(call); });
//
// Names match exactly (case-sensitive, whole name). A synchronous command decodes its arguments
// and runs on the calling (main) thread; an asynchronous one does both in a task of its own, so
// the handler returns at once. A body returns lcu::Result<R, std::string> or a plain R, where R
// is JsonText, nlohmann::json or std::nullptr_t (answers null).
#include <array>
#include <functional>
#include <map>
#include <memory>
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

template <typename T>
struct callable_args : callable_args<decltype(&T::operator())> {};
template <typename C, typename R, typename... A>
struct callable_args<R (C::*)(A...) const> {
  using type = std::tuple<std::decay_t<A>...>;
};
template <typename C, typename R, typename... A>
struct callable_args<R (C::*)(A...)> {
  using type = std::tuple<std::decay_t<A>...>;
};

class CommandSet {
 public:
  // The argument types are the body's parameter types; `names` are their JSON keys in order.
  template <typename F, size_t N>
  CommandSet& sync(std::string name, const std::string_view (&names)[N], F body) {
    return add_typed<false>(std::move(name), to_array(names), std::move(body),
                            static_cast<typename callable_args<F>::type*>(nullptr));
  }
  template <typename F>
  CommandSet& sync(std::string name, F body) {
    return add_typed<false>(std::move(name), std::array<std::string_view, 0>{}, std::move(body),
                            static_cast<std::tuple<>*>(nullptr));
  }
  template <typename F, size_t N>
  CommandSet& async(std::string name, const std::string_view (&names)[N], F body) {
    return add_typed<true>(std::move(name), to_array(names), std::move(body),
                           static_cast<typename callable_args<F>::type*>(nullptr));
  }
  template <typename F>
  CommandSet& async(std::string name, F body) {
    return add_typed<true>(std::move(name), std::array<std::string_view, 0>{}, std::move(body),
                           static_cast<std::tuple<>*>(nullptr));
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
  template <size_t N>
  static std::array<std::string_view, N> to_array(const std::string_view (&names)[N]) {
    std::array<std::string_view, N> out;
    for (size_t i = 0; i < N; ++i) out[i] = names[i];
    return out;
  }

  template <bool Async, typename F, size_t N, typename... Args>
  CommandSet& add_typed(std::string name, std::array<std::string_view, N> names, F body, std::tuple<Args...>*) {
    static_assert(sizeof...(Args) == N, "one name per parameter of the command body");
    auto shared = std::make_shared<F>(std::move(body));
    if constexpr (Async) {
      add(std::move(name), [names, shared](Invoke& call) {
        spawn_task([names, shared, owned = std::move(call)]() mutable {
          detail::decode_and_run<Args...>(owned, names, *shared);
        });
      });
    } else {
      add(std::move(name), [names, shared](Invoke& call) { detail::decode_and_run<Args...>(call, names, *shared); });
    }
    return *this;
  }

  void add(std::string name, std::function<void(Invoke&)> entry);
  std::map<std::string, std::function<void(Invoke&)>, std::less<>> table_;
};

}  // namespace lt::webview
