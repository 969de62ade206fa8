#include "lcu/json/parallel.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>

#include "lcu/json/cutter.hpp"
#include "lcu/json/fast_route.hpp"
#include "lcu/util/reader_pool.hpp"

namespace lcu::json::detail {

namespace {

// The parts of one parallel read, claimed one at a time by the calling thread and by helpers on
// the reader threads. What the helpers need lives on the caller's stack; a helper touches it only
// after claiming a part, and the caller waits for every claimed part before it returns, so a
// helper that starts late claims nothing and leaves.
struct PartClaims {
  PartClaims(const std::function<bool(std::size_t)>* read, std::size_t count) : read(read), count(count) {}
  const std::function<bool(std::size_t)>* read;
  const std::size_t count;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::mutex mutex;
  std::condition_variable all_done;
  std::size_t done = 0;
};

// Claims and reads parts until none is left; a failure anywhere marks the whole read failed.
void claim_parts(PartClaims& claims) {
  for (;;) {
    const std::size_t claim = claims.next.fetch_add(1);
    if (claim >= claims.count) return;
    bool ok = false;
    if (!claims.failed.load()) {
      try {
        ok = (*claims.read)(claim);
      } catch (...) {
        ok = false;
      }
    }
    if (!ok) claims.failed.store(true);
    std::lock_guard lock(claims.mutex);
    if (++claims.done == claims.count) claims.all_done.notify_all();
  }
}

}  // namespace

bool read_parts(std::size_t count, const std::function<bool(std::size_t)>& read) {
  auto claims = std::make_shared<PartClaims>(&read, count);
  auto& readers = ReaderPool::shared();
  const std::size_t helpers = std::min(count - 1, readers.threads());
  for (std::size_t i = 0; i < helpers; ++i) readers.post(Job([claims] { claim_parts(*claims); }));
  claim_parts(*claims);
  std::unique_lock lock(claims->mutex);
  claims->all_done.wait(lock, [&claims] { return claims->done == claims->count; });
  return !claims->failed.load();
}

namespace {

// A parsed top-level array whose elements are read in chunks.
struct ChunkRead {
  std::string_view text;
  const ParallelParts* parts = nullptr;
  simdjson::dom::element array;
  std::vector<simdjson::dom::element> elements;
};

// Enough elements per chunk that claiming one costs nothing beside reading it.
constexpr std::size_t kChunkElements = 1024;

// Chunk `index` as an array of its own: the events of the whole array, with only its elements.
bool read_chunk(const ChunkRead& read, std::size_t index) {
  const std::size_t first = index * kChunkElements;
  const std::size_t last = std::min(first + kChunkElements, read.elements.size());
  Engine engine(read.parts->slot(read.parts->context, index));
  FastWalker walker(read.text, engine, [&read, first] {
    std::size_t zeros = 0;
    for (std::size_t i = 0; i < first; ++i) zeros += count_zeros(read.elements[i]);
    return zeros;
  });
  engine.set_source(&walker);
  if (!walker.begin_array(read.array)) return false;
  for (std::size_t i = first; i < last; ++i) {
    if (!walker.walk(read.elements[i])) return false;
  }
  if (!engine.end_container() || engine.failed()) return false;
  read.parts->done(read.parts->context, index);
  return true;
}

// Whether `e` holds one of `integers` anywhere inside. When it does not, `zeros` has grown by its
// integer zeros, as FastWalker::walk counts them (when it does, the walk counts them itself).
bool holds_any(simdjson::dom::element e, const std::unordered_set<std::int64_t>& integers, std::size_t& zeros) {
  using simdjson::dom::element_type;
  switch (e.type()) {
    case element_type::ARRAY: {
      simdjson::dom::array array;
      if (e.get_array().get(array) != simdjson::SUCCESS) return false;  // the type is known
      for (simdjson::dom::element child : array) {
        if (holds_any(child, integers, zeros)) return true;
      }
      return false;
    }
    case element_type::OBJECT: {
      simdjson::dom::object object;
      if (e.get_object().get(object) != simdjson::SUCCESS) return false;
      for (simdjson::dom::key_value_pair member : object) {
        if (holds_any(member.value, integers, zeros)) return true;
      }
      return false;
    }
    case element_type::INT64: {
      const std::int64_t v = e.get_int64().value_unsafe();
      if (v == 0) ++zeros;
      return integers.count(v) != 0;
    }
    default:
      // Unsigned values here lie beyond every signed integer.
      return false;
  }
}

// The events of top-level array `document` with only its elements that hold one of `integers`.
bool walk_elements_holding(FastWalker& walker, Engine& engine, simdjson::dom::element document,
                           const std::unordered_set<std::int64_t>& integers) {
  simdjson::dom::array array;
  if (document.get_array().get(array) != simdjson::SUCCESS || !walker.begin_array(document)) return false;
  for (simdjson::dom::element element : array) {
    std::size_t zeros = 0;
    if (!holds_any(element, integers, zeros)) {
      walker.passed_over(zeros);
    } else if (!walker.walk(element)) {
      return false;
    }
  }
  return engine.end_container() && !engine.failed();
}

}  // namespace

bool read_piece(char open, char close, std::string_view piece, const ParallelParts& parts, std::size_t index,
                const std::unordered_set<std::int64_t>* holding) {
  auto& pool = parser_pool();
  std::unique_ptr<FastParser> parser = pool.take();
  if (!parser) return false;
  const std::size_t size = piece.size() + 2;
  if (parser->copy_size < size + simdjson::SIMDJSON_PADDING) {
    parser->copy_size = size + simdjson::SIMDJSON_PADDING;
    parser->copy = std::make_unique_for_overwrite<char[]>(parser->copy_size);
  }
  char* copy = parser->copy.get();
  copy[0] = open;
  std::memcpy(copy + 1, piece.data(), piece.size());
  copy[size - 1] = close;
  std::memset(copy + size, 0, simdjson::SIMDJSON_PADDING);
  bool ok = false;
  simdjson::dom::element document;
  if (parser->dom.parse(copy, size, /*realloc_if_needed=*/false).get(document) == simdjson::SUCCESS) {
    Engine engine(parts.slot(parts.context, index));
    FastWalker walker(std::string_view(copy, size), engine);
    engine.set_source(&walker);
    if (holding != nullptr) {
      ok = walk_elements_holding(walker, engine, document, *holding);
    } else {
      ok = walker.walk(document) && !engine.failed();
    }
  }
  pool.give_back(std::move(parser));
  if (ok) parts.done(parts.context, index);
  return ok;
}

bool run_fast_pieces(std::string_view text, const ParallelParts& parts, std::size_t piece_bytes,
                     const std::unordered_set<std::int64_t>* holding) {
  Cutter cutter;
  if (cutter.start(text) != Cutter::Start::Cuts) return false;
  const std::size_t close = last_byte(text);
  if (close == std::string_view::npos || text[close] != cutter.close() || close < cutter.first_piece_start())
    return false;
  std::vector<std::string_view> pieces;
  cut_rest(cutter, text, cutter.first_piece_start(), close, piece_bytes, pieces);
  if (pieces.size() < 2) return false;
  parts.reserve(parts.context, pieces.size());
  return read_parts(pieces.size(), [&](std::size_t index) {
    return read_piece(cutter.open(), cutter.close(), pieces[index], parts, index, holding);
  });
}

bool run_fast_chunks(Text input, const ParallelParts& parts, bool try_pieces) {
  if (try_pieces && run_fast_pieces(input.view(), parts)) return true;
  auto& pool = parser_pool();
  std::unique_ptr<FastParser> parser = pool.take();
  if (!parser) return false;
  ChunkRead read;
  simdjson::dom::array array;
  if (!parse_fast(input, *parser, read.array) || read.array.get_array().get(array) != simdjson::SUCCESS) {
    pool.give_back(std::move(parser));
    return false;
  }
  read.text = input.view();
  read.parts = &parts;
  read.elements.reserve(array.size());
  for (simdjson::dom::element element : array) read.elements.push_back(element);
  // An empty array is one empty chunk.
  const std::size_t chunks = std::max<std::size_t>(1, (read.elements.size() + kChunkElements - 1) / kChunkElements);
  parts.reserve(parts.context, chunks);
  const bool ok = read_parts(chunks, [&read](std::size_t index) { return read_chunk(read, index); });
  pool.give_back(std::move(parser));
  return ok;
}

bool run_fast_holding(Text input, const ParallelParts& parts, const std::unordered_set<std::int64_t>& integers) {
  // Pieces keep what a reader touches small; a text that does not cut is parsed whole.
  if (run_fast_pieces(input.view(), parts, kPieceBytes, &integers)) return true;
  parts.reserve(parts.context, 1);
  const bool ok = run_fast_walk(input, parts.slot(parts.context, 0),
                                [&integers](FastWalker& walker, Engine& engine, simdjson::dom::element document) {
                                  return walk_elements_holding(walker, engine, document, integers);
                                });
  if (ok) parts.done(parts.context, 0);
  return ok;
}

}  // namespace lcu::json::detail
