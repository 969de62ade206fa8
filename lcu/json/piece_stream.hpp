#pragma once
// Reading a large answer in pieces while it is still arriving (see run_fast_pieces). Callers use
// the entry points of parallel_reader.hpp that take it (ListReadWhileArriving and the like).
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "lcu/json/parallel.hpp"
#include "lcu/util/body_watcher.hpp"

namespace lcu::json::detail {

// run_fast_pieces for a text that is still arriving: each piece goes to the reader threads as
// soon as its bytes are in, the rest when finish() is given the whole text.
class PieceStream final : public BodyWatcher {
 public:
  // Cut pieces go to the reader threads `pieces_per_job` at a time (the rest with the last
  // byte).
  explicit PieceStream(const ParallelParts& parts, std::size_t piece_bytes = kPieceBytes,
                       std::size_t pieces_per_job = pieces_per_job_here());
  ~PieceStream() override;  // waits for the pieces being read
  PieceStream(const PieceStream&) = delete;
  PieceStream& operator=(const PieceStream&) = delete;

  void received(std::string_view so_far, std::size_t total) noexcept override;
  void abandoned() noexcept override;
  // The whole text, in the buffer told of (nothing when it did not come): true when it read in
  // pieces; false when it did not (the parts then hold nothing to keep) or was not told of.
  bool finish(std::optional<std::string_view> text) noexcept;
  // Whether the text told of was found to cut into pieces: a reading after a failed finish()
  // need not cut it the same way again.
  bool cut() const noexcept;

  // How many pieces go to the reader threads at a time on this machine.
  static std::size_t pieces_per_job_here();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace lcu::json::detail
