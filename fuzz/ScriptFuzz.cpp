// The headless script checker: any text is a list of commands or one error naming a line of
// it, never a crash; the message holds no control byte, and a text it takes keeps its commands
// when comment lines and blanks are added around them.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "app/HeadlessGame.h"
#include "engine/Logger.h"
#include "fuzz/FuzzSupport.h"

using namespace Tolm;

namespace {

HeadlessDriver& Driver() {
    static std::unique_ptr<HeadlessGame> game = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "tolm-fuzz-script-XXXXXX").string();
        const std::string data = mkdtemp(pattern.data());
        return std::make_unique<HeadlessGame>(GameSetup::For(data, TOLM_SOURCE_DIR "/assets"));
    }();
    return game->driver();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Logger::ScopedCapture quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<HeadlessDriver::Line> lines;
    std::string error;
    if (!Driver().ParseScript(text, lines, error)) {
        TOLM_FUZZ_CHECK(error.starts_with("script line "));
        for (unsigned char c : error) TOLM_FUZZ_CHECK(c >= 0x20 && c < 0x7f);
        return 0;
    }
    size_t lineCount = 1;
    for (char c : text) lineCount += c == '\n';
    for (const auto& line : lines) TOLM_FUZZ_CHECK(line.number >= 1 && size_t(line.number) <= lineCount);
    std::vector<HeadlessDriver::Line> again;
    TOLM_FUZZ_CHECK(Driver().ParseScript("# a comment\n\n" + text + "\n  # another\n", again, error));
    TOLM_FUZZ_CHECK(again.size() == lines.size());
    for (size_t i = 0; i < lines.size(); ++i) TOLM_FUZZ_CHECK(again[i].number == lines[i].number + 2);
    return 0;
}
