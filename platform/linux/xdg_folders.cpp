/*
 * Works out the user's home, the XDG base folders and the download folder. Every lookup goes
 * through an Environment holding three functions: one reads a variable, one returns the passwd
 * home and one reads a file. The rules can therefore be run against made-up inputs, and
 * process_environment fills the functions with the real ones. The home comes from HOME or the
 * passwd entry, a base folder from its XDG variable or a default under the home, and the download
 * folder from XDG_DOWNLOAD_DIR or the user-dirs.dirs file in the config folder. app_data_dir and
 * downloads_dir apply these rules to the running process.
 */
#include "platform/linux/xdg_folders.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/folders.hpp"

namespace lt::platform::xdg {

namespace fs = std::filesystem;

namespace {

// A variable set to the empty string counts as unset.
std::optional<std::string> nonempty(std::optional<std::string> value) {
  if (value && value->empty()) return std::nullopt;
  return value;
}

// XDG base-directory variables count only when they hold an absolute path.
std::optional<fs::path> absolute_var(const Environment& env, std::string_view name) {
  auto value = nonempty(env.getenv(name));
  // For example, XDG_DATA_HOME="data" is relative, so the default under the home is used instead.
  if (!value || value->front() != '/') return std::nullopt;
  return fs::path(*value);
}

// Strips blanks at both ends and a carriage return at the end, so files with CRLF line ends parse
// too.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// "$HOME/x" or "/x" -> path; anything else (relative, other variables) is not a usable folder.
std::optional<fs::path> expand_dir_value(const std::string& value, const fs::path& home) {
  std::optional<fs::path> dir;
  if (value == "$HOME") {
    dir = home;
  } else if (value.rfind("$HOME/", 0) == 0) {
    // substr(6) drops "$HOME/": with home /home/u, "$HOME/Downloads" gives /home/u/Downloads.
    dir = home / value.substr(6);
  } else if (!value.empty() && value.front() == '/') {
    dir = fs::path(value);
  } else {
    return std::nullopt;
  }
  fs::path normal = dir->lexically_normal();
  fs::path home_normal = home.lexically_normal();
  // Trailing separators must not hide that the entry names the home folder itself.
  if (normal.has_filename() == false) normal = normal.parent_path();
  if (home_normal.has_filename() == false) home_normal = home_normal.parent_path();
  // The home folder itself is never accepted. This also holds for "$HOME/x/..", because lexical
  // normalization folds it back to the home.
  if (normal == home_normal) return std::nullopt;
  return normal;
}

}  // namespace

Environment process_environment() {
  Environment env;
  env.getenv = [](std::string_view name) -> std::optional<std::string> {
    const char* v = std::getenv(std::string(name).c_str());
    if (!v) return std::nullopt;
    return std::string(v);
  };
  env.passwd_home = []() -> std::optional<std::string> {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when it reports no limit, and 16384 bytes are used then.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd pw{};
    passwd* result = nullptr;
    // A missing user gives success with a null result, which is handled like an error.
    if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &result) != 0 || !result || !pw.pw_dir)
      return std::nullopt;
    return std::string(pw.pw_dir);
  };
  env.read_file = [](const fs::path& path) -> std::optional<std::string> {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    // A read failure after opening discards whatever was read.
    if (in.bad()) return std::nullopt;
    return out.str();
  };
  return env;
}

lcu::Result<fs::path, std::string> home_dir(const Environment& env) {
  // A relative or empty HOME is skipped in favour of the passwd entry.
  if (auto home = nonempty(env.getenv("HOME")); home && home->front() == '/') return fs::path(*home);
  if (auto home = nonempty(env.passwd_home()); home && home->front() == '/') return fs::path(*home);
  return lcu::fail(std::string("unknown home folder: HOME is not set and the user has no home entry"));
}

lcu::Result<fs::path, std::string> data_home(const Environment& env) {
  if (auto dir = absolute_var(env, "XDG_DATA_HOME")) return *dir;
  // The default is the home followed by .local/share; a missing home passes its error through.
  return home_dir(env).map([](const fs::path& home) { return home / ".local" / "share"; });
}

lcu::Result<fs::path, std::string> cache_home(const Environment& env) {
  if (auto dir = absolute_var(env, "XDG_CACHE_HOME")) return *dir;
  return home_dir(env).map([](const fs::path& home) { return home / ".cache"; });
}

lcu::Result<fs::path, std::string> config_home(const Environment& env) {
  if (auto dir = absolute_var(env, "XDG_CONFIG_HOME")) return *dir;
  return home_dir(env).map([](const fs::path& home) { return home / ".config"; });
}

// Scans every line, so when several valid NAME="value" lines exist, the last one wins. Lines with
// another name, no '=', no opening quote or no closing quote are skipped.
std::optional<std::string> user_dirs_entry(std::string_view text, std::string_view name) {
  std::optional<std::string> found;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    // This is only a prefix test; a longer name such as XDG_DOWNLOAD_DIRX is dropped below because
    // '=' must follow.
    if (line.substr(0, name.size()) != name) continue;
    std::string_view rest = trim(line.substr(name.size()));
    if (rest.empty() || rest.front() != '=') continue;
    rest = trim(rest.substr(1));
    if (rest.size() < 2 || rest.front() != '"') continue;
    std::string value;
    bool closed = false;
    for (size_t i = 1; i < rest.size(); ++i) {
      char c = rest[i];
      // A backslash takes the next character literally, so "a\"b" yields a"b.
      if (c == '\\' && i + 1 < rest.size()) {
        value.push_back(rest[++i]);
      } else if (c == '"') {
        closed = true;
        break;
      } else {
        value.push_back(c);
      }
    }
    if (closed) found = std::move(value);
  }
  return found;
}

std::optional<fs::path> download_dir(const Environment& env) {
  // The home is needed even when the entry is absolute, in order to reject entries that name the
  // home itself.
  auto home = home_dir(env);
  if (!home) return std::nullopt;
  // The variable overrides the file and still goes through the same expansion and home check.
  if (auto value = nonempty(env.getenv("XDG_DOWNLOAD_DIR"))) return expand_dir_value(*value, *home);
  auto config = config_home(env);
  if (!config) return std::nullopt;
  auto text = env.read_file(*config / "user-dirs.dirs");
  if (!text) return std::nullopt;
  auto value = user_dirs_entry(*text, "XDG_DOWNLOAD_DIR");
  if (!value) return std::nullopt;
  return expand_dir_value(*value, *home);
}

}  // namespace lt::platform::xdg

namespace lt::platform {

lcu::Result<std::filesystem::path, std::string> app_data_dir(std::string_view identifier) {
  return xdg::data_home(xdg::process_environment()).map([&](const std::filesystem::path& base) {
    // For example, identifier "x" with XDG_DATA_HOME unset and HOME=/home/u gives
    // /home/u/.local/share/x.
    return base / std::string(identifier);
  });
}

std::optional<std::filesystem::path> downloads_dir() { return xdg::download_dir(xdg::process_environment()); }

}  // namespace lt::platform
