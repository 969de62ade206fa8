#include "backend/app_context.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include "backend/app_types.hpp"
#include "lcu/collection/cosmetics.hpp"
#include "lcu/connection/client.hpp"
#include "lt_settings.hpp"
#include "platform/updater/minisign.hpp"
#include "platform/updater/updater.hpp"

namespace lt::backend {
namespace {

std::string header(const lt::webview::AssetResponse& r, std::string_view name) {
  for (const auto& [n, v] : r.headers)
    if (n == name) return v;
  return {};
}

TEST(AppContext, ConfigurationAndWindow) {
  AppContext ctx = build_app_context();
  EXPECT_EQ(ctx.config.product_name, "LoL Trovanta");
  // The one test that names the version; every other compares with the build's own
  // (lt_settings.hpp), so that a new version in CMakeLists.txt changes no other test.
  EXPECT_EQ(ctx.config.version, "0.5.2");
  // One version everywhere: the configuration, the package and what app_info tells the page.
  EXPECT_EQ(ctx.config.version, current_app_info().version);
  EXPECT_EQ(std::to_string(ctx.package.major) + "." + std::to_string(ctx.package.minor) + "." +
                std::to_string(ctx.package.patch),
            ctx.config.version);
  EXPECT_EQ(ctx.config.identifier, "dev.corvelle.loltrovanta");
  // The one window: the window the grants name, titled with the product, showing the page, and
  // never made smaller than its minimum.
  ASSERT_EQ(ctx.config.windows.size(), 1u);
  const auto& w = ctx.config.windows.front();
  EXPECT_TRUE(main_window_capability().allows("plugin:event|listen", w.label)) << w.label;
  EXPECT_EQ(w.title, ctx.config.product_name);
  EXPECT_EQ(lt::webview::serve_asset(ctx.assets, "/" + w.url, lt::webview::effective_csp(ctx)).status, 200) << w.url;
  ASSERT_TRUE(w.min_width && w.min_height);
  EXPECT_GT(*w.min_width, 0);
  EXPECT_GT(*w.min_height, 0);
  EXPECT_LE(*w.min_width, w.width);
  EXPECT_LE(*w.min_height, w.height);
  EXPECT_TRUE(w.resizable);
  EXPECT_EQ(w.background_color, (lt::webview::Rgba{0x03, 0x0e, 0x15, 0xff}));
  ASSERT_TRUE(ctx.default_window_icon.has_value());
  EXPECT_EQ(ctx.default_window_icon->rgba.size(),
            size_t{ctx.default_window_icon->width} * ctx.default_window_icon->height * 4);
  EXPECT_EQ(ctx.package.package_name, "lol-trovanta");
  EXPECT_EQ(ctx.package.description, "Skin-Trovanta-Tracker für League of Legends (Fan-Projekt)");
}

TEST(AppContext, PolicyFromTheSettings) {
  ContextSettings s{"https://web.example", "https://mirror.example", "https://cdn.example",
                    "https://web.example/api/v1/updates/{{target}}/{{arch}}/{{current_version}}", "key"};
  EXPECT_EQ(content_security_policy(s),
            "default-src 'self'; img-src 'self' data: https://mirror.example https://cdn.example; "
            "style-src 'self' 'unsafe-inline'; connect-src ipc: http://ipc.localhost");
  AppContext ctx = build_app_context(embedded_assets(), s);
  EXPECT_EQ(ctx.config.updater.endpoints, std::vector<std::string>{s.update_endpoint});
  EXPECT_EQ(ctx.config.updater.pubkey, "key");
}

TEST(AppContext, CompiledSettingsAreUsable) {
  ContextSettings s = compiled_settings();
  EXPECT_EQ(s.update_pubkey.size(), 152u);
  EXPECT_TRUE(lt::webview::minisign::parse_public_key(s.update_pubkey).has_value());
  EXPECT_EQ(s.website_base_url.back() == '/', false);
  EXPECT_NE(lt::webview::fill_endpoint(s.update_endpoint, "linux", "x86_64", lt::settings::kAppVersion)
                .find("/api/v1/updates/linux/x86_64/" LT_APP_VERSION),
            std::string::npos);
}

// lcu takes the version and the mirror's origin from the build on its own; the page may load
// only what the policy allows, so the assets' addresses must lie on the program's mirror, and
// the League client must hear the program's own version.
TEST(AppContext, LcuBuildsWithTheProgramsSettings) {
  const ContextSettings s = compiled_settings();
  EXPECT_TRUE(lcu::collection::ASSET_MIRROR_PREFIX.starts_with(s.community_mirror_origin + "/"))
      << lcu::collection::ASSET_MIRROR_PREFIX;
  EXPECT_NE(content_security_policy(s).find(" " + s.community_mirror_origin + " "), std::string::npos);
  EXPECT_EQ(lcu::kLcuUserAgent, "lol-trovanta/" + std::string(lt::settings::kAppVersion));
}

TEST(AppContext, PageIsServedUnderThePolicyWithItsScriptHashes) {
  AppContext ctx = build_app_context();
  std::string csp = lt::webview::effective_csp(ctx);
  auto page = lt::webview::serve_asset(ctx.assets, "/", csp);
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(header(page, "Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(header(page, "Content-Security-Policy"), csp);
  EXPECT_NE(page.body.find("<html"), std::string::npos);
  EXPECT_EQ(lt::webview::serve_asset(ctx.assets, "/index.html?x=1", csp).body, page.body);

  // Every script is served with its type, and the policy names its digest.
  ASSERT_GE(sodium_init(), 0);
  int scripts = 0;
  for (const auto& asset : ctx.assets.assets) {
    if (asset.content_type.rfind("text/javascript", 0) != 0) continue;
    ++scripts;
    auto served = lt::webview::serve_asset(ctx.assets, asset.path, csp);
    ASSERT_EQ(served.status, 200);
    unsigned char digest[32];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(served.body.data()), served.body.size());
    std::string source =
        "'sha256-" + lt::webview::minisign::base64_encode(std::string(reinterpret_cast<char*>(digest), 32)) + "'";
    EXPECT_NE(csp.find(source), std::string::npos) << asset.path;
  }
  EXPECT_GE(scripts, 1);
  EXPECT_NE(csp.find("script-src 'self' 'sha256-"), std::string::npos);

  for (const char* missing : {"/nope.js", "/../index.html", "/index.html/", "//index.html", "/INDEX.HTML"}) {
    auto r = lt::webview::serve_asset(ctx.assets, missing, csp);
    EXPECT_EQ(r.status, 404) << missing;
    EXPECT_EQ(header(r, "Content-Security-Policy"), csp) << missing;
  }
}

TEST(AppContext, GrantsOfTheMainWindow) {
  auto cap = main_window_capability();
  EXPECT_EQ(cap.commands.size(), 97u);
  struct Case {
    const char* command;
    bool granted;
  };
  const Case cases[] = {
      {"plugin:event|listen", true},
      {"plugin:event|unlisten", true},
      {"plugin:updater|check", true},
      {"plugin:updater|download_and_install", true},
      {"plugin:process|restart", true},
      {"plugin:window|title", true},
      {"plugin:process|exit", false},
      {"plugin:opener|open_url", false},
      {"plugin:window|set_size", false},
      {"plugin:window|close", false},
      {"plugin:webview|create_webview", false},
      {"app_info", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cap.allows(c.command, "main"), c.granted) << c.command;
    EXPECT_FALSE(cap.allows(c.command, "other")) << c.command;
  }
}

}  // namespace
}  // namespace lt::backend
