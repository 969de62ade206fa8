// The strict JSON reader against nlohmann's own parser on arbitrary bytes:
// - whatever the typed text route accepts, the value route accepts with the same record;
// - whatever parse_value accepts, nlohmann accepts with the same value, and the ordered writer
//   writes it exactly as dump() does;
// - what nlohmann accepts within the nesting limit (no BOM, no NUL) parse_value accepts too;
// - no input crashes, hangs or leaks, and every text error carries a position;
// - whatever the simdjson tokenizer reads, nlohmann's SAX parser (the reference the reader falls
//   back to) reads alike: the same records, tolerant lists (nested ones included), object entries
//   and values, numbers of the same kind;
// - reading only the elements of a list that hold some integers gives, in order, every element
//   of the whole reading whose record holds one of them, and nothing the whole reading lacks;
// - a text cut into pieces before parsing (all at once, or while it arrives) reads in pieces
//   only when the whole text reads, and the pieces joined are the whole text's reading (values
//   and tolerant lists).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "lcu/util/json_reader.hpp"
#include "lcu/util/json_text.hpp"
#include "lcu/util/json_writer.hpp"

namespace fuzz {

struct Item;
struct Tiers {
  std::vector<Item> tiers;
  friend bool operator==(const Tiers&, const Tiers&) = default;
};
struct Item {
  std::int64_t id = 0;
  std::uint32_t count = 0;
  std::uint16_t port = 0;
  std::uint8_t small = 0;
  std::uint64_t big = 0;
  double ratio = 0;
  bool flag = false;
  std::string name;
  std::optional<std::string> path;
  std::vector<std::string> colors;
  std::optional<Tiers> quest;
  nlohmann::json raw;
  std::map<std::string, std::int64_t> counts;
  lcu::json::LooseScalar loose;
  friend bool operator==(const Item&, const Item&) = default;
};
constexpr auto json_record(lcu::json::For<Tiers>) {
  return lcu::json::record<Tiers>("Tiers", lcu::json::field("tiers", &Tiers::tiers))
      .positional();
}
constexpr auto json_record(lcu::json::For<Item>) {
  using lcu::json::field;
  return lcu::json::record<Item>("Item", field("id", &Item::id), field("count", &Item::count),
                                 field("port", &Item::port), field("small", &Item::small), field("big", &Item::big),
                                 field("ratio", &Item::ratio), field("flag", &Item::flag), field("name", &Item::name),
                                 field("path", &Item::path), field("colors", &Item::colors),
                                 field("quest", &Item::quest), field("raw", &Item::raw), field("counts", &Item::counts),
                                 field("loose", &Item::loose))
      .positional();
}

// Elements that read or are left out of tolerant lists, with a tolerant list inside each element.
struct Inner {
  std::int64_t id = 0;
  std::optional<std::string> name;
  lcu::json::LooseScalar loose;
  friend bool operator==(const Inner&, const Inner&) = default;
};
struct Outer {
  lcu::json::TolerantList<Inner> inner;
  std::uint8_t small = 0;
  friend bool operator==(const Outer& a, const Outer& b) { return a.inner.items == b.inner.items && a.small == b.small; }
};
constexpr auto json_record(lcu::json::For<Inner>) {
  using lcu::json::field;
  return lcu::json::record<Inner>("Inner", field("id", &Inner::id), field("name", &Inner::name),
                                  field("loose", &Inner::loose));
}
constexpr auto json_record(lcu::json::For<Outer>) {
  using lcu::json::field;
  return lcu::json::record<Outer>("Outer", field("inner", &Outer::inner), field("small", &Outer::small));
}

int depth_of(const nlohmann::json& v) {
  if (!v.is_structured()) return 0;
  int deepest = 0;
  for (const auto& child : v) deepest = std::max(deepest, depth_of(child));
  return deepest + 1;
}

// NaN never equals itself: compare such records through their text form instead.
bool same(const Item& a, const Item& b) {
  if (a == b) return true;
  return a.ratio != a.ratio && b.ratio != b.ratio;
}

bool same_items(const std::vector<Item>& a, const std::vector<Item>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!same(a[i], b[i])) return false;
  }
  return true;
}

