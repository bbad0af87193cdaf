// The preference store: any bytes as prefs.json load without a crash, and whatever was kept saves
// and reloads as exactly the same store, from the main file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/Logger.h"
#include "engine/Preferences.h"
#include "fuzz/FuzzSupport.h"
#include "platform/files/PosixFiles.h"

using namespace Tolm;
namespace fs = std::filesystem;

namespace {

const std::string& Folder() {
    static const std::string folder = [] {
        const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "tolm-fuzz-prefs-XXXXXX").string();
        return std::string(mkdtemp(pattern.data()));
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Logger::ScopedCapture quiet;
    const std::string& dir = Folder();
    for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
    std::ofstream(dir + "/prefs.json", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));

    Preferences loaded(dir, SystemFiles());
    const std::string kept = loaded.ToJsonText();
    TOLM_FUZZ_CHECK(loaded.Save());
    Preferences reloaded(dir, SystemFiles());
    TOLM_FUZZ_CHECK(reloaded.origin() == Preferences::Origin::File);
    TOLM_FUZZ_CHECK(reloaded.ToJsonText() == kept);
    // An unusable file is never lost: it is set aside byte for byte.
    if (loaded.origin() != Preferences::Origin::File) {
        std::ifstream aside(dir + "/prefs.json.corrupt-1", std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(aside)), std::istreambuf_iterator<char>());
        TOLM_FUZZ_CHECK(text == std::string(reinterpret_cast<const char*>(data), size));
    }
    return 0;
}
