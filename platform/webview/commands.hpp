#pragma once
// A table of the application's commands with typed arguments, usable as the invoke handler.
//
//   CommandSet commands(app);   // `app` supplies State<T> and AppHandle parameters
//   commands.sync("set_language", {"lang"}, doc("Setzt ..."), [](Language l) { ...; return nullptr; });
//   commands.sync("get_status", [](State<AppState> state) { return JsonOf<ConnectionStatus>{...}; });
//   commands.async("account_status", {"online"}, [](State<AppState> state, bool online) -> AccountLink {...});
//   commands.async("localized_names", {"lang"},
//                  [](State<AppState> state, Language lang) -> Task<lcu::Result<JsonText, std::string>> {
//                    auto held = co_await state->names->cache_lock.lock();  // no worker while waiting
//                    ...
//                  });
//   builder.invoke_handler([&commands](Invoke& call) { return commands.handle(call); });
//
// Parameters of a body, in order, are either hidden (supplied here, never sent by the page) or
// JSON arguments, one name in `{...}` for each JSON argument:
//   - State<T>: the application's managed state of type T (AppHandle::manage). While it is not
//     managed the call is rejected with AppHandle::state_not_managed_text.
//   - AppHandle: the running application (events, folders, opener).
//   - anything else: decoded from the argument object by ArgDecoder (args.hpp).
// Hidden and JSON parameters are supplied one after the other in parameter order; the first
// failure rejects the call before the body runs.
//
// Names match exactly (case-sensitive, whole name). A synchronous command runs on the calling
// (main) thread and must stay short. An asynchronous one is a task on the task pool (its
// arguments are decoded there too), so the handler returns at once; a task that cannot be
// started rejects with "Command NAME could not be started: REASON". A body returns
// lcu::Result<R, std::string> or a plain R, where R is JsonText, nlohmann::json or
// std::nullptr_t (answers null); an asynchronous body may instead be a coroutine returning
// Task<that> (task.hpp), which is how a body waits for an AsyncMutex without holding a worker.
// R may also be a declared type (lcu/json/record.hpp), answered as its JSON form, or JsonOf<T>,
// JSON text already written for a T.
//
// The set records every command as it is added (`commands()`, command_info.hpp): name, the doc
// given with it, the JSON arguments with the types of their parameters, the value type from the
// body's return type (JsonText and nlohmann::json name none) and whether it is asynchronous.
//
// Asynchronous commands run on the set's pool (TaskPool::shared() unless given), or on the one
// their declaration names: `commands.on(pool).async(...)`.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "lcu/json/record_meta.hpp"
#include "lcu/json/record_writer.hpp"
#include "platform/webview/app.hpp"
#include "platform/webview/args.hpp"
#include "platform/webview/command_info.hpp"
#include "platform/webview/invoke.hpp"
#include "platform/tasks/task.hpp"
#include "platform/tasks/task_pool.hpp"

namespace lt::webview {

// The managed state of type T, handed to a command body by the command set.
template <typename T>
class State {
 public:
  explicit State(std::shared_ptr<T> state) : state_(std::move(state)) {}
  T& operator*() const noexcept { return *state_; }
  T* operator->() const noexcept { return state_.get(); }
  const std::shared_ptr<T>& shared() const noexcept { return state_; }

 private:
  std::shared_ptr<T> state_;
};

// JSON text already written for a value of type T: answered as the text itself, while the
// command's record names T as its value type.
template <typename T>
struct JsonOf {
  static_assert(lcu::meta::has_field_type<T>, "JsonOf needs a type the typed bindings describe");
  using value_type = T;
  JsonText json;
};

// A command's documentation, recorded for the page's bindings: `doc("...")`. Not made from a
// braced text, so that `{"lang"}` stays the argument names.
class Doc {
 public:
  std::string_view text;

