// The JSON reader's two tokenizers against each other on arbitrary bytes: whatever the simdjson
// tokenizer reads, nlohmann's SAX parser (the reference the reader falls back to) reads alike:
// the same records, tolerant lists (nested ones included), object entries and values, numbers
// of the same kind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/json_fuzz_records.hpp"
#include "lcu/json/reader.hpp"

namespace fuzz {

// When simdjson reads the text as T, the reference reads it too, alike.
template <class T, class Same>
void compare_tokenizers(const std::string& text, Same same_value) {
  using lcu::json::detail::Kind;
  T fast{};
  if (!lcu::json::detail::run_text_fast(text, {Kind<T>::consume, &fast})) return;
  T reference{};
  if (lcu::json::detail::run_text_reference(text, {Kind<T>::consume, &reference})) std::abort();
  if (!same_value(fast, reference)) std::abort();
}

// The same for object entries, delivered one by one.
void compare_entry_tokenizers(const std::string& text) {
  using Entries = std::vector<std::pair<std::string, Item>>;
  auto run = [&text](auto driver, Entries& out) {
    auto collect = [&out](std::string&& key, Item&& item) { out.emplace_back(std::move(key), std::move(item)); };
    using Context = lcu::json::detail::EntriesContext<Item, decltype(collect)>;
    Context context{&collect, {}, Item{}};
    return driver(text, lcu::json::detail::Slot{&Context::consume, &context});
  };
  Entries fast, reference;
  if (!run([](const std::string& t, lcu::json::detail::Slot s) { return lcu::json::detail::run_text_fast(t, s); },
           fast)) {
    return;
  }
  if (run([](const std::string& t, lcu::json::detail::Slot s) { return lcu::json::detail::run_text_reference(t, s); },
          reference)) {
    std::abort();
  }
  if (fast.size() != reference.size()) std::abort();
  for (std::size_t i = 0; i < fast.size(); ++i) {
    if (fast[i].first != reference[i].first || !same(fast[i].second, reference[i].second)) std::abort();
  }
}

void compare_all_tokenizers(const std::string& text) {
  using lcu::json::TolerantList;
  compare_tokenizers<Item>(text, same);
  compare_tokenizers<std::vector<Item>>(text, same_items);
  compare_tokenizers<nlohmann::json>(text, identical);
  compare_tokenizers<TolerantList<Item>>(text,
                                         [](const auto& a, const auto& b) { return same_items(a.items, b.items); });
  compare_tokenizers<TolerantList<Item, true>>(
      text, [](const auto& a, const auto& b) { return same_items(a.items, b.items); });
  compare_tokenizers<TolerantList<Outer, true>>(text, [](const auto& a, const auto& b) { return a.items == b.items; });
  compare_entry_tokenizers(text);
}

}  // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::compare_all_tokenizers(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
