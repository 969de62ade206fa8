#pragma once
// What the framework needs before it opens anything: the configuration, the page's files, the
// window icon, the package information and what the page may call of the platform commands.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/webview/assets.hpp"

namespace lt::webview {

// A colour, eight bits a channel.
struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// The colours of a list that the toolkit draws over the page: its rows and the highlighted one.
struct ListColors {
  Rgba text;
  Rgba background;
  Rgba highlight_text;
  Rgba highlight_background;
};

struct WindowConfig {
  std::string label = "main";
  std::string title;
  std::string url = "index.html";  // path of the page in the asset table
  double width = 800;
  double height = 600;
  std::optional<double> min_width;
  std::optional<double> min_height;
  bool resizable = true;
  // What the window and the web view show before the page has painted (and wherever the page
  // leaves its background transparent). Unset: the toolkit's own, which is white.
  std::optional<Rgba> background_color;
  // The parts of the window that the toolkit draws itself (the open list of a select, tooltips,
  // menus) in the toolkit's dark variant, for a dark page. Off: its default, which is light.
  bool dark = false;
  // The open list of a select: the page's own colours for its options do not reach it. Unset:
  // the toolkit's.
  std::optional<ListColors> option_list;
};

// RGBA, rows from the top, four bytes a pixel.
struct Icon {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;
};

struct PackageInfo {
  std::string name;
  unsigned major = 0, minor = 0, patch = 0;
  std::string authors;
  std::string description;
  std::string package_name;
};

struct UpdaterSettings {
  std::vector<std::string> endpoints;  // with {{target}}, {{arch}}, {{current_version}}
  std::string pubkey;                  // base64 of a minisign public-key file
  std::string windows_install_mode = "passive";
};

// Platform commands ("plugin:NAME|COMMAND") granted to windows, callable from the page's own
// origin only. The application's own commands need no grant.
struct Capability {
  std::string identifier;
  std::vector<std::string> windows;  // window labels the grant applies to
  bool local_only = true;
  std::set<std::string, std::less<>> commands;

  bool allows(std::string_view command, std::string_view window) const;
};

struct Config {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowConfig> windows;
  std::string csp;  // without the script hashes; the framework adds them
  UpdaterSettings updater;
};

struct Context {
  Config config;
  AssetTable assets;
  std::optional<Icon> default_window_icon;
  PackageInfo package;
  std::vector<Capability> capabilities;
};

// The policy sent with every file: the configured policy plus a script-src of the origin
// itself and the scripts' hashes.
std::string effective_csp(const Context& context);

}  // namespace lt::webview