 private:
  struct Made {};
  constexpr Doc(Made, std::string_view t) : text(t) {}
  friend constexpr Doc doc(std::string_view text);
};
constexpr Doc doc(std::string_view text) { return Doc(Doc::Made{}, text); }

namespace detail {

template <typename T>
struct is_state : std::false_type {};
template <typename T>
struct is_state<State<T>> : std::true_type {};

template <typename T>
constexpr bool is_hidden_v = is_state<T>::value || std::is_same_v<T, AppHandle>;

template <typename... Args>
constexpr size_t json_arg_count = (size_t{0} + ... + (is_hidden_v<Args> ? 0 : 1));

// The position among the JSON arguments of parameter I.
template <size_t I, typename... Args>
constexpr size_t json_index() {
  constexpr bool hidden[] = {is_hidden_v<Args>..., false};
  size_t n = 0;
  for (size_t i = 0; i < I; ++i) n += hidden[i] ? 0 : 1;
  return n;
}

inline void answer_value(Resolver& r, JsonText v) { r.resolve(std::move(v)); }
inline void answer_value(Resolver& r, const nlohmann::json& v) { r.resolve(v); }
inline void answer_value(Resolver& r, std::nullptr_t) { r.resolve(JsonText{"null"}); }
template <typename T>
void answer_value(Resolver& r, JsonOf<T> v) {
  r.resolve(std::move(v.json));
}
template <typename T>
requires lcu::meta::detail::kDescribable<T>
void answer_value(Resolver& r, const T& v) { r.resolve(JsonText{lcu::json::to_json(v)}); }

template <typename T>
struct is_json_of : std::false_type {};
template <typename T>
struct is_json_of<JsonOf<T>> : std::true_type {};

// A value a body answers itself, as opposed to the lcu::Result of one.
template <typename V>
constexpr bool is_plain_answer_v =
    std::is_same_v<V, JsonText> || std::is_same_v<V, nlohmann::json> || std::is_same_v<V, std::nullptr_t> ||
    is_json_of<V>::value || lcu::meta::detail::kDescribable<V>;

template <typename R>
void answer_result(Resolver& r, R&& result) {
  using Plain = std::decay_t<R>;
  if constexpr (is_plain_answer_v<Plain>) {
    answer_value(r, std::forward<R>(result));
  } else {
    if (result)
      answer_value(r, std::move(*result));
    else
      r.reject(std::move(result.error()));
  }
}

// The value a body's return type answers with: past Task<...> and lcu::Result<..., text>.
template <typename R>
struct answered {
  using type = R;
};
template <typename V>
struct answered<lcu::Result<V, std::string>> {
  using type = V;
};
template <typename T>
struct answered<Task<T>> : answered<T> {};

// The record of one command, from the body's parameter and return types.
template <bool Async, typename Returned, typename... Args, size_t N>
CommandInfo describe_command(const std::string& name, const std::array<std::string_view, N>& names,
                             std::optional<std::string_view> doc) {
  CommandInfo info;
  info.name = name;
  if (doc) info.doc = std::string(*doc);
  info.async = Async;
  auto arg = [&]<typename T>(T*) {
    if constexpr (!is_hidden_v<T>) {
      CommandArg a{std::string(names[info.args.size()]), std::nullopt};
      if constexpr (lcu::meta::has_field_type<T>) a.type = lcu::meta::field_type_of<T>();
      info.args.push_back(std::move(a));
    }
  };
  (arg(static_cast<Args*>(nullptr)), ...);
  (void)arg;  // a command without parameters uses it nowhere
  using V = typename answered<Returned>::type;
  if constexpr (std::is_same_v<V, std::nullptr_t>) {
    info.value_kind = CommandInfo::Value::Nothing;
  } else if constexpr (is_json_of<V>::value) {
    info.value_kind = CommandInfo::Value::Described;
    info.value = lcu::meta::field_type_of<typename V::value_type>();
  } else if constexpr (lcu::meta::detail::kDescribable<V>) {
    info.value_kind = CommandInfo::Value::Described;
    info.value = lcu::meta::field_type_of<V>();
  } else {
    info.value_kind = CommandInfo::Value::Undescribed;
  }
  return info;
}

// Every parameter of a body for one call, hidden ones from `app`, in parameter order.
template <typename... Args, size_t N>
lcu::Result<std::tuple<Args...>, std::string> supply_args(const Invoke& call, const AppHandle* app,
                                                          const std::array<std::string_view, N>& names) {
  std::tuple<std::optional<Args>...> slots;
  std::string error;
  auto step = [&]<size_t I>(std::integral_constant<size_t, I>) {
    if (!error.empty()) return;
    using T = std::tuple_element_t<I, std::tuple<Args...>>;
    if constexpr (is_state<T>::value) {
      using Managed = std::remove_reference_t<decltype(*std::declval<T>())>;
      auto state = app ? app->template require_state<Managed>(call.command)
                       : lcu::Result<std::shared_ptr<Managed>, std::string>(
                             lcu::fail(AppHandle::state_not_managed_text(call.command)));
      if (!state)
        error = std::move(state.error());
      else
        std::get<I>(slots).emplace(std::move(*state));
    } else if constexpr (std::is_same_v<T, AppHandle>) {
      std::get<I>(slots).emplace(*app);  // checked when the command was added
    } else {
      auto r = decode_arg<T>(call.command, call.args, names[json_index<I, Args...>()]);
      if (!r)
        error = std::move(r.error());
      else
        std::get<I>(slots).emplace(std::move(*r));
    }
  };
  [&]<size_t... I>(std::index_sequence<I...>) { (step(std::integral_constant<size_t, I>{}), ...); }
  (std::index_sequence_for<Args...>{});
  if (!error.empty()) return lcu::fail(std::move(error));
  return [&]<size_t... I>(std::index_sequence<I...>) { return std::tuple<Args...>(std::move(*std::get<I>(slots))...); }
  (std::index_sequence_for<Args...>{});
}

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

}  // namespace detail

class CommandSet {
 public:
  // Without an application: bodies with a State<T> parameter reject as "not managed", and none
  // may take an AppHandle.
  CommandSet() : pool_(&TaskPool::shared()) {}
  explicit CommandSet(AppHandle app, TaskPool& pool = TaskPool::shared())
      : app_(std::make_shared<const AppHandle>(std::move(app))), pool_(&pool) {}

