/*
 * Exercises the preference store on real files in temporary folders: round trips, the layout of
 * prefs.json, recovery from damaged files, and saves that fail or are refused. Loading happens in
 * the constructor, so a test usually saves through one Preferences object and opens a second on
 * the same folder to see what reached the disk. origin() then tells whether the values came from
 * the file, the backup or neither. A log capture meant to see recovery messages must exist before
 * the constructor runs.
 */
#include "engine/Preferences.h"
#include "platform/files/PosixFiles.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

#include "engine/Files.h"
#include "engine/Json.h"
#include "engine/Logger.h"
#include "support/EngineFixture.h"

namespace Tolm {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as stored. A path that cannot be opened gives an empty string, just
// as an empty file does.
std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A stored int as another process would see it, without opening (and repairing) the store.
int StoredInt(const std::string& path, const std::string& key) {
    // The result is -1 when the text does not parse, and -1 is also the default passed to GetInt,
    // so the values tests store under these keys must differ from it.
    const auto doc = ParseJson(ReadFile(path));
    return doc ? GetInt(GetObject(*doc, "int"), key, -1) : -1;
}

class PreferencesTest : public ::testing::Test {
protected:
    std::string PathOf(const std::string& name) const { return (fs::path(dir.path()) / name).string(); }
    void Write(const std::string& name, const std::string& text) const {
        // The stream is a temporary, so the file is flushed and closed by the end of this
        // statement and the next one sees the whole text.
        std::ofstream(PathOf(name), std::ios::binary) << text;
    }
    std::string Read(const std::string& name) const { return ReadFile(PathOf(name)); }
    bool Exists(const std::string& name) const { return fs::exists(PathOf(name)); }

