// Damaged fonts: the input is a list of patches (three bytes of offset, one of value) applied to
// the system font. Every damaged font is refused or lays out text, and no read leaves the file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/Logger.h"
#include "fuzz/FuzzSupport.h"
#include "platform/sdl/Font.h"

using namespace Tolm;

namespace {

const std::string& SystemFont() {
    static const std::string bytes = [] {
        std::ifstream in(DEFAULT_FONT, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    return bytes;
}

const std::string& Scratch() {
    static const std::string path = "/tmp/tolm-fuzz-font-" + std::to_string(::getpid()) + ".ttf";
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Logger::ScopedCapture quiet;
    std::string font = SystemFont();
    TOLM_FUZZ_CHECK(!font.empty());
    for (size_t i = 0; i + 4 <= size; i += 4) {
        const size_t at = (size_t(data[i]) << 16 | size_t(data[i + 1]) << 8 | data[i + 2]) % font.size();
        font[at] = char(data[i + 3]);
    }
    std::ofstream(Scratch(), std::ios::binary | std::ios::trunc) << font;
    Font face;
    std::string error;
    if (!face.Load(Scratch(), error)) {
        TOLM_FUZZ_CHECK(!error.empty());
        return 0;
    }
    std::vector<GlyphQuad> quads;
    for (float pixels : {9.0f, 31.0f})
        face.Layout("Tolm AVAT 0123 \xc3\xa9\xc3\xbc?", pixels, 500, 120, TextAlign::MiddleCenter, quads);
    return 0;
}
