#include "lcu/json/piece_stream.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "lcu/json/cutter.hpp"
#include "lcu/util/reader_pool.hpp"

namespace lcu::json::detail {

// A streamed text's rest after its last byte is cut into at most this many pieces, none
// shorter than kMinTailPieceBytes unless the rest is.
constexpr std::size_t kTailPieces = 8;
constexpr std::size_t kMinTailPieceBytes = std::size_t{16} << 10;

struct PieceStream::State {
  State(const ParallelParts& parts, std::size_t piece_bytes, std::size_t pieces_per_job)
      : parts(&parts), piece_bytes(piece_bytes), pieces_per_job(std::max<std::size_t>(pieces_per_job, 1)) {}

  const ParallelParts* parts;
  const std::size_t piece_bytes;
  const std::size_t pieces_per_job;
  Cutter cutter;
  enum class Mode { Waiting, Cutting, Off } mode = Mode::Waiting;
  const char* buffer = nullptr;  // where the text is
  std::size_t reserved = 0;      // parts reserved
  std::size_t piece_start = 0;   // where the next piece begins
  std::size_t resume = 0;        // where the search for its end goes on
  std::size_t posted = 0;        // pieces handed to the reader threads (guarded by the mutex)
  std::atomic<bool> failed{false};
  std::mutex mutex;
  std::size_t done = 0;

  // Pieces cut but not yet handed to the reader threads, with their part indices (the request
  // thread's alone).
  std::vector<std::pair<std::string_view, std::size_t>> held;

  // A piece is cut: it goes to the reader threads with the ones held before it once there are
  // pieces_per_job of them.
  void cut_piece(const std::shared_ptr<State>& self, std::string_view piece) {
    {
      std::lock_guard lock(mutex);
      held.emplace_back(piece, posted++);
    }
    if (held.size() >= pieces_per_job) hand_out(self);
  }

  // The held pieces go to the reader threads as one job: one wake for all of them.
  void hand_out(const std::shared_ptr<State>& self) {
    if (held.empty()) return;
    std::vector<std::pair<std::string_view, std::size_t>> pieces;
    pieces.swap(held);
    // Pieces that could not be handed out are not waited for.
    struct Unpost {
      State* state;
      std::size_t count;
      ~Unpost() {
        if (state == nullptr) return;
        std::lock_guard lock(state->mutex);
        state->posted -= count;
      }
    } unpost{this, pieces.size()};
    ReaderPool::shared().post(Job([self, pieces = std::move(pieces)] {
      for (const auto& [piece, index] : pieces) {
        bool ok = false;
        if (!self->failed.load()) {
          try {
            ok = read_piece(self->cutter.open(), self->cutter.close(), piece, *self->parts, index, nullptr);
          } catch (...) {
            ok = false;
          }
        }
        if (!ok) self->failed.store(true);
      }
      {
        std::lock_guard lock(self->mutex);
        self->done += pieces.size();
        if (self->done != self->posted) return;
      }
      ReaderPool::shared().wake_helpers();
    }));
    unpost.state = nullptr;
  }

  // The held pieces, no longer counted among those handed out: the caller reads them, or
  // they are not read at all (the text is given up or read otherwise). Their indices are the
  // last ones given, right below `posted`.
  std::vector<std::pair<std::string_view, std::size_t>> take_held() {
    std::lock_guard lock(mutex);
    posted -= held.size();
    return std::exchange(held, {});
  }
  void drop_held() { take_held(); }

