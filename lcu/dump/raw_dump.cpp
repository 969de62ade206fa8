#include "lcu/dump/raw_dump.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "lcu/dump/anonymizer.hpp"
#include "lcu/dump/dump_folder.hpp"
#include "lcu/dump/endpoints.hpp"
#include "lcu/util/reader_pool.hpp"

namespace lcu::dump {
namespace {

// Suffixes tried after the plain name before the folder counts as impossible to make.
constexpr int kMaxFolderSuffix = 1000;

// The threads that make the requests of every dump, started with the first dump and kept until
// the process ends (the program leaves without running static destructors under running
// threads). However many dumps run at once, they share these: a dump holds no thread while it
// waits for its turn, and each keeps its own bound of DUMP_FETCH_CONCURRENCY requests in flight.
ReaderPool& dump_request_pool() {
  static ReaderPool* const pool = new ReaderPool(kDumpRequestThreads);
  return *pool;
}

// The results of one dump's endpoint tasks, handed over in the order they finish, each with its
// place in the dump's order. Shared with the tasks, so that none refers to a dump that ended
// before it (an exception from the writing may end one early).
class FinishedResults {
 public:
  struct Finished {
    std::size_t rank;
    EndpointResult result;
    bool requested;  // a request was made for it (no-summoner rows make none)
  };

  void finish(std::size_t rank, EndpointResult result, bool requested) {
    {
      std::lock_guard lock(mutex_);
      finished_.push_back(Finished{rank, std::move(result), requested});
    }
    finished_cv_.notify_one();
  }

  // The next result to finish, waiting for it.
  Finished next() {
    std::unique_lock lock(mutex_);
    finished_cv_.wait(lock, [this] { return !finished_.empty(); });
    Finished result = std::move(finished_.front());
    finished_.pop_front();
    return result;
  }

  FetchPermits permits{DUMP_FETCH_CONCURRENCY};

 private:
  std::mutex mutex_;
  std::condition_variable finished_cv_;
  std::deque<Finished> finished_;
};

// What the dumps of the process hold together (see DumpMemoryLimits).
class DumpMemory {
 public:
  static DumpMemory& shared() {
    static DumpMemory* const memory = new DumpMemory();
    return *memory;
  }

  DumpMemoryLimits limits() {
    std::lock_guard lock(mutex_);
    return limits_;
  }
  void set_limits(const DumpMemoryLimits& limits) {
    std::lock_guard lock(mutex_);
    limits_ = limits;
  }

  // A request beyond a dump's head may be asked now; it counts until extra_ended().
  bool try_start_extra() {
    std::lock_guard lock(mutex_);
    if (extras_ >= limits_.extra_requests || held_ >= limits_.held_bytes) return false;
    ++extras_;
    return true;
  }
  void extra_ended(std::size_t count = 1) {
    std::lock_guard lock(mutex_);
    extras_ -= count;
  }
  void hold(std::size_t bytes) {
    std::lock_guard lock(mutex_);
    held_ += bytes;
  }
  void release(std::size_t bytes) {
    std::lock_guard lock(mutex_);
    held_ -= bytes;
  }

  // The turn of a large answer, held while it is read and written; none for a small one.
  std::unique_lock<std::mutex> turn_for(std::size_t bytes) {
    if (bytes <= limits().large_body_bytes) return {};
    return std::unique_lock(large_turn_);
  }

 private:
  std::mutex mutex_;
  DumpMemoryLimits limits_ = kDumpMemoryLimits;
  std::size_t extras_ = 0;  // requests beyond the heads of all dumps, in flight
  std::size_t held_ = 0;    // bytes of the answers of all dumps collected and not yet written
  std::mutex large_turn_;
};

// One dump's part of DumpMemory, given back whatever way the dump ends.
class DumpMemoryShare {
 public:
  explicit DumpMemoryShare(DumpMemory& memory) : memory_(memory) {}
  ~DumpMemoryShare() {
    if (extras_ > 0) memory_.extra_ended(extras_);
    if (held_ > 0) memory_.release(held_);
  }
  DumpMemoryShare(const DumpMemoryShare&) = delete;
  DumpMemoryShare& operator=(const DumpMemoryShare&) = delete;

  bool try_start_extra() {
    if (!memory_.try_start_extra()) return false;
    ++extras_;
    return true;
  }
  void extra_ended() {
    --extras_;
    memory_.extra_ended();
  }
  void hold(std::size_t bytes) {
    held_ += bytes;
    memory_.hold(bytes);
  }
  void release(std::size_t bytes) {
    held_ -= bytes;
    memory_.release(bytes);
  }
  std::unique_lock<std::mutex> turn_for(std::size_t bytes) { return memory_.turn_for(bytes); }

