#pragma once
// The parallel reading: a large top-level array or object read in parts at the same time on the
// process's reader threads (and the calling one), either as chunks of a parsed array's elements
// or as pieces of the text cut before parsing (cutter.hpp). Nothing here is for callers: they use
// the entry points of parallel_reader.hpp.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "lcu/json/consumers.hpp"
#include "lcu/json/event.hpp"
#include "lcu/json/read_types.hpp"
#include "lcu/json/routes.hpp"
#include "lcu/util/result.hpp"

namespace lcu::json::detail {

// Where the parts of a text read at the same time go.
struct ParallelParts {
  // Called with the number of parts before any is read; called again when the read starts over
  // in other parts (what the parts hold is then dropped).
  void (*reserve)(void* context, std::size_t count);
  // Where part `index` is read into; called from any thread, once per index.
  Slot (*slot)(void* context, std::size_t index);
  // Part `index` has been read, on the thread that read it (it may throw, failing the read).
  void (*done)(void* context, std::size_t index);
  void* context;
};
// Reads a top-level array with simdjson in parts of consecutive elements, each read as an array
// of its own, several at once on the reader threads. False when the text is not an array or does
// not read this way; the results are then to be dropped.
// With try_pieces, a text that cuts into pieces is read so first (see run_fast_pieces).
bool run_fast_chunks(Text text, const ParallelParts& parts, bool try_pieces = true);

// A large text's pieces are about this long; a text shorter than one and a half pieces is not cut.
inline constexpr std::size_t kPieceBytes = std::size_t{256} << 10;
// Reads a large top-level array of objects, or object whose member values are objects, in pieces
// cut before parsing, each parsed and read as a text of its own, several at once on the reader
// threads (the parts are the pieces). False when the text does not cut so or a piece does not
// read; the results are then to be dropped.
// With `holding`, each piece gives only its elements that hold one of those integers (see
// read_elements_holding); a text whose top-level value is an object then does not read so.
bool run_fast_pieces(std::string_view text, const ParallelParts& parts, std::size_t piece_bytes = kPieceBytes,
                     const std::unordered_set<std::int64_t>* holding = nullptr);

// Reads into the parts (tolerant lists) only the top-level elements of an array text that hold
// one of `integers` (see read_elements_holding), in pieces when the text cuts so, else as one
// part. False when simdjson does not read the text or its top-level value is not an array; the
// results are then to be dropped.
bool run_fast_holding(Text text, const ParallelParts& parts, const std::unordered_set<std::int64_t>& integers);

// Parts 0 to count - 1 read by `read` on the calling thread and the reader threads at once;
// true when every part read.
bool read_parts(std::size_t count, const std::function<bool(std::size_t)>& read);

// `piece` wrapped in the brackets, parsed and read into part `index` (only the elements that hold
// one of `holding`, when given).
bool read_piece(char open, char close, std::string_view piece, const ParallelParts& parts, std::size_t index,
                const std::unordered_set<std::int64_t>* holding);

// The parts of a parallel list read: each part's elements, read and then converted on the
// thread that read them.
template <class T, bool O, class Convert>
class ListParts {
 public:
  using List = TolerantList<T, O>;
  using U = std::invoke_result_t<Convert&, T&&>;

  explicit ListParts(Convert convert) : convert_(std::move(convert)) {}
  ListParts(const ListParts&) = delete;
  ListParts& operator=(const ListParts&) = delete;

  const ParallelParts& slots() const { return slots_; }

  // The converted elements of every part, in order.
  std::vector<U> joined() {
    std::size_t count = 0;
    for (const auto& part : converted_) count += part.size();
    std::vector<U> out;
    out.reserve(count);
    for (auto& part : converted_) std::move(part.begin(), part.end(), std::back_inserter(out));
    return out;
  }

  // The ordinary reading, converted here, errors included.
  Result<std::vector<U>, JsonError> read_whole(Text text) {
    List list{};
    if (auto error = run_text(text, {Kind<List>::consume, &list})) return fail(std::move(*error));
    std::vector<U> out;
    out.reserve(list.items.size());
    for (T& element : list.items) out.push_back(convert_(std::move(element)));
    return out;
  }

 private:
  Convert convert_;
  std::vector<List> lists_;
  std::vector<std::vector<U>> converted_;
  const ParallelParts slots_{[](void* c, std::size_t count) {
                               auto* p = static_cast<ListParts*>(c);
                               p->lists_.clear();
                               p->lists_.resize(count);
                               p->converted_.clear();
                               p->converted_.resize(count);
                             },
                             [](void* c, std::size_t index) {
                               return Slot{Kind<List>::consume, &static_cast<ListParts*>(c)->lists_[index]};
                             },
                             [](void* c, std::size_t index) {
                               // On the thread that read the part, which also frees what the conversion leaves.
                               auto* p = static_cast<ListParts*>(c);
                               List read = std::move(p->lists_[index]);
                               p->converted_[index].reserve(read.items.size());
                               for (T& element : read.items)
                                 p->converted_[index].push_back(p->convert_(std::move(element)));
                             },
                             this};
};

// The parts of a parallel object read: each part's entries, in document order.
template <class V>
class EntryParts {
 public:
  EntryParts() = default;
  EntryParts(const EntryParts&) = delete;
  EntryParts& operator=(const EntryParts&) = delete;

  const ParallelParts& slots() const { return slots_; }

  template <class F>
  void deliver(F& on_entry) {
    for (Part& part : parts_) {
      for (auto& [key, value] : part.entries) on_entry(std::move(key), std::move(value));
    }
  }

 private:
  struct Part {
    std::vector<std::pair<std::string, V>> entries;
    void operator()(std::string&& key, V&& value) { entries.emplace_back(std::move(key), std::move(value)); }
  };
  using Context = EntriesContext<V, Part>;
  std::vector<Part> parts_;
  std::vector<Context> contexts_;
  const ParallelParts slots_{[](void* c, std::size_t count) {
                               auto* p = static_cast<EntryParts*>(c);
                               p->contexts_.clear();
                               p->parts_.clear();
                               p->parts_.resize(count);
                               p->contexts_.reserve(count);
                               for (Part& part : p->parts_) p->contexts_.push_back(Context{&part, {}, V{}});
                             },
                             [](void* c, std::size_t index) {
                               return Slot{&Context::consume, &static_cast<EntryParts*>(c)->contexts_[index]};
                             },
                             [](void*, std::size_t) {}, this};
};

}  // namespace lcu::json::detail
