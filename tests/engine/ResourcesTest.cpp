/*
 * Checks how text resources are found by bare name in one folder, and which names and files are
 * turned down. Each test writes real files into a temporary folder and reads them through the
 * loader. The log matters as much as the result: an absent resource is silent, while an invalid
 * name or an oversized file leaves a message.
 */
#include "engine/Resources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/Logger.h"
#include "support/EngineFixture.h"

namespace Tolm {
namespace {

class ResourcesTest : public ::testing::Test {
protected:
    // Binary mode keeps the bytes as given, so the file sizes in the size test are exact on
    // platforms that translate line ends.
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(std::filesystem::path(dir.path()) / name, std::ios::binary) << text;
    }
    Testing::TempDir dir;
    // Must be declared after dir: members are initialised in the order of declaration, and this
    // one reads the folder's path.
    Resources resources{dir.path()};
};

TEST_F(ResourcesTest, ExtensionsAreTriedInOrder) {
    Write("both", "bare");
    Write("both.json", "json");
    Write("both.txt", "txt");
    Write("data.json", "json");
    Write("data.txt", "txt");
    Write("notes.txt", "txt");
    Write("config.json", "{}");
    // The exact name wins over .json, and .json over .txt. A name that already has its extension
    // is found as it stands.
    const std::pair<const char*, const char*> cases[] = {
        {"both", "bare"}, {"data", "json"}, {"notes", "txt"}, {"config.json", "{}"}};
    for (auto [name, text] : cases) EXPECT_EQ(resources.LoadText(name), text) << name;
}

TEST_F(ResourcesTest, MissingResourceIsAbsentWithoutLogNoise) {
    std::filesystem::create_directory(std::filesystem::path(dir.path()) / "folder");
    Logger::ScopedCapture log;
    EXPECT_EQ(resources.LoadText("nothing_here"), std::nullopt);
    EXPECT_EQ(resources.LoadText("folder"), std::nullopt);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(ResourcesTest, NamesThatCouldLeaveTheFolderAreRefused) {
    Write("secret", "s");
    std::filesystem::create_directory(std::filesystem::path(dir.path()) / "sub");
    Write("sub/inner", "inner");
    Write(".hidden", "h");
    // The length of 8 keeps the zero byte inside the string; without it the name would end there
    // and become "secret", a file that exists.
    const std::string cases[] = {"../secret",
                                 "sub/inner",
                                 "sub\\inner",
                                 ".hidden",
                                 "",
                                 "..",
                                 "a..b",
                                 std::string("secret\0x", 8),
                                 "/etc/passwd",
                                 dir.path() + "/secret"};
    for (const std::string& name : cases) {
        Logger::ScopedCapture log;
        EXPECT_EQ(resources.LoadText(name), std::nullopt) << name;
        EXPECT_TRUE(log.Contains("invalid resource name")) << name;
    }
    // Shows that the file was readable all along, so the refusals came from the names.
    EXPECT_EQ(resources.LoadText("secret"), "s");
}

TEST_F(ResourcesTest, SizeCapKeepsOutOversizedFiles) {
    // The limit is inclusive: a file of exactly MAX_BYTES loads, one byte more is refused.
    Write("at_cap", std::string(Resources::MAX_BYTES, 'x'));
    Write("over_cap", std::string(Resources::MAX_BYTES + 1, 'x'));
    EXPECT_EQ(resources.LoadText("at_cap")->size(), Resources::MAX_BYTES);
    Logger::ScopedCapture log;
    EXPECT_EQ(resources.LoadText("over_cap"), std::nullopt);
    EXPECT_TRUE(log.Contains("larger than"));
}

TEST_F(ResourcesTest, ReportsWhetherTheFolderExists) {
    EXPECT_TRUE(resources.assetsDirExists());
    EXPECT_FALSE(Resources(dir.path() + "/missing").assetsDirExists());
    EXPECT_EQ(Resources(dir.path() + "/missing").LoadText("x"), std::nullopt);
}

}  // namespace
}  // namespace Tolm