    Testing::TempDir dir;
};

TEST_F(PreferencesTest, FreshFolderStartsEmptyAndQuietly) {
    Logger::ScopedCapture log;
    Preferences prefs(dir.path(), SystemFiles());
    EXPECT_EQ(prefs.origin(), Preferences::Origin::Fresh);
    EXPECT_FALSE(prefs.HasKey("anything"));
    EXPECT_EQ(prefs.GetInt("anything", 5), 5);
    // A missing store is the normal first start and must not be reported as a problem.
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(PreferencesTest, ValuesSurviveSaveAndReloadExactly) {
    // Includes the awkward ends of the type: negative zero, a subnormal, the smallest subnormal
    // and both extremes.
    const float floats[] = {0.1f, 3.75f, -0.0f, 1e-38f, 1e-45f, FLT_MAX, -FLT_MAX, 16777216.0f, 0.3f};
    {
        // The inner block ends this object before the reload, so the values below can only come
        // from the disk.
        Preferences prefs(dir.path(), SystemFiles());
        prefs.SetInt("max", INT32_MAX);
        prefs.SetInt("min", INT32_MIN);
        for (size_t i = 0; i < std::size(floats); ++i) prefs.SetFloat("f" + std::to_string(i), floats[i]);
        prefs.SetString("text", "quote \" backslash \\ newline \n unicode \xc3\xa9 {\"a\":[1]}");
        prefs.SetString("empty", "");
        ASSERT_TRUE(prefs.Save());
    }
    Preferences prefs(dir.path(), SystemFiles());
    EXPECT_EQ(prefs.origin(), Preferences::Origin::File);
    EXPECT_EQ(prefs.GetInt("max", 0), INT32_MAX);
    EXPECT_EQ(prefs.GetInt("min", 0), INT32_MIN);
    for (size_t i = 0; i < std::size(floats); ++i) {
        // The default 99 is not among the stored values, so a lost key cannot pass for a good
        // read.
        const float read = prefs.GetFloat("f" + std::to_string(i), 99);
        EXPECT_EQ(read, floats[i]) << i;
        // -0.0f compares equal to 0.0f, so the line above would miss a lost sign.
        EXPECT_EQ(std::signbit(read), std::signbit(floats[i])) << i;
    }
    EXPECT_EQ(prefs.GetString("text", "x"), "quote \" backslash \\ newline \n unicode \xc3\xa9 {\"a\":[1]}");
    // Together with the default "x" below, this tells a stored empty string from a missing key.
    EXPECT_TRUE(prefs.HasKey("empty"));
    EXPECT_EQ(prefs.GetString("empty", "x"), "");
}

TEST_F(PreferencesTest, FileHasTheDocumentedShape) {
    Preferences prefs(dir.path(), SystemFiles());
    prefs.SetInt("prefs_high_score", 120);
    prefs.SetFloat("speed", 3.75f);
    prefs.SetString("date", "23/12/2026");
    ASSERT_TRUE(prefs.Save());
    // Comparing the whole text fixes the order of the maps, the absence of spaces and the final
    // newline, so a change of format shows up here.
    EXPECT_EQ(Read("prefs.json"),
              "{\"version\":1,\"int\":{\"prefs_high_score\":120},\"float\":{\"speed\":3.75},"
              "\"string\":{\"date\":\"23/12/2026\"}}\n");
}

TEST_F(PreferencesTest, KeyLivesUnderOneTypeAndOnlyIntReadsCrossToFloat) {
    Preferences prefs(dir.path(), SystemFiles());
    prefs.SetInt("n", 5);
    prefs.SetFloat("f", 2.5f);
    prefs.SetString("s", "7");
    EXPECT_EQ(prefs.GetFloat("n", -1), 5.0f);  // the remote loading time is stored like this
    EXPECT_EQ(prefs.GetString("n", "d"), "d");
    EXPECT_EQ(prefs.GetInt("f", -1), -1);
    EXPECT_EQ(prefs.GetString("f", "d"), "d");
    // Even the string "7" is not parsed into a number: a read across types gives the caller's
    // default.
    EXPECT_EQ(prefs.GetInt("s", -1), -1);
    EXPECT_EQ(prefs.GetFloat("s", -1), -1.0f);

    prefs.SetString("n", "now text");
    EXPECT_EQ(prefs.GetInt("n", -1), -1);
    ASSERT_TRUE(prefs.Save());
    // Looks at the file itself, because an entry left behind in the int map would put "n" under
    // two types at the next load.
    const auto doc = ParseJson(Read("prefs.json"));
    ASSERT_TRUE(doc);
    EXPECT_FALSE((*doc)["int"].contains("n"));
    EXPECT_EQ((*doc)["string"]["n"], "now text");
}

TEST_F(PreferencesTest, DeletionsAreSavedToo) {
    {
        Preferences prefs(dir.path(), SystemFiles());
        prefs.SetInt("a", 1);
        prefs.SetInt("b", 2);
        prefs.SetString("c", "3");
        ASSERT_TRUE(prefs.Save());
        // The key is already on disk at this point, so the second save has to remove it and not
        // merely leave out something new.
        prefs.DeleteKey("a");
        // Deleting an absent key is allowed and does nothing.
        prefs.DeleteKey("never there");
        EXPECT_FALSE(prefs.HasKey("a"));
        ASSERT_TRUE(prefs.Save());
    }
    {
        Preferences prefs(dir.path(), SystemFiles());
        EXPECT_FALSE(prefs.HasKey("a"));
        EXPECT_EQ(prefs.GetInt("b", 0), 2);
        prefs.DeleteAll();
        ASSERT_TRUE(prefs.Save());
    }
    Preferences prefs(dir.path(), SystemFiles());
    // A store emptied on purpose is still a file, which keeps it distinct from a first start.
    EXPECT_EQ(prefs.origin(), Preferences::Origin::File);
    EXPECT_FALSE(prefs.HasKey("b") || prefs.HasKey("c"));
}

TEST_F(PreferencesTest, NonFiniteFloatIsRefusedAndTheOldValueKept) {
    Preferences prefs(dir.path(), SystemFiles());
    prefs.SetFloat("f", 1.5f);
    Logger::ScopedCapture log;
    prefs.SetFloat("f", NAN);
    prefs.SetFloat("f", INFINITY);
    // JSON has no notation for NaN or infinity, so the refusal comes at the setter and the earlier
    // 1.5 stays in place.
    EXPECT_EQ(prefs.GetFloat("f", 0), 1.5f);
    EXPECT_TRUE(log.Contains("non-finite"));
}

TEST(PreferencesRecovery, UnusableFileIsKeptAsideLoggedAndTheBackupUsed) {
    // Ways for a store to be unusable as a whole: empty, cut short, not JSON, the wrong kind of
    // root, no version, an unknown version, and a map of the wrong kind. They must all lead to the
    // same recovery.
    const std::string cases[] = {
        "",
        "{\"version\":1,\"int\":{\"prefs_high_score\":1",  // cut off mid-write
        "\x01\x02garbage\xff",
        "[1,2,3]",
        "{\"int\":{\"a\":1}}",
        "{\"version\":7,\"int\":{}}",
        "{\"version\":1,\"int\":[1]}",
    };
    for (bool withBackup : {false, true}) {
        for (const std::string& bad : cases) {
            const std::string label = (withBackup ? "with backup: " : "alone: ") + bad;
            // A new folder for each case, so the file set aside is named .corrupt-1 each time.
            Testing::TempDir dir;
            const std::string main = dir.path() + "/prefs.json";
            const std::string backup = dir.path() + "/prefs.json.bak";
            const std::string aside = dir.path() + "/prefs.json.corrupt-1";
            if (withBackup) {
                Preferences earlier(dir.path(), SystemFiles());
                // The two saves use different values so that the source shows: 90 can only come
                // from the backup, while 95 was in the file that is about to be damaged.
                earlier.SetInt("prefs_high_score", 90);
                ASSERT_TRUE(earlier.Save());
                earlier.SetInt("prefs_high_score", 95);
                ASSERT_TRUE(earlier.Save());  // 90 is now the backup
            }
            std::ofstream(main, std::ios::binary | std::ios::trunc) << bad;

            Logger::ScopedCapture log;
            Preferences prefs(dir.path(), SystemFiles());
            EXPECT_EQ(prefs.GetInt("prefs_high_score", -1), withBackup ? 90 : -1) << label;
            EXPECT_EQ(prefs.origin(), withBackup ? Preferences::Origin::Backup : Preferences::Origin::Fresh)
                << label;
            EXPECT_EQ(ReadFile(aside), bad) << label;
            // The damaged file is moved and not copied, so no main file exists until the next
            // save.
            EXPECT_FALSE(fs::exists(main)) << label;
            EXPECT_TRUE(log.Contains("prefs.json is corrupt")) << label;
            EXPECT_TRUE(log.Contains("prefs.json.corrupt-1")) << label;

            // The next save writes a good store; the kept file and the good backup stay as they were.
            prefs.SetInt("prefs_high_score", 100);
            ASSERT_TRUE(prefs.Save()) << label;
            EXPECT_EQ(StoredInt(main, "prefs_high_score"), 100) << label;
            EXPECT_EQ(ReadFile(aside), bad) << label;
            // The main file was gone when Save ran, so there was nothing to copy over the backup
            // and it still holds 90.
            if (withBackup)
                EXPECT_EQ(StoredInt(backup, "prefs_high_score"), 90) << label;
            else
                EXPECT_FALSE(fs::exists(backup)) << label;
        }
    }
}

TEST_F(PreferencesTest, CorruptFileAndCorruptBackupBothKeptThenDefaults) {
    Write("prefs.json", "{\"version\":1,");
    Write("prefs.json.bak", "not json");
    // The name .corrupt-1 is taken, so the main file must go to .corrupt-2 instead of replacing
    // earlier evidence. The backup is numbered separately and starts at 1.
    Write("prefs.json.corrupt-1", "an older casualty");
    Logger::ScopedCapture log;
    Preferences prefs(dir.path(), SystemFiles());
    EXPECT_EQ(prefs.origin(), Preferences::Origin::Fresh);
    EXPECT_EQ(Read("prefs.json.corrupt-1"), "an older casualty");
    EXPECT_EQ(Read("prefs.json.corrupt-2"), "{\"version\":1,");
    EXPECT_EQ(Read("prefs.json.bak.corrupt-1"), "not json");
    EXPECT_TRUE(log.Contains("starting from defaults"));
}

TEST_F(PreferencesTest, BackupHoldsThePreviousSave) {
    Preferences prefs(dir.path(), SystemFiles());
    prefs.SetInt("v", 1);
    ASSERT_TRUE(prefs.Save());
    // The first save has no earlier file to keep, so it makes no backup.
    EXPECT_FALSE(Exists("prefs.json.bak"));
    prefs.SetInt("v", 2);
    ASSERT_TRUE(prefs.Save());
    prefs.SetInt("v", 3);
    ASSERT_TRUE(prefs.Save());
    // With the main file gone only the backup is left. It is one save behind, which is why 2 is
    // expected below and not 3.
    fs::remove(PathOf("prefs.json"));
    Preferences reopened(dir.path(), SystemFiles());
    EXPECT_EQ(reopened.origin(), Preferences::Origin::Backup);
    EXPECT_EQ(reopened.GetInt("v", 0), 2);
}

TEST_F(PreferencesTest, ValuesOfTheWrongKindAreSkippedOneByOne) {
    // Each map mixes good entries with bad ones: wrong types, a fraction and an overflow among the
    // ints, and 1e300, which is beyond float. The whole number 2 is still a valid float. "shared"
    // appears in all three maps, and the int entry is the one that is kept.
    Write("prefs.json", R"({"version":1,
        "int":{"good":5,"text":"x","frac":1.5,"big":99999999999,"neg":-2147483648,"shared":1},
        "float":{"speed":2,"word":"no","huge":1e300,"flag":true,"shared":2.5},
        "string":{"name":"ok","number":3,"shared":"s"}})");
    Logger::ScopedCapture log;
    Preferences prefs(dir.path(), SystemFiles());
    EXPECT_EQ(prefs.origin(), Preferences::Origin::File);
    EXPECT_EQ(prefs.GetInt("good", 0), 5);
    EXPECT_EQ(prefs.GetInt("neg", 0), INT32_MIN);
    EXPECT_EQ(prefs.GetFloat("speed", 0), 2.0f);
    EXPECT_EQ(prefs.GetString("name", ""), "ok");
    EXPECT_EQ(prefs.GetInt("shared", 0), 1);
    for (const char* skipped : {"text", "frac", "big", "word", "huge", "flag", "number"}) {
        EXPECT_FALSE(prefs.HasKey(skipped)) << skipped;
        EXPECT_TRUE(log.Contains(std::string("skipped \"") + skipped + "\"")) << skipped;
    }
    EXPECT_TRUE(log.Contains("skipped \"shared\" in the float map"));
    // Bad entries are dropped one at a time and do not make the file corrupt, so nothing is set
    // aside.
    EXPECT_FALSE(Exists("prefs.json.corrupt-1"));
}

TEST_F(PreferencesTest, FailedSaveKeepsTheOldFileAndTheNextSaveWritesEverything) {
    Preferences prefs(dir.path(), SystemFiles());
    prefs.SetInt("a", 1);
    ASSERT_TRUE(prefs.Save());
    const std::string before = Read("prefs.json");

    // A folder under this name stops even root, whom permission bits would not.
    fs::create_directory(PathOf("prefs.json.tmp"));  // the temp file cannot be created
    prefs.SetInt("b", 2);
    {
        Logger::ScopedCapture log;
        EXPECT_FALSE(prefs.Save());
        EXPECT_TRUE(log.Contains("save failed"));
    }
    EXPECT_EQ(Read("prefs.json"), before);

    fs::remove(PathOf("prefs.json.tmp"));
    prefs.SetInt("c", 3);
    ASSERT_TRUE(prefs.Save());
    Preferences reopened(dir.path(), SystemFiles());
    // 1 + 2 + 3 makes 6. A missing key would add 0, so this fails if "b", set before the failed
    // save, were wrongly taken as already written.
    EXPECT_EQ(reopened.GetInt("a", 0) + reopened.GetInt("b", 0) + reopened.GetInt("c", 0), 6);
}

TEST_F(PreferencesTest, SaveCreatesAMissingDataFolder) {
    const std::string nested = dir.path() + "/not/yet/there";
    Preferences prefs(nested, SystemFiles());
    prefs.SetInt("a", 1);
    ASSERT_TRUE(prefs.Save());
    // Several folder levels were missing, so reading the value back shows that Save created the
    // whole path.
    EXPECT_EQ(Preferences(nested, SystemFiles()).GetInt("a", 0), 1);
}

// Neither name of the store may stall start-up: a FIFO there is set aside like a corrupt file.
TEST_F(PreferencesTest, AFifoAsTheStoreOrItsBackupIsSetAsideWithoutBlocking) {
    for (const char* name : {"prefs.json", "prefs.json.bak"}) {
        Testing::TempDir folder;
        const std::string path = folder.path() + "/" + name;
        // A plain open of a FIFO for reading waits until a writer appears. None comes here, so a
        // loader that opened it that way would hang the test.
        ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
        Logger::ScopedCapture log;
        Preferences prefs(folder.path(), SystemFiles());
        EXPECT_EQ(prefs.origin(), Preferences::Origin::Fresh) << name;
        EXPECT_TRUE(log.Contains("not a regular file")) << name;
        // The FIFO itself was moved aside, not read and copied into a regular file.
        EXPECT_TRUE(fs::is_fifo(path + ".corrupt-1")) << name;
        prefs.SetInt("a", 1);
        ASSERT_TRUE(prefs.Save()) << name;
        EXPECT_EQ(Preferences(folder.path(), SystemFiles()).GetInt("a", 0), 1) << name;
    }
}

TEST_F(PreferencesTest, AStoreOverTheKeyCapIsSetAsideAndNeverWritten) {
    {
        Preferences prefs(dir.path(), SystemFiles());
        prefs.SetInt("kept", 7);
        ASSERT_TRUE(prefs.Save());
        ASSERT_TRUE(prefs.Save());  // the backup holds "kept" too
    }
    std::string huge = "{\"version\":1,\"int\":{";
    // The condition is <=, so this writes MAX_KEYS + 1 keys, one more than the cap allows.
    for (size_t i = 0; i <= Preferences::MAX_KEYS; ++i)
        huge += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":1";
    Write("prefs.json", huge + "}}");
    Logger::ScopedCapture log;
    Preferences prefs(dir.path(), SystemFiles());
    EXPECT_EQ(prefs.origin(), Preferences::Origin::Backup);
    EXPECT_EQ(prefs.GetInt("kept", 0), 7);
    EXPECT_TRUE(log.Contains("over the cap of 65536"));
    // The two extra bytes are the closing braces, which were added only when the file was written.
    EXPECT_EQ(Read("prefs.json.corrupt-1").size(), huge.size() + 2);

    const std::string before = Read("prefs.json.bak");
    // The setters accept the surplus keys. The cap is enforced by Save, which must then leave the
    // disk as it was: no main file and the same backup.
    for (size_t i = 0; i <= Preferences::MAX_KEYS; ++i) prefs.SetInt("k" + std::to_string(i), 1);
    EXPECT_FALSE(prefs.Save());
    EXPECT_TRUE(log.Contains("save refused"));
    EXPECT_FALSE(Exists("prefs.json"));
    EXPECT_EQ(Read("prefs.json.bak"), before);
}

TEST_F(PreferencesTest, ANumberTooLargeForADoubleCostsOnlyItsEntry) {
    // Both 1e400 and -2e308 are beyond double. They are valid JSON text all the same, so the
    // neighbours "a", "b" and "g" must still load.
    Write("prefs.json", R"({"version":1,"int":{"a":1,"big":1e400,"b":2},"float":{"f":-2e308,"g":0.5}})");
    Logger::ScopedCapture log;
    Preferences prefs(dir.path(), SystemFiles());
    EXPECT_EQ(prefs.origin(), Preferences::Origin::File);
    EXPECT_EQ(prefs.GetInt("a", 0) + prefs.GetInt("b", 0), 3);
    EXPECT_FALSE(prefs.HasKey("big"));
    EXPECT_FALSE(prefs.HasKey("f"));
    EXPECT_EQ(prefs.GetFloat("g", 0), 0.5f);
    EXPECT_TRUE(log.Contains("skipped \"big\""));
    EXPECT_TRUE(log.Contains("skipped \"f\""));
}

// Sets nothing aside, as a folder that already holds every .corrupt-<n> name would.
class NoRoomAside final : public Files {
public:
    ReadStatus Read(const std::string& path, std::size_t max, std::string& out, std::string& error) override {
        return SystemFiles().Read(path, max, out, error);
    }
    bool WriteAtomically(const std::string& path, std::string_view text, std::string& error) override {
        return SystemFiles().WriteAtomically(path, text, error);
    }
    bool CopyAtomically(const std::string& from, const std::string& to, std::string& error) override {
        return SystemFiles().CopyAtomically(from, to, error);
    }
    // The one call that does not forward to SystemFiles(): it fails and fills in error, while
    // reading and writing still reach the real disk.
    bool MoveAside(const std::string&, const std::string&, std::string& error) override {
        error = "no room";
        return false;
    }
    bool AppendLine(const std::string& path, std::string_view line, std::string& error) override {
        return SystemFiles().AppendLine(path, line, error);
    }
    bool Exists(const std::string& path) override { return SystemFiles().Exists(path); }
    bool Remove(const std::string& path, std::string& error) override {
        return SystemFiles().Remove(path, error);
    }
    bool CreateFolders(const std::string& path, std::string& error) override {
        return SystemFiles().CreateFolders(path, error);
    }
};

TEST_F(PreferencesTest, AnUnusableStoreThatCannotBeSetAsideIsNeverSavedOver) {
    Write("prefs.json", "{\"version\":1,\"int\":{\"prefs_high_score\":12");
    NoRoomAside files;
    Logger::ScopedCapture log;
    Preferences prefs(dir.path(), files);
    prefs.SetInt("prefs_high_score", 1);
    EXPECT_FALSE(prefs.Save());
    EXPECT_TRUE(log.Contains("could not move"));
    EXPECT_TRUE(log.Contains("save refused"));
    // The damaged text may be all that is left of the user's data. As it could not be moved, Save
    // refuses and the bytes stay exactly as they were.
    EXPECT_EQ(Read("prefs.json"), "{\"version\":1,\"int\":{\"prefs_high_score\":12");
}

}  // namespace
}  // namespace Tolm