  // A set that only records its commands (`commands()`): its bodies may take an AppHandle
  // although it has no application, and calling one of its commands is a fault of the program.
  static CommandSet for_description() {
    CommandSet set;
    set.describing_ = true;
    return set;
  }

  // `names` are the JSON keys of the body's JSON parameters, in order.
  template <typename F, size_t N>
  CommandSet& sync(std::string name, const std::string_view (&names)[N], F body) {
    return add_command<false>(std::move(name), to_array(names), std::nullopt, std::move(body));
  }
  template <typename F>
  CommandSet& sync(std::string name, F body) {
    return add_command<false>(std::move(name), std::array<std::string_view, 0>{}, std::nullopt, std::move(body));
  }
  template <typename F, size_t N>
  CommandSet& sync(std::string name, const std::string_view (&names)[N], Doc documentation, F body) {
    return add_command<false>(std::move(name), to_array(names), documentation.text, std::move(body));
  }
  template <typename F>
  CommandSet& sync(std::string name, Doc documentation, F body) {
    return add_command<false>(std::move(name), std::array<std::string_view, 0>{}, documentation.text, std::move(body));
  }
  template <typename F, size_t N>
  CommandSet& async(std::string name, const std::string_view (&names)[N], F body) {
    return on(*pool_).async(std::move(name), names, std::move(body));
  }
  template <typename F>
  CommandSet& async(std::string name, F body) {
    return on(*pool_).async(std::move(name), std::move(body));
  }
  template <typename F, size_t N>
  CommandSet& async(std::string name, const std::string_view (&names)[N], Doc documentation, F body) {
    return on(*pool_).async(std::move(name), names, documentation, std::move(body));
  }
  template <typename F>
  CommandSet& async(std::string name, Doc documentation, F body) {
    return on(*pool_).async(std::move(name), documentation, std::move(body));
  }