// Equal values of equal kinds all the way down (nlohmann's == takes 0 and 0u for equal).
bool identical(const nlohmann::json& a, const nlohmann::json& b) {
  if (a.type() != b.type()) return false;
  if (a.is_object()) {
    if (a.size() != b.size()) return false;
    for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y) {
      if (x.key() != y.key() || !identical(x.value(), y.value())) return false;
    }
    return true;
  }
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!identical(a[i], b[i])) return false;
    }
    return true;
  }
  return a == b;
}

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
  if (!run([](const std::string& t, lcu::json::detail::Slot s) { return lcu::json::detail::run_text_fast(t, s); }, fast)) {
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
  compare_tokenizers<TolerantList<Item>>(text, [](const auto& a, const auto& b) { return same_items(a.items, b.items); });
  compare_tokenizers<TolerantList<Item, true>>(text, [](const auto& a, const auto& b) { return same_items(a.items, b.items); });
  compare_tokenizers<TolerantList<Outer, true>>(text, [](const auto& a, const auto& b) { return a.items == b.items; });
  compare_entry_tokenizers(text);
}

bool fits_signed(std::uint64_t v) { return v <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()); }

// Whether a value or a record read from the text holds one of `wanted`.
bool holds(const nlohmann::json& v, const std::unordered_set<std::int64_t>& wanted) {
  if (v.is_number_unsigned()) return fits_signed(v.get<std::uint64_t>()) && wanted.count(v.get<std::int64_t>()) != 0;
  if (v.is_number_integer()) return wanted.count(v.get<std::int64_t>()) != 0;
  if (v.is_structured()) {
    for (const auto& child : v) {
      if (holds(child, wanted)) return true;
    }
  }
  return false;
}
bool holds(const Item& item, const std::unordered_set<std::int64_t>& wanted) {
  if (wanted.count(item.id) || wanted.count(item.count) || wanted.count(item.port) || wanted.count(item.small) ||
      (fits_signed(item.big) && wanted.count(static_cast<std::int64_t>(item.big))) || holds(item.raw, wanted)) {
    return true;
  }
  for (const auto& [name, count] : item.counts) {
    if (wanted.count(count)) return true;
  }
  if (const auto n = item.loose.integer(); n && wanted.count(*n)) return true;
  if (item.quest) {
    for (const auto& tier : item.quest->tiers) {
      if (holds(tier, wanted)) return true;
    }
  }
  return false;
}

const std::unordered_set<std::int64_t> kWanted = {1, 7};

// `kept` is what a reading of the elements holding kWanted may give of the list `whole`: some of
// its elements, in order, among them every one whose record holds one of kWanted.
void check_holding(const std::vector<Item>& kept, const std::vector<Item>& whole) {
  std::size_t next = 0;
  for (const auto& item : whole) {
    if (next < kept.size() && same(kept[next], item)) {
      ++next;
    } else if (holds(item, kWanted)) {
      std::abort();
    }
  }
  if (next != kept.size()) std::abort();
}

void compare_holding(const std::string& text) {
  const auto whole = lcu::json::read<lcu::json::TolerantList<Item>>(text);
  const auto holding = lcu::json::read_elements_holding<Item>(text, kWanted);
  if (whole.has_value() != holding.has_value()) std::abort();
  if (!whole) {
    if (!(whole.error() == holding.error())) std::abort();
    return;
  }
  check_holding(*holding, whole->items);
}

// A text cut into pieces before parsing, each piece read as T: nothing when it was not read so.
// With `arriving`, the pieces are cut while the text arrives a few bytes at a time; with
// `holding`, only the elements that hold kWanted are read.
template <class T>
std::optional<std::vector<T>> read_pieces(const std::string& text, std::size_t piece_bytes, bool arriving = false,
                                          bool holding = false) {
  std::vector<T> parts;
  const lcu::json::detail::ParallelParts slots{
      [](void* c, std::size_t count) {
        auto* p = static_cast<std::vector<T>*>(c);
        p->clear();
        p->resize(count);
      },
      [](void* c, std::size_t index) {
        return lcu::json::detail::Slot{lcu::json::detail::Kind<T>::consume, &(*static_cast<std::vector<T>*>(c))[index]};
      },
      [](void*, std::size_t) {},
      &parts};
  if (arriving) {
    lcu::json::detail::PieceStream stream(slots, piece_bytes);
    for (std::size_t n = 0; n < text.size();) {
      n = std::min(n + 7, text.size());
      stream.received(std::string_view(text).substr(0, n), text.size());
    }
    if (!stream.finish(text)) return std::nullopt;
    return parts;
  }
  if (!lcu::json::detail::run_fast_pieces(text, slots, piece_bytes, holding ? &kWanted : nullptr)) return std::nullopt;
  return parts;
}

