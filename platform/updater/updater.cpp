/*
 * Looks for a newer program version at the configured endpoints and installs it. check fills each
 * endpoint template, fetches it through http_get and hands the first 200 answer to parse_manifest,
 * which accepts only a strictly newer semantic version with an https address. download_and_install
 * parses the configured key and the update's signature, downloads the file while reporting events,
 * verifies it with the minisign functions, and only then replaces the executable through
 * replace_file_atomically. Updater holds only its configuration and changes it only in the
 * constructor. Failures come back as texts in the page's language.
 */
#include "platform/updater/updater.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>

#include "lcu/json/reader.hpp"
#include "lcu/util/file_write.hpp"
#include "lcu/util/ui_language.hpp"
#include "platform/https/outbound_request.hpp"
#include "platform/updater/minisign.hpp"

namespace lt::webview {

namespace fs = std::filesystem;

namespace {
// The page shows a failure after its own "update failed": in the page's language. Texts of
// others (the system's, libcurl's) stay as they come.
std::string updater_text(std::string_view german, std::string_view english) {
  return std::string(lcu::pick_text(german, english));
}
std::string not_https_text() {
  return updater_text("die Adresse des Updates ist nicht https", "the update's address is not https");
}
}  // namespace

// Chosen at compile time from the compiler's predefined macros. The name fills {{arch}} when the
// configuration leaves arch empty.
std::string_view build_arch() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "aarch64";
#elif defined(__i386__)
  return "i686";
#elif defined(__arm__)
  return "armv7";
#else
  return "unknown";
#endif
}

std::string fill_endpoint(std::string_view endpoint, std::string_view target, std::string_view arch,
                          std::string_view version) {
  std::string out(endpoint);
  auto replace_all = [&](std::string_view from, std::string_view to) {
    // The search resumes after the inserted text, so a replacement is never scanned again for the
    // same placeholder. Example: "a{{arch}}b" with "x86_64" becomes "ax86_64b".
    for (size_t pos = out.find(from); pos != std::string::npos; pos = out.find(from, pos + to.size()))
      out.replace(pos, from.size(), to);
  };
  replace_all("{{target}}", target);
  replace_all("{{arch}}", arch);
  replace_all("{{current_version}}", version);
  return out;
}

namespace {

// pre holds the prerelease identifiers split on dots. An empty pre is a release, which orders
// above any prerelease with the same numbers.
struct SemVer {
  uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre;
};

bool parse_number(std::string_view s, uint64_t& out) {
  // Empty text, a leading zero (other than "0" itself) and more than 18 digits are rejected. 18
  // nines stay below 2^64, so the loop cannot overflow. compare_ids relies on this, so "007"
  // counts as alphanumeric.
  if (s.empty() || s.size() > 18 || (s.size() > 1 && s[0] == '0')) return false;
  out = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    out = out * 10 + static_cast<uint64_t>(c - '0');
  }
  return true;
}

std::optional<SemVer> parse_semver(std::string_view s) {
  // Example: "v1.2.3-beta.1+build" drops "v" and "+build", takes "beta.1" as the prerelease and
  // leaves "1.2.3".
  if (!s.empty() && s.front() == 'v') s.remove_prefix(1);
  s = s.substr(0, s.find('+'));  // build metadata does not order
  std::string_view pre;
  if (auto dash = s.find('-'); dash != std::string_view::npos) {
    pre = s.substr(dash + 1);
    s = s.substr(0, dash);
    if (pre.empty()) return std::nullopt;
  }
  SemVer v;
  uint64_t* parts[] = {&v.major, &v.minor, &v.patch};
  for (int i = 0; i < 3; ++i) {
    size_t dot = s.find('.');
    if ((i < 2) != (dot != std::string_view::npos)) return std::nullopt;
    if (!parse_number(s.substr(0, dot), *parts[i])) return std::nullopt;
    s = dot == std::string_view::npos ? std::string_view{} : s.substr(dot + 1);
  }
  while (!pre.empty()) {
    size_t dot = pre.find('.');
    std::string_view id = pre.substr(0, dot);
    // Empty identifiers fail, as in "1.0.0-a..b"; the check below also rejects a trailing dot as
    // in "1.0.0-a.".
    if (id.empty()) return std::nullopt;
    v.pre.emplace_back(id);
    pre = dot == std::string_view::npos ? std::string_view{} : pre.substr(dot + 1);
    if (dot != std::string_view::npos && pre.empty()) return std::nullopt;
  }
  return v;
}

