#include "lcu/dump/raw_dump.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "lcu/dump/anonymizer.hpp"
#include "lcu/dump/dump_folder.hpp"
#include "lcu/dump/endpoints.hpp"

namespace lcu::dump {
namespace {

// Suffixes tried after the plain name before the folder counts as impossible to make.
constexpr int kMaxFolderSuffix = 1000;

// The endpoint tasks of one dump, each on a thread of its own, their results handed over in the
// order they finish. Every thread is joined before the set goes away.
class EndpointTaskSet {
 public:
  EndpointTaskSet() = default;
  EndpointTaskSet(const EndpointTaskSet&) = delete;
  EndpointTaskSet& operator=(const EndpointTaskSet&) = delete;
  ~EndpointTaskSet() {
    for (auto& thread : threads_) thread.join();
  }

  void start(std::function<EndpointResult()> task) {
    ++started_;
    auto shared = std::make_shared<std::function<EndpointResult()>>(std::move(task));
    try {
      threads_.emplace_back([this, shared] { finish((*shared)()); });
    } catch (const std::system_error&) {
      // No thread to be had: the task runs here, which only costs this dump its overlap.
      finish((*shared)());
    }
  }

  std::size_t started() const { return started_; }

  // The next result to finish; call it once per started task.
  EndpointResult next() {
    std::unique_lock lock(mutex_);
    finished_cv_.wait(lock, [this] { return !finished_.empty(); });
    EndpointResult result = std::move(finished_.front());
    finished_.pop_front();
    return result;
  }

 private:
  void finish(EndpointResult result) {
    {
      std::lock_guard lock(mutex_);
      finished_.push_back(std::move(result));
    }
    finished_cv_.notify_one();
  }

  std::size_t started_ = 0;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable finished_cv_;
  std::deque<EndpointResult> finished_;
};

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

  std::vector<EndpointResult> results;
  {
    const std::vector<DumpEndpoint> endpoints = build_dump_endpoints(options.quick);
    const auto total = static_cast<std::uint32_t>(endpoints.size());
    FetchPermits permits(DUMP_FETCH_CONCURRENCY);
    EndpointTaskSet tasks;
    for (const DumpEndpoint& endpoint : endpoints) {
      if (auto path = resolve_endpoint_path(endpoint.path, summoner)) {
        // Each task has its own copy of the client; the copies share its connections.
        tasks.start([client, &permits, endpoint, path = std::move(*path)]() mutable {
          return fetch_dump_endpoint(client, permits, std::move(endpoint), std::move(path));
        });
      } else {
        tasks.start([endpoint]() mutable { return fail_without_summoner(std::move(endpoint)); });
      }
    }
    results.reserve(tasks.started());
    while (results.size() < tasks.started()) {
      results.push_back(tasks.next());
      if (progress) progress(static_cast<std::uint32_t>(results.size()), total);
    }
  }

  std::stable_sort(results.begin(), results.end(), [](const EndpointResult& a, const EndpointResult& b) {
    return a.endpoint.id < b.endpoint.id;
  });
  DumpFolderWriter writer(*dir, options.anonymize, anonymizer);
  for (EndpointResult& result : results) {
    if (auto added = writer.add(result); !added) return fail(std::move(added.error()));
    // Every body is held only until its own file is written.
    if (result.outcome) result.outcome->body = std::string();
  }
  auto manifest = writer.finish(client, options.tool_version);
  if (!manifest) return fail(std::move(manifest.error()));
  return RawDump{std::move(*dir), std::move(*manifest)};
}

}  // namespace lcu::dump
