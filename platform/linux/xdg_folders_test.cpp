#include "platform/linux/xdg_folders.hpp"

#include <gtest/gtest.h>

#include <map>

namespace lt::platform::xdg {
namespace {

namespace fs = std::filesystem;

struct FakeEnv {
  std::map<std::string, std::string> vars;
  std::optional<std::string> passwd;
  std::map<std::string, std::string> files;

  // The lambdas capture this, so the returned Environment reads this FakeEnv's maps live and must
  // not outlive it.
  Environment env() const {
    return Environment{[this](std::string_view n) -> std::optional<std::string> {
                         auto it = vars.find(std::string(n));
                         if (it == vars.end()) return std::nullopt;
                         return it->second;
                       },
                       [this] { return passwd; },
                       [this](const fs::path& p) -> std::optional<std::string> {
                         // Files are looked up by exact path string, so the resolver must build
                         // the very key given, e.g. HOME "/home/a" with no XDG_CONFIG_HOME gives
                         // "/home/a/.config/user-dirs.dirs".
                         auto it = files.find(p.string());
                         if (it == files.end()) return std::nullopt;
                         return it->second;
                       }};
  }
};

TEST(XdgFolders, DataHome) {
  struct Case {
    const char* name;
    FakeEnv env;
    // An absent value means data_home must return a failure.
    std::optional<std::string> expected;  // absent: failure
  };
  const Case cases[] = {
      {"xdg var wins", {{{"HOME", "/home/a"}, {"XDG_DATA_HOME", "/data"}}, {}, {}}, "/data"},
      {"relative xdg var is ignored",
       {{{"HOME", "/home/a"}, {"XDG_DATA_HOME", "rel/data"}}, {}, {}},
       "/home/a/.local/share"},
      {"empty xdg var is ignored", {{{"HOME", "/home/a"}, {"XDG_DATA_HOME", ""}}, {}, {}}, "/home/a/.local/share"},
      {"passwd when HOME unset", {{}, "/home/pw", {}}, "/home/pw/.local/share"},
      {"passwd when HOME empty", {{{"HOME", ""}}, "/home/pw", {}}, "/home/pw/.local/share"},
      {"no home at all", {{}, std::nullopt, {}}, std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = data_home(c.env.env());
    if (c.expected) {
      ASSERT_TRUE(got.has_value()) << c.name;
      EXPECT_EQ(got->string(), *c.expected) << c.name;
    } else {
      ASSERT_FALSE(got.has_value()) << c.name;
      // A failure has to carry a reason, not just lack a path.
      EXPECT_FALSE(got.error().empty()) << c.name;
    }
  }
}

TEST(XdgFolders, CacheHome) {
  FakeEnv with_var{{{"HOME", "/home/a"}, {"XDG_CACHE_HOME", "/c"}}, {}, {}};
  FakeEnv relative{{{"HOME", "/home/a"}, {"XDG_CACHE_HOME", "c"}}, {}, {}};
  EXPECT_EQ(cache_home(with_var.env())->string(), "/c");
  // "c" is relative, so it is ignored and the path falls back to HOME plus ".cache".
  EXPECT_EQ(cache_home(relative.env())->string(), "/home/a/.cache");
}

TEST(XdgFolders, DownloadDir) {
  // The default user-dirs.dirs location for HOME "/home/a"; the last case shows XDG_CONFIG_HOME
  // moving it to "/cfg".
  const std::string dirs = "/home/a/.config/user-dirs.dirs";
  struct Case {
    const char* name;
    FakeEnv env;
    // Absent means no download folder was found, which download_dir reports as an empty optional
    // rather than an error.
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"from user-dirs.dirs",
       {{{"HOME", "/home/a"}},
        {},
        {{dirs, "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"}}},
       "/home/a/Downloads"},
      {"absolute entry", {{{"HOME", "/home/a"}}, {}, {{dirs, "XDG_DOWNLOAD_DIR=\"/srv/dl\"\n"}}}, "/srv/dl"},
      {"escaped quote in entry",
       {{{"HOME", "/home/a"}}, {}, {{dirs, "XDG_DOWNLOAD_DIR=\"$HOME/My \\\"DL\\\"\"\n"}}},
       "/home/a/My \"DL\""},
      {"last entry wins",
       {{{"HOME", "/home/a"}}, {}, {{dirs, "XDG_DOWNLOAD_DIR=\"$HOME/One\"\nXDG_DOWNLOAD_DIR=\"$HOME/Two\"\n"}}},
       "/home/a/Two"},
      {"disabled entry is the home folder",
       {{{"HOME", "/home/a"}}, {}, {{dirs, "XDG_DOWNLOAD_DIR=\"$HOME/\"\n"}}},
       std::nullopt},
      {"home spelled absolutely",
       {{{"HOME", "/home/a"}}, {}, {{dirs, "XDG_DOWNLOAD_DIR=\"/home/a\"\n"}}},
       std::nullopt},
      {"relative entry", {{{"HOME", "/home/a"}}, {}, {{dirs, "XDG_DOWNLOAD_DIR=\"Downloads\"\n"}}}, std::nullopt},
      {"commented out", {{{"HOME", "/home/a"}}, {}, {{dirs, "#XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"}}}, std::nullopt},
      {"no file", {{{"HOME", "/home/a"}}, {}, {}}, std::nullopt},
      {"environment wins over the file",
       {{{"HOME", "/home/a"}, {"XDG_DOWNLOAD_DIR", "/env/dl"}}, {}, {{dirs, "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"}}},
       "/env/dl"},
      {"environment naming the home folder",
       {{{"HOME", "/home/a"}, {"XDG_DOWNLOAD_DIR", "/home/a/"}}, {}, {}},
       std::nullopt},
      {"file under XDG_CONFIG_HOME",
       {{{"HOME", "/home/a"}, {"XDG_CONFIG_HOME", "/cfg"}},
        {},
        {{"/cfg/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/D\"\n"}}},
       "/home/a/D"},
  };
  for (const auto& c : cases) {
    auto got = download_dir(c.env.env());
    if (c.expected) {
      ASSERT_TRUE(got.has_value()) << c.name;
      EXPECT_EQ(got->string(), *c.expected) << c.name;
    } else {
      // Streams the path that came back anyway, so a failing case shows what was resolved.
      EXPECT_FALSE(got.has_value()) << c.name << ": " << (got ? got->string() : "");
    }
  }
}

}  // namespace
}  // namespace lt::platform::xdg
