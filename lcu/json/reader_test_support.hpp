#pragma once
// What the reader's tests share: records shaped like the client's answers and texts that put
// the reader to work. For the *_test.cpp files of this folder only.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lcu/json/parallel.hpp"
#include "lcu/json/reader.hpp"

namespace lcu::json::reader_test_support {

// Records shaped like the client's game data: recursive (a quest tier is a skin), optional
// texts and records, lists, and every scalar member kind.
struct Chroma {
  std::int64_t id = 0;
  std::string name;
  std::optional<std::string> chroma_path;
  std::vector<std::string> colors;
  friend bool operator==(const Chroma&, const Chroma&) = default;
};
constexpr auto json_record(For<Chroma>) {
  return record<Chroma>("Chroma", field("id", &Chroma::id), field("name", &Chroma::name),
                        field("chromaPath", &Chroma::chroma_path), field("colors", &Chroma::colors))
      .positional();
}

struct Skin;
struct Quest {
  std::vector<Skin> tiers;
  friend bool operator==(const Quest&, const Quest&) = default;
};
struct Skin {
  std::int64_t id = 0;
  std::string name;
  bool is_base = false;
  std::optional<std::string> tile_path;
  std::vector<Chroma> chromas;
  std::optional<Quest> quest_skin_info;
  friend bool operator==(const Skin&, const Skin&) = default;
};
constexpr auto json_record(For<Quest>) { return record<Quest>("Quest", field("tiers", &Quest::tiers)).positional(); }
constexpr auto json_record(For<Skin>) {
  return record<Skin>("Skin", field("id", &Skin::id), field("name", &Skin::name), field("isBase", &Skin::is_base),
                      field("tilePath", &Skin::tile_path), field("chromas", &Skin::chromas),
                      field("questSkinInfo", &Skin::quest_skin_info))
      .positional();
}

struct Champion {
  std::int64_t id = 0;
  std::string name;
  std::string alias;
  friend bool operator==(const Champion&, const Champion&) = default;
};
constexpr auto json_record(For<Champion>) {
  return record<Champion>("Champion", field("id", &Champion::id), field("name", &Champion::name),
                          field("alias", &Champion::alias))
      .positional();
}

// The same members without `.positional()`: only a JSON object reads.
struct ObjectOnlyChampion {
  std::int64_t id = 0;
  std::string name;
  friend bool operator==(const ObjectOnlyChampion&, const ObjectOnlyChampion&) = default;
};
constexpr auto json_record(For<ObjectOnlyChampion>) {
  return record<ObjectOnlyChampion>("ObjectOnlyChampion", field("id", &ObjectOnlyChampion::id),
                                    field("name", &ObjectOnlyChampion::name));
}

// Every member required; may come positionally.
struct Token {
  std::string access;
  std::string refresh;
  std::optional<std::string> note;  // optional, and not required
  friend bool operator==(const Token&, const Token&) = default;
};
constexpr auto json_record(For<Token>) {
  return record<Token>("Token", field("access", &Token::access).required(),
                       field("refresh", &Token::refresh).required(), field("note", &Token::note))
      .positional();
}

struct Kinds {
  std::int64_t i64 = -1;
  std::uint64_t u64 = 1;
  std::uint32_t u32 = 2;
  std::uint16_t u16 = 3;
  std::uint8_t u8 = 4;
  double f64 = 0.5;
  bool flag = true;
  std::string text = "default";
  std::optional<std::int64_t> maybe;
  nlohmann::json raw;
  std::optional<nlohmann::json> maybe_raw;
  std::map<std::string, std::string> names;
  LooseScalar loose;
  friend bool operator==(const Kinds&, const Kinds&) = default;
};
constexpr auto json_record(For<Kinds>) {
  return record<Kinds>("Kinds", field("i64", &Kinds::i64), field("u64", &Kinds::u64), field("u32", &Kinds::u32),
                       field("u16", &Kinds::u16), field("u8", &Kinds::u8), field("f64", &Kinds::f64),
                       field("flag", &Kinds::flag), field("text", &Kinds::text), field("maybe", &Kinds::maybe),
                       field("raw", &Kinds::raw), field("maybeRaw", &Kinds::maybe_raw), field("names", &Kinds::names),
                       field("loose", &Kinds::loose))
      .positional();
}

// `depth` arrays, each inside the one before.
inline std::string nested_arrays(int depth) {
  return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
}

// The ids of `list`, in order.
inline std::vector<std::int64_t> chroma_ids(const std::vector<Chroma>& list) {
  std::vector<std::int64_t> ids;
  for (const auto& c : list) ids.push_back(c.id);
  return ids;
}

// The kind of each element of an array: i(nteger), u(nsigned), f(loat), s(tring), o(ther).
inline std::string kinds(const nlohmann::json& array) {
  std::string out;
  for (const auto& v : array) {
    out += v.is_number_unsigned()  ? 'u'
           : v.is_number_integer() ? 'i'
           : v.is_number_float()   ? 'f'
           : v.is_string()         ? 's'
                                   : 'o';
  }
  return out;
}

// Some thousand elements, spread over several of the parallel reading's parts: every element
// has integer zeros (typed and untyped, so the zeros before a part count), some a minus zero in
// an untyped member, and some fail the strict reading (left out, or read again by value), among
// them the first and last of a part.
inline std::string many_elements(std::size_t count) {
  std::string text = "[";
  for (std::size_t i = 0; i < count; ++i) {
    if (i) text += ',';
    const std::string id = std::to_string(i);
    if (i % 97 == 0 || i % 1024 == 1023) {
      text += R"({"i64": "x", "u8": 0})";  // left out
    } else if (i % 89 == 0 || i % 1024 == 0) {
      text += R"({"i64": 1, "raw": [0, -0, )" + id + R"(], "i64": )" + id + "}";  // read again: the last i64 wins
    } else if (i % 7 == 0) {
      text += R"({"i64": )" + id + R"(, "u8": 0, "raw": {"z": -0, "n": [0, -0]}, "text": "t\"\u00e9"})";
    } else {
      text += R"({"i64": )" + id + R"(, "u8": -0, "raw": 0, "names": {"a": "b"}})";
    }
  }
  return text + "]";
}

// nlohmann's SAX parser alone: the reading the reader falls back to when simdjson refuses a text.
template <class T>
Result<T, JsonError> read_reference(std::string_view text) {
  T out{};
  if (auto error = detail::run_text_reference(text, {detail::Kind<T>::consume, &out})) return fail(std::move(*error));
  return out;
}

// Parts read as untyped values.
struct RawParts {
  std::vector<nlohmann::json> values;
  const detail::ParallelParts slots{
      [](void* c, std::size_t count) { static_cast<RawParts*>(c)->values.assign(count, nullptr); },
      [](void* c, std::size_t index) {
        return detail::Slot{detail::Kind<nlohmann::json>::consume, &static_cast<RawParts*>(c)->values[index]};
      },
      [](void*, std::size_t) {}, this};
};

// The pieces' elements or members joined in order, as one value.
inline nlohmann::json joined(const std::vector<nlohmann::json>& pieces) {
  nlohmann::json all = pieces.front().is_array() ? nlohmann::json::array() : nlohmann::json::object();
  for (const auto& piece : pieces) {
    if (all.is_array()) {
      all.insert(all.end(), piece.begin(), piece.end());
    } else {
      for (const auto& [key, value] : piece.items()) all[key] = value;
    }
  }
  return all;
}

}  // namespace lcu::json::reader_test_support
