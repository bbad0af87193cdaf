// Settings the command line derives: screen height from the aspect, where the assets are.
#include "app/App.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/EngineFixture.h"

namespace Tolm::Testing {
namespace {

namespace fs = std::filesystem;

// The height is 720 * h / w, so 9:19.5 gives 720 * 19.5 / 9 = 1560. The table also pins the
// limits: 1:1 and 1:3 are accepted, while 16:9 (wider than tall) and 1:3.01 (too tall) return no
// height, as malformed text does.
TEST(App, ScreenHeightIsTheAspectOfTheSevenHundredTwentyPixelWidth) {
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"9:16", 1280}, {"9:19.5", 1560}, {"9:21", 1680}, {"3:4", 960},   {"1:1", 720},
        {"1:3", 2160},  {"10:16", 1152},  {"16:9", {}},   {"1:3.01", {}}, {"9:", {}},
        {":16", {}},    {"9:16:1", {}},   {"-9:16", {}},  {"nan:16", {}}, {"9 :16", {}},
    };
    for (const auto& [aspect, height] : cases) EXPECT_EQ(ScreenHeightForAspect(aspect), height) << aspect;
}

TEST(App, AssetsAreLookedForNextToTheBinaryThenInTheSourceTreeAboveTheBuildFolder) {
    TempDir root;
    const std::string exeDir = root.path() + "/build/release";
    fs::create_directories(exeDir);
    std::string error;
    // The working folder may hold assets of its own, so the exact result is left open; it only
    // must not lie under the temporary root.
    EXPECT_EQ(ResolveAssetsDir("", exeDir, error).find(root.path()), std::string::npos)
        << "none yet, or ./assets";

    fs::create_directories(root.path() + "/assets");
    EXPECT_EQ(fs::path(ResolveAssetsDir("", exeDir, error)), fs::path(root.path()) / "assets");

    fs::create_directories(exeDir + "/assets");
    EXPECT_EQ(fs::path(ResolveAssetsDir("", exeDir, error)), fs::path(exeDir) / "assets")
        << "next to the binary first";

    EXPECT_EQ(ResolveAssetsDir(root.path() + "/assets", exeDir, error), root.path() + "/assets")
        << "--assets wins";
    // A given folder that is missing ends the search: the one next to the binary exists by now,
    // yet the result is empty and the error names both the path and the option.
    EXPECT_EQ(ResolveAssetsDir(root.path() + "/nowhere", exeDir, error), "");
    EXPECT_NE(error.find(root.path() + "/nowhere"), std::string::npos);
    EXPECT_NE(error.find("--assets"), std::string::npos);
}

TEST(App, AnInstalledBinaryFindsTheAssetsInTheShareFolderOfItsOwnPrefix) {
    // Any prefix: the look-up is relative to the binary, so a moved install still works.
    TempDir root;
    const fs::path prefix = fs::path(root.path()) / "moved" / "usr";
    // Normalising folds any dot segments of the joined path, so the comparison is with its plain
    // form.
    const fs::path installed = (prefix / "bin" / INSTALLED_ASSETS).lexically_normal();
    fs::create_directories(prefix / "bin");
    fs::create_directories(installed);
    std::string error;
    EXPECT_EQ(fs::path(ResolveAssetsDir("", (prefix / "bin").string(), error)), installed);

    fs::create_directories(prefix / "bin" / "assets");
    EXPECT_EQ(fs::path(ResolveAssetsDir("", (prefix / "bin").string(), error)), prefix / "bin" / "assets")
        << "a folder next to the binary still comes first";
}

}  // namespace
}  // namespace Tolm::Testing