int compare_ids(const std::string& a, const std::string& b) {
  uint64_t na, nb;
  bool da = parse_number(a, na), db = parse_number(b, nb);
  // Identifiers that parse_number accepts compare as numbers, so "10" is above "9"; all others
  // compare byte by byte.
  if (da && db) return na < nb ? -1 : na > nb ? 1 : 0;
  if (da != db) return da ? -1 : 1;  // numeric identifiers order before alphanumeric ones
  return a < b ? -1 : a > b ? 1 : 0;
}

}  // namespace

std::optional<int> compare_versions(std::string_view a, std::string_view b) {
  auto x = parse_semver(a), y = parse_semver(b);
  if (!x || !y) return std::nullopt;
  // Major, minor and patch decide first, in that order.
  for (auto [p, q] : {std::pair{x->major, y->major}, {x->minor, y->minor}, {x->patch, y->patch}})
    if (p != q) return p < q ? -1 : 1;
  // If either side has no prerelease, two releases are equal and otherwise the release is newer.
  // Example: 0.5.2 against 0.5.2-rc.1 gives 1.
  if (x->pre.empty() || y->pre.empty()) return x->pre.empty() == y->pre.empty() ? 0 : (x->pre.empty() ? 1 : -1);
  for (size_t i = 0; i < std::min(x->pre.size(), y->pre.size()); ++i)
    if (int c = compare_ids(x->pre[i], y->pre[i])) return c;
  // When the shorter list matches the start of the longer one, the longer list is newer:
  // 1.0.0-alpha.1 is above 1.0.0-alpha.
  return x->pre.size() == y->pre.size() ? 0 : (x->pre.size() < y->pre.size() ? -1 : 1);
}

lcu::Result<std::optional<UpdateInfo>, std::string> parse_manifest(std::string_view body,
                                                                   std::string_view current_version) {
  // Depth-limited: the manifest comes from the network.
  auto parsed = lcu::json::parse_value(body);
  if (!parsed || !parsed->is_object())
    return lcu::fail(
        updater_text("die Update-Beschreibung ist kein JSON-Objekt", "the update manifest is not a JSON object"));
  const nlohmann::json& json = *parsed;
  // A missing key and a null value both count as absent. A required key then fails, while an
  // optional one yields an empty string. Any value that is present but not a string fails, whether
  // or not it is required.
  auto text = [&](const char* key, bool required) -> lcu::Result<std::string, std::string> {
    auto it = json.find(key);
    if (it == json.end() || it->is_null()) {
      if (required)
        return lcu::fail(updater_text("der Update-Beschreibung fehlt \"", "the update manifest has no \"") + key +
                         "\"");
      return std::string();
    }
    if (!it->is_string())
      return lcu::fail(updater_text("\"", "the update manifest's \"") + key +
                       updater_text("\" der Update-Beschreibung ist kein Text", "\" is not a text"));
    return it->get<std::string>();
  };
  UpdateInfo info;
  info.current_version = std::string(current_version);
  info.raw_json = std::string(body);
  // Keys are read in this order, so the first missing or mistyped key in this list is the one
  // reported.
  for (auto [key, out, required] : {std::tuple{"version", &info.version, true},
                                    {"url", &info.url, true},
                                    {"signature", &info.signature, true},
                                    {"notes", &info.notes, false},
                                    {"pub_date", &info.date, false}}) {
    auto v = text(key, required);
    if (!v) return lcu::fail(v.error());
    *out = std::move(*v);
  }
  // An unparsable version in the manifest, or a current version that does not parse, fails here.
  auto order = compare_versions(info.version, current_version);
  if (!order)
    return lcu::fail(updater_text("die Version der Update-Beschreibung ist keine Versionsnummer: ",
                                  "the update manifest's version is not a version: ") +
                     info.version);
  // Only a strictly newer version counts. Because this is decided before the address check, an
  // equal or older offer with an http address is no error.
  if (*order <= 0) return std::optional<UpdateInfo>{};
  if (info.url.rfind("https://", 0) != 0) return lcu::fail(not_https_text());
  return std::optional<UpdateInfo>(std::move(info));
}

