// Build-time tool: writes the application icon at one size as a PNG for the install tree.
#include <charconv>
#include <cstdio>
#include <string_view>

#include <stb/stb_image_write.h>

#include "content/AppIcon.h"

int main(int argc, char** argv) {
    int size = 0;
    const std::string_view text = argc == 3 ? argv[1] : "";
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), size);
    if (argc != 3 || ec != std::errc() || end != text.data() + text.size() || size < 1 || size > 4096) {
        std::fprintf(stderr, "usage: tolm_make_icon SIZE FILE.png (SIZE 1 to 4096 pixels)\n");
        return 2;
    }
    const auto rgba = Tolm::PaintAppIcon(size);
    if (!stbi_write_png(argv[2], size, size, 4, rgba.data(), size * 4)) {
        std::fprintf(stderr, "tolm_make_icon: cannot write '%s'\n", argv[2]);
        return 1;
    }
    return 0;
}