  // The pieces still queued are read here too, rather than waited for.
  void wait_for_posted() {
    ReaderPool::shared().help_until([this] {
      std::lock_guard lock(mutex);
      return done == posted;
    });
  }
};

std::size_t PieceStream::pieces_per_job_here() {
  // Where the reader threads look for work before they sleep, a piece starts being read at once.
  // Where they do not (few hardware threads), each job wakes one from its sleep, and on such a
  // machine the wake-ups came to a tenth of the request thread's time: the pieces then go out a
  // few at a time.
  return ReaderPool::shared().looks_for_work() ? 1 : 4;
}

PieceStream::PieceStream(const ParallelParts& parts, std::size_t piece_bytes, std::size_t pieces_per_job)
    : state_(std::make_shared<State>(parts, piece_bytes, pieces_per_job)) {}

PieceStream::~PieceStream() {
  state_->drop_held();
  state_->wait_for_posted();
}

void PieceStream::received(std::string_view so_far, std::size_t total) noexcept {
  State& s = *state_;
  using Mode = State::Mode;
  if (s.mode == Mode::Off) return;
  try {
    if (s.mode == Mode::Waiting) {
      s.buffer = so_far.data();
      switch (s.cutter.start(so_far)) {
        case Cutter::Start::NeedsMore:
          return;
        case Cutter::Start::Never:
          s.mode = Mode::Off;
          return;
        case Cutter::Start::Cuts:
          break;
      }
      // Every piece but the last is at least piece_bytes long; the rest after the last byte is
      // cut finer (see finish()).
      s.reserved = total / s.piece_bytes + 2 + kTailPieces;
      s.parts->reserve(s.parts->context, s.reserved);
      s.piece_start = s.cutter.first_piece_start();
      s.resume = s.piece_start + s.piece_bytes;
      s.mode = Mode::Cutting;
    }
    if (so_far.data() != s.buffer) {
      s.drop_held();
      s.mode = Mode::Off;
      return;
    }
    while (so_far.size() > s.piece_start + s.piece_bytes) {
      const std::size_t from = std::max(s.resume, s.piece_start + s.piece_bytes);
      const std::size_t cut = s.cutter.next_cut(so_far, from, so_far.size(), s.resume);
      if (cut == std::string_view::npos) return;
      std::size_t posted = 0;
      {
        std::lock_guard lock(s.mutex);
        posted = s.posted;
      }
      if (posted + 2 > s.reserved) {
        s.drop_held();
        s.mode = Mode::Off;
        return;
      }
      s.cut_piece(state_, so_far.substr(s.piece_start, cut - s.piece_start));
      s.piece_start = cut + 1;
      s.resume = s.piece_start + s.piece_bytes;
    }
  } catch (...) {
    s.drop_held();
    s.mode = Mode::Off;
  }
}

void PieceStream::abandoned() noexcept {
  state_->drop_held();
  state_->wait_for_posted();
  state_->mode = State::Mode::Off;
}

bool PieceStream::finish(std::optional<std::string_view> text) noexcept {
  State& s = *state_;
  const bool cutting = s.mode == State::Mode::Cutting;
  s.mode = State::Mode::Off;
  bool ok = false;
  try {
    if (cutting && text && text->data() == s.buffer) {
      const std::size_t close = last_byte(*text);
      if (close != std::string_view::npos && (*text)[close] == s.cutter.close() && close > s.piece_start) {
        // Everyone waits for what is read after the last byte: that rest goes out in pieces
        // small enough for every reader thread and this one to share it, with the pieces cut
        // before and still held.
        auto pieces = s.take_held();
        const std::size_t rest = close - s.piece_start;
        const std::size_t tail_bytes = std::min(s.piece_bytes, std::max(kMinTailPieceBytes, rest / kTailPieces + 1));
        std::vector<std::string_view> tail;
        cut_rest(s.cutter, *text, s.piece_start, close, tail_bytes, tail);
        std::size_t first = 0;
        {
          std::lock_guard lock(s.mutex);
          first = s.posted + pieces.size();
        }
        if (first + tail.size() <= s.reserved) {
          for (std::size_t i = 0; i < tail.size(); ++i) pieces.emplace_back(tail[i], first + i);
          ok = read_parts(pieces.size(), [&](std::size_t i) {
            return read_piece(s.cutter.open(), s.cutter.close(), pieces[i].first, *s.parts, pieces[i].second, nullptr);
          });
        }
      }
    }
  } catch (...) {
    ok = false;
  }
  s.drop_held();
  s.wait_for_posted();
  return ok && !s.failed.load();
}

bool PieceStream::cut() const noexcept { return state_->reserved != 0; }

}  // namespace lcu::json::detail