 private:
  DumpMemory& memory_;
  std::size_t extras_ = 0;
  std::size_t held_ = 0;
};

std::size_t body_bytes(const EndpointResult& result) { return result.outcome ? result.outcome->body.size() : 0; }

std::optional<Summoner> read_summoner(const LcuClient& client) {
  auto summoner = client.get_json<Summoner>("/lol-summoner/v1/current-summoner");
  if (!summoner) return std::nullopt;
  return std::move(*summoner);
}

std::optional<nlohmann::json> read_login_session(const LcuClient& client) {
  auto session = client.get_json<nlohmann::json>("/lol-login/v1/session");
  if (!session) return std::nullopt;
  return std::move(*session);
}

}  // namespace

ScopedDumpMemoryLimits::ScopedDumpMemoryLimits(const DumpMemoryLimits& limits)
    : previous_(DumpMemory::shared().limits()) {
  DumpMemory::shared().set_limits(limits);
}

ScopedDumpMemoryLimits::~ScopedDumpMemoryLimits() { DumpMemory::shared().set_limits(previous_); }

Result<std::filesystem::path, LcuError> create_dump_folder(const std::filesystem::path& wanted) {
  std::error_code ec;
  if (wanted.has_parent_path()) std::filesystem::create_directories(wanted.parent_path(), ec);
  if (ec) return fail(LcuError::from_errno(ec.value()));
  for (int suffix = 1; suffix <= kMaxFolderSuffix; ++suffix) {
    std::filesystem::path folder = wanted;
    if (suffix > 1) folder += "-" + std::to_string(suffix);
    if (::mkdir(folder.c_str(), 0777) == 0) return folder;
    if (errno != EEXIST) return fail(LcuError::from_errno(errno));
  }
  return fail(LcuError::from_errno(EEXIST));
}

Result<RawDump, LcuError> raw_dump(const LcuClient& client, const DumpOptions& options,
                                   const DumpProgressFn& progress) {
  auto dir = create_dump_folder(options.dir);
  if (!dir) return fail(std::move(dir.error()));

  const std::optional<Summoner> summoner = read_summoner(client);
  const std::optional<nlohmann::json> session = read_login_session(client);
  Anonymizer anonymizer = make_anonymizer(collect_identifiers(summoner, session), compute_dump_salt());

  // The endpoints in the order their entries are written (ascending id). Requests start in that
  // order too, and a request starts only while fewer than kDumpResultWindow results from the
  // first unwritten one on are held or awaited, so each answer is written soon after it comes
  // and the dump holds a few bodies at a time, however many endpoints and however large their
  // answers. A request other than the head (the first unwritten one) starts only while all dumps
  // of the process together stay within DumpMemoryLimits, so that they hold a few bodies
  // together, however many dumps run.
  std::vector<DumpEndpoint> endpoints = build_dump_endpoints(options.quick);
  std::stable_sort(endpoints.begin(), endpoints.end(),
                   [](const DumpEndpoint& a, const DumpEndpoint& b) { return a.id < b.id; });
  const std::size_t count = endpoints.size();
  const auto total = static_cast<std::uint32_t>(count);
  const auto finished = std::make_shared<FinishedResults>();
  ReaderPool& requests = dump_request_pool();

  std::size_t next_start = 0;  // rank of the next endpoint to start
  std::size_t next_write = 0;  // rank of the next result to write
  std::size_t in_flight = 0;   // requests started and not yet collected
  DumpMemoryShare memory(DumpMemory::shared());
  std::vector<bool> extra(count, false);  // started beyond the head, counted in `memory`
  const auto start_more = [&] {
    while (next_start < count && next_start < next_write + kDumpResultWindow) {
      DumpEndpoint& endpoint = endpoints[next_start];
      if (auto path = resolve_endpoint_path(endpoint.path, summoner)) {
        if (in_flight == static_cast<std::size_t>(DUMP_FETCH_CONCURRENCY)) return;
        if (next_start != next_write) {
          if (!memory.try_start_extra()) return;
          extra[next_start] = true;
        }
        ++in_flight;
        // Each task has its own copy of the client; the copies share its connections.
        requests.post(Job(
            [finished, client, rank = next_start, endpoint = std::move(endpoint), path = std::move(*path)]() mutable {
              finished->finish(
                  rank, fetch_dump_endpoint(client, finished->permits, std::move(endpoint), std::move(path)), true);
            }));
      } else {
        finished->finish(next_start, fail_without_summoner(std::move(endpoint)), false);
      }
      ++next_start;
    }
  };

  DumpFolderWriter writer(*dir, options.anonymize, anonymizer, client.password());
  std::map<std::size_t, EndpointResult> held;  // collected, waiting for the results before them
  std::optional<LcuError> failure;
  for (std::size_t collected = 0; collected < count;) {
    start_more();
    auto [rank, result, requested] = finished->next();
    if (requested) --in_flight;
    // Held before the request stops counting, so that no other dump finds room in between.
    memory.hold(body_bytes(result));
    if (extra[rank]) memory.extra_ended();
    ++collected;
    if (progress) progress(static_cast<std::uint32_t>(collected), total);
    held.emplace(rank, std::move(result));
    for (auto next = held.find(next_write); next != held.end(); next = held.find(next_write)) {
      const std::size_t bytes = body_bytes(next->second);
      // After a failed write the rest is still collected (the progress runs to its end), but
      // nothing more is written.
      if (!failure) {
        const auto turn = memory.turn_for(bytes);
        if (auto added = writer.add(std::move(next->second)); !added) failure = std::move(added.error());
      }
      held.erase(next);
      memory.release(bytes);
      ++next_write;
      start_more();  // the window moved on: the request threads need not wait for the next result
    }
  }
  if (failure) return fail(std::move(*failure));
  auto manifest = writer.finish(client, options.tool_version);
  if (!manifest) return fail(std::move(manifest.error()));
  return RawDump{std::move(*dir), std::move(*manifest)};
}

}  // namespace lcu::dump