lcu::Result<void, std::string> replace_file_atomically(const fs::path& target, std::string_view bytes) {
  // Appends the system's text and the number, e.g. for EACCES on Linux ": Permission denied (os
  // error 13)".
  auto os_error = [](const std::string& what, int e) {
    return what + ": " + std::strerror(e) + " (os error " + std::to_string(e) + ")";
  };
  struct stat st {};
  // The target must exist because its mode bits are copied to the new file; a missing program
  // fails here before anything is written.
  if (::stat(target.c_str(), &st) != 0) {
    const int e = errno;
    return lcu::fail(os_error(
        updater_text("das installierte Programm kann nicht gelesen werden: ", "cannot read the installed program ") +
            target.string(),
        e));
  }
  // The new program keeps the installed one's permissions, and its name must survive a crash.
  auto written = lcu::write_file_in_steps(
      target, bytes, lcu::WriteFileOptions{lcu::Durability::OnDisk, static_cast<unsigned>(st.st_mode & 07777), true});
  if (written) return {};
  std::string what;
  // Maps the step of lcu::write_file_in_steps that failed to a reason; Write, Flush and Close
  // share one text. The errno of that step is appended in either case.
  switch (written.error().step) {
    case lcu::WriteStep::Create:
      what = updater_text("neben das installierte Programm kann nicht geschrieben werden",
                          "cannot write next to the installed program");
      break;
    case lcu::WriteStep::Permissions:
      what = updater_text("die Rechte des neuen Programms können nicht gesetzt werden",
                          "cannot set the new program's permissions");
      break;
    case lcu::WriteStep::Rename:
      what =
          updater_text("das installierte Programm kann nicht ersetzt werden", "cannot replace the installed program");
      break;
    case lcu::WriteStep::Write:
    case lcu::WriteStep::Flush:
    case lcu::WriteStep::Close:
      what = updater_text("das neue Programm kann nicht geschrieben werden", "cannot write the new program");
      break;
  }
  return lcu::fail(os_error(what, written.error().error));
}

namespace {

struct HttpAnswer {
  long status = 0;
  std::string body;
};

// The manifest and the download share one way out; they differ in how long they may take and
// how large they may be, and only the download reports its progress.
lcu::Result<HttpAnswer, std::string> http_get(const UpdaterConfig& config, const std::string& url, bool download,
                                              const std::function<void(const DownloadEvent&)>* on_event) {
  // Both kinds of request follow at most 5 redirects and share the user agent, connect timeout and
  // extra trust root.
  platform::OutboundSettings settings;
  settings.user_agent = config.user_agent;
  settings.max_redirects = 5;
  settings.connect_timeout = std::chrono::seconds(config.connect_timeout_seconds);
  if (download) {
    // A large file may take long; a stalled one may not.
    settings.stall_timeout = std::chrono::seconds(60);
  } else {
    // The manifest gets a limit on its whole duration, while the download gets only the stall
    // limit set above.
    settings.total_timeout = std::chrono::seconds(config.manifest_timeout_seconds);
  }
  // The manifest is capped at 1 << 20 bytes (1 MiB); the download is capped at the configured
  // maximum.
  settings.max_body_bytes = download ? static_cast<size_t>(config.max_download_bytes) : 1 << 20;
  settings.roots_file = config.ca_file;

  bool started = false;
  // Started is sent at most once, either on the first body piece or after a 200 answer without
  // pieces. announced_length is empty when the server gave no length.
  auto start = [&](std::optional<uint64_t> announced_length) {
    if (started || !on_event) return;
    started = true;
    DownloadEvent e;
    e.kind = DownloadEvent::Kind::Started;
    e.content_length = announced_length;
    (*on_event)(e);
  };
  platform::OutboundRequest request;
  request.url = url;
  if (on_event) {
    // Each received piece becomes one Progress event, so the chunk lengths add up to the body's
    // size.
    request.on_body = [&](std::string_view piece, std::optional<uint64_t> announced_length) {
      start(announced_length);
      DownloadEvent e;
      e.kind = DownloadEvent::Kind::Progress;
      e.chunk_length = piece.size();
      (*on_event)(e);
    };
  }
  platform::OutboundOutcome outcome = platform::send_outbound(settings, request);
  // Each failure kind has its own text; only a transfer failure appends the transport's own
  // reason.
  switch (outcome.failure) {
    case platform::OutboundFailure::None:
      break;
    case platform::OutboundFailure::Setup:
      return lcu::fail(
          updater_text("eine HTTP-Übertragung konnte nicht gestartet werden", "could not start an HTTP transfer"));
    case platform::OutboundFailure::TooLarge:
      // The same TooLarge outcome names a different limit depending on which kind of request hit
      // it.
      return lcu::fail(download
                           ? updater_text("das Update ist größer als erlaubt", "the update is larger than allowed")
                           : updater_text("die Update-Beschreibung ist zu groß", "the update manifest is too large"));
    case platform::OutboundFailure::Transfer:
      return lcu::fail(updater_text("der Update-Server ist nicht erreichbar: ", "could not reach the update server: ") +
                       outcome.error);
  }
  HttpAnswer answer;
  answer.status = outcome.answer.status;
  if (download && answer.status == 200) start(outcome.answer.announced_length);  // an empty body still starts
  answer.body = std::move(outcome.answer.body);
  return answer;
}

}  // namespace