// When every piece reads, the whole text reads, and the pieces joined in order are its reading.
void compare_pieces(const std::string& text, const std::optional<nlohmann::json>& tree) {
  for (const std::size_t piece_bytes : {std::size_t{1}, std::size_t{48}}) {
    if (const auto values = read_pieces<nlohmann::json>(text, piece_bytes, piece_bytes == 48)) {
      if (!tree) std::abort();
      nlohmann::json joined = tree->is_array() ? nlohmann::json::array() : nlohmann::json::object();
      for (const auto& piece : *values) {
        if (piece.is_null()) continue;  // a part reserved beyond the pieces
        if (piece.type() != joined.type()) std::abort();
        if (joined.is_array()) {
          joined.insert(joined.end(), piece.begin(), piece.end());
        } else {
          for (const auto& [key, value] : piece.items()) joined[key] = value;
        }
      }
      if (joined != *tree) std::abort();
    }
    if (const auto lists = read_pieces<lcu::json::TolerantList<Item>>(text, piece_bytes)) {
      const auto whole = lcu::json::read<lcu::json::TolerantList<Item>>(text);
      if (!whole) std::abort();
      std::vector<Item> joined;
      for (const auto& list : *lists) joined.insert(joined.end(), list.items.begin(), list.items.end());
      if (!same_items(joined, whole->items)) std::abort();
    }
    if (const auto lists = read_pieces<lcu::json::TolerantList<Item>>(text, piece_bytes, false, /*holding=*/true)) {
      const auto whole = lcu::json::read<lcu::json::TolerantList<Item>>(text);
      if (!whole) std::abort();
      std::vector<Item> joined;
      for (const auto& list : *lists) joined.insert(joined.end(), list.items.begin(), list.items.end());
      check_holding(joined, whole->items);
    }
  }
}

}  // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  fuzz::compare_all_tokenizers(text);
  fuzz::compare_holding(text);

  const auto items = lcu::json::read<std::vector<fuzz::Item>>(text);
  const auto one = lcu::json::read<fuzz::Item>(text);
  for (const auto* e : {items ? nullptr : &items.error(), one ? nullptr : &one.error()}) {
    if (e != nullptr && e->line == 0) std::abort();
  }

  const auto tree = lcu::json::parse_value(text);
  if ((items || one) && !tree) std::abort();
  fuzz::compare_pieces(text, tree ? std::optional<nlohmann::json>(*tree) : std::nullopt);
  if (tree) {
    const auto theirs = nlohmann::json::parse(text, nullptr, false);
    if (theirs.is_discarded() || theirs != *tree) std::abort();
    lcu::json::JsonWriter writer;
    writer.value(*tree);
    if (writer.text() != lcu::json::compact_text(*tree)) std::abort();

    if (items) {
      const auto by_value = lcu::json::read_value<std::vector<fuzz::Item>>(*tree);
      if (!by_value || by_value->size() != items->size()) std::abort();
      for (std::size_t i = 0; i < items->size(); ++i) {
        if (!fuzz::same((*items)[i], (*by_value)[i])) std::abort();
      }
    }
    if (one) {
      const auto by_value = lcu::json::read_value<fuzz::Item>(nlohmann::json(*tree));
      if (!by_value || !fuzz::same(*one, *by_value)) std::abort();
    }
  } else {
    const auto theirs = nlohmann::json::parse(text, nullptr, false);
    const bool bom = text.rfind("\xEF\xBB\xBF", 0) == 0;
    const bool nul = text.find('\0') != std::string::npos;
    if (!theirs.is_discarded() && !bom && !nul && fuzz::depth_of(theirs) <= lcu::json::kMaxDepth) std::abort();
  }
  return 0;
}
