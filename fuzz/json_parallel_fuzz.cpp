// The JSON reader's readings in parts against its whole reading on arbitrary bytes:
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
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "fuzz/json_fuzz_records.hpp"
#include "lcu/json/parallel_reader.hpp"
#include "lcu/json/reader.hpp"

namespace fuzz {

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
      [](void*, std::size_t) {}, &parts};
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
  fuzz::compare_holding(text);
  const auto tree = lcu::json::parse_value(text);
  fuzz::compare_pieces(text, tree ? std::optional<nlohmann::json>(*tree) : std::nullopt);
  return 0;
}
