#pragma once
// The JSON reader's entry points for large texts: a top-level array or object read in parts at
// the same time on the process's reader threads (and the calling one), also while an answer is
// still arriving. The reading rules, the errors and the ordinary reading a text falls back to
// are reader.hpp's. Only the callers that read such texts include this header, and with it the
// parts the parallel reading is built on (parallel.hpp, piece_stream.hpp).
#include <cstdint>
#include <optional>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "lcu/json/parallel.hpp"
#include "lcu/json/piece_stream.hpp"
#include "lcu/json/read_types.hpp"
#include "lcu/json/reader.hpp"
#include "lcu/util/body_watcher.hpp"
#include "lcu/util/result.hpp"

namespace lcu::json {

// As read<TolerantList<T, O>> with each element then converted by `convert` (T&& to U), but
// the elements read and converted in parts at the same time on the process's reader threads (and
// the calling one): for a list of many thousand elements whose reading the caller waits for.
// Each element reads on its own, so the parts joined in order are the list; `convert` may run on
// several threads at once. A text that does not read so is read by read() and converted here,
// errors included.
template <class T, bool O = false, class Convert>
auto read_in_parallel(Text text, Convert convert)
    -> Result<std::vector<std::invoke_result_t<Convert&, T&&>>, JsonError> {
  detail::ListParts<T, O, Convert> parts(std::move(convert));
  if (detail::fast_route_read([&] { return detail::run_fast_chunks(text, parts.slots()); })) return parts.joined();
  return parts.read_whole(text);
}

// The elements of read<TolerantList<T, O>>(text) that can matter to a caller who keeps only
// those whose reading names one of `integers` in values written in the element: every element
// holding one of them somewhere inside (as an integer, at any depth) is among them, in order.
// The others are parsed and checked but not read, unless the text is read the ordinary way
// (simdjson does not accept it, or its top-level value is not an array), which gives them all.
// Errors as read(). For a large answer of which a few elements are wanted by their ids.
template <class T, bool O = false>
Result<std::vector<T>, JsonError> read_elements_holding(Text text, const std::unordered_set<std::int64_t>& integers) {
  auto keep = [](T&& element) { return std::move(element); };
  detail::ListParts<T, O, decltype(keep)> parts(keep);
  if (detail::fast_route_read([&] { return detail::run_fast_holding(text, parts.slots(), integers); })) {
    return parts.joined();
  }
  return parts.read_whole(text);
}

// read_in_parallel for an answer that is still arriving: watcher() goes to the request, and
// finish() takes the whole text (or nothing, when the request failed) and answers as
// read_in_parallel does.
template <class T, bool O, class Convert>
class ListReadWhileArriving {
 public:
  using U = std::invoke_result_t<Convert&, T&&>;
  explicit ListReadWhileArriving(Convert convert) : parts_(std::move(convert)), stream_(parts_.slots()) {}

  BodyWatcher& watcher() { return stream_; }

  void give_up() { stream_.finish(std::nullopt); }

  Result<std::vector<U>, JsonError> finish(Text text) {
    if (stream_.finish(text.view())) return parts_.joined();
    // A text found to cut into pieces that did not read need not be cut so again.
    const bool try_pieces = !stream_.cut();
    if (detail::fast_route_read([&] { return detail::run_fast_chunks(text, parts_.slots(), try_pieces); })) {
      return parts_.joined();
    }
    return parts_.read_whole(text);
  }

 private:
  detail::ListParts<T, O, Convert> parts_;
  detail::PieceStream stream_;
};

// As read_object_entries, for a large object whose member values are objects: the members are
// read in pieces at the same time on the process's reader threads (and the calling one), then
// handed to on_entry on the calling thread in document order. A text that does not read so is
// read by read_object_entries, errors included.
template <class V, class F>
Result<void, JsonError> read_object_entries_in_parallel(Text text, F&& on_entry) {
  detail::EntryParts<V> parts;
  if (!detail::fast_route_read([&] { return detail::run_fast_pieces(text.view(), parts.slots()); })) {
    return read_object_entries<V>(text, std::forward<F>(on_entry));
  }
  parts.deliver(on_entry);
  return {};
}

// read_object_entries_in_parallel for an answer that is still arriving (see
// ListReadWhileArriving).
template <class V>
class ObjectEntriesReadWhileArriving {
 public:
  ObjectEntriesReadWhileArriving() : stream_(parts_.slots()) {}

  BodyWatcher& watcher() { return stream_; }

  void give_up() { stream_.finish(std::nullopt); }

  template <class F>
  Result<void, JsonError> finish(Text text, F&& on_entry) {
    if (!stream_.finish(text.view())) {
      // Pieces cut as they would be again did not read: straight to the ordinary reading.
      if (stream_.cut()) return read_object_entries<V>(text, std::forward<F>(on_entry));
      return read_object_entries_in_parallel<V>(text, std::forward<F>(on_entry));
    }
    parts_.deliver(on_entry);
    return {};
  }

 private:
  detail::EntryParts<V> parts_;
  detail::PieceStream stream_;
};

}  // namespace lcu::json