Updater::Updater(UpdaterConfig config) : config_(std::move(config)) {
  // Filled once here, so every request of this Updater uses the same arch.
  if (config_.arch.empty()) config_.arch = std::string(build_arch());
}

lcu::Result<std::optional<UpdateInfo>, std::string> Updater::check() const {
  if (config_.endpoints.empty())
    return lcu::fail(updater_text("es ist keine Update-Adresse eingestellt", "no update endpoint is configured"));
  std::string last_error;
  // Endpoints are tried in order. A transport failure or a status other than 200 or 204 moves on
  // to the next one, and when all fail only the last reason is returned.
  for (const auto& endpoint : config_.endpoints) {
    std::string url = fill_endpoint(endpoint, config_.target, config_.arch, config_.current_version);
    auto answer = http_get(config_, url, false, nullptr);
    if (!answer) {
      last_error = answer.error();
      continue;
    }
    // 204 means no update and ends the search without trying later endpoints.
    if (answer->status == 204) return std::optional<UpdateInfo>{};
    if (answer->status != 200) {
      last_error = updater_text("der Update-Server antwortete mit HTTP ", "the update server answered HTTP ") +
                   std::to_string(answer->status);
      continue;
    }
    // The first 200 answer decides; a malformed manifest there fails without trying later
    // endpoints.
    return parse_manifest(answer->body, config_.current_version);
  }
  return lcu::fail(last_error);
}

lcu::Result<void, std::string> Updater::download_and_install(
    const UpdateInfo& update, const std::function<void(const DownloadEvent&)>& on_event) const {
  // Key and signature are checked for form before a byte is downloaded.
  auto key = minisign::parse_public_key(config_.pubkey);
  if (!key) return lcu::fail(key.error());
  auto signature = minisign::parse_signature(update.signature);
  if (!signature) return lcu::fail(signature.error());
  // The https rule is checked again here because the UpdateInfo passed in need not have come
  // through parse_manifest.
  if (update.url.rfind("https://", 0) != 0) return lcu::fail(not_https_text());

  auto answer = http_get(config_, update.url, true, &on_event);
  if (!answer) return lcu::fail(answer.error());
  if (answer->status != 200)
    return lcu::fail(updater_text("der Download des Updates ist fehlgeschlagen: der Server antwortete mit HTTP ",
                                  "the update download failed: the server answered HTTP ") +
                     std::to_string(answer->status));
  // Finished follows a complete 200 download and comes before verification, so a download that
  // then fails verification has still sent Finished.
  DownloadEvent finished;
  finished.kind = DownloadEvent::Kind::Finished;
  on_event(finished);

  // The program file is untouched until verify succeeds; only the verified bytes are written.
  if (auto ok = minisign::verify(*key, *signature, answer->body); !ok) return lcu::fail(ok.error());
  return replace_file_atomically(config_.executable, answer->body);
}

}  // namespace lt::webview