  // The pool an asynchronous command's tasks run on, named where the command is declared:
  // `set.on(pool).async(...)`, in any of the forms of `async`. Commands that wait on a slow peer
  // get a pool of their own, so that they can never hold every worker the other commands need;
  // `pool` must outlive the set's use.
  class OnPool {
   public:
    template <typename F, size_t N>
    CommandSet& async(std::string name, const std::string_view (&names)[N], F body) {
      return set_.add_command<true>(std::move(name), to_array(names), std::nullopt, std::move(body), pool_);
    }
    template <typename F>
    CommandSet& async(std::string name, F body) {
      return set_.add_command<true>(std::move(name), std::array<std::string_view, 0>{}, std::nullopt, std::move(body),
                                    pool_);
    }
    template <typename F, size_t N>
    CommandSet& async(std::string name, const std::string_view (&names)[N], Doc documentation, F body) {
      return set_.add_command<true>(std::move(name), to_array(names), documentation.text, std::move(body), pool_);
    }
    template <typename F>
    CommandSet& async(std::string name, Doc documentation, F body) {
      return set_.add_command<true>(std::move(name), std::array<std::string_view, 0>{}, documentation.text,
                                    std::move(body), pool_);
    }

   private:
    friend class CommandSet;
    OnPool(CommandSet& set, TaskPool& pool) : set_(set), pool_(&pool) {}
    CommandSet& set_;
    TaskPool* pool_;
  };
  OnPool on(TaskPool& pool) { return OnPool(*this, pool); }

  // Every command, in the order it was added.
  const std::vector<CommandInfo>& commands() const { return infos_; }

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

  // `pool`: where an asynchronous command's tasks run; none for a synchronous one.
  template <bool Async, typename F, size_t N>
  CommandSet& add_command(std::string name, std::array<std::string_view, N> names, std::optional<std::string_view> doc,
                          F body, TaskPool* pool = nullptr) {
    return add_typed<Async>(std::move(name), names, doc, std::move(body), pool,
                            static_cast<typename detail::callable_args<F>::type*>(nullptr));
  }

  template <bool Async, typename F, size_t N, typename... Args>
  CommandSet& add_typed(std::string name, std::array<std::string_view, N> names, std::optional<std::string_view> doc,
                        F body, TaskPool* pool, std::tuple<Args...>*) {
    static_assert(detail::json_arg_count<Args...> == N, "one name per JSON parameter of the command body");
    using Returned = std::invoke_result_t<F&, Args...>;
    static_assert(Async || !is_task<Returned>::value, "a synchronous command cannot wait: make it async");
    if constexpr ((std::is_same_v<Args, AppHandle> || ...)) check_has_app(name);
    infos_.push_back(detail::describe_command<Async, Returned, Args...>(name, names, doc));
    auto shared = std::make_shared<F>(std::move(body));
    auto app = app_;
    auto run = [names, shared, app](const std::shared_ptr<Invoke>& owned) {
      auto args = detail::supply_args<Args...>(*owned, app.get(), names);
      if (!args) {
        owned->resolver.reject(std::move(args.error()));
        return;
      }
      if constexpr (is_task<Returned>::value) {
        // The body's frame keeps its own arguments; `shared` keeps the body for as long.
        run_detached(std::apply(*shared, std::move(*args)),
                     [owned, shared](auto&& result) { detail::answer_result(owned->resolver, std::move(result)); });
      } else {
        detail::answer_result(owned->resolver, std::apply(*shared, std::move(*args)));
      }
    };
    if constexpr (Async) {
      add(std::move(name), [run, pool](Invoke& call) { start_call_task(call, run, *pool); });
    } else {
      add(std::move(name), [run](Invoke& call) {
        auto owned = std::make_shared<Invoke>(std::move(call));
        run(owned);
      });
    }
    return *this;
  }

  void check_has_app(const std::string& command) const;
  void add(std::string name, std::function<void(Invoke&)> entry);

  std::shared_ptr<const AppHandle> app_;  // null: none
  TaskPool* pool_;
  bool describing_ = false;  // for_description()
  std::map<std::string, std::function<void(Invoke&)>, std::less<>> table_;
  std::vector<CommandInfo> infos_;
};

}  // namespace lt::webview
