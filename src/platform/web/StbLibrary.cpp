// On the desktop Debian's libstb holds these; the web build compiles the same packaged headers.
#define STB_IMAGE_IMPLEMENTATION
#define STB_TRUETYPE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
// Debian's libstb packs font atlases with stb_rect_pack, and the font code relies on its rectangles.
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_image.h>
#include <stb/stb_rect_pack.h>
#include <stb/stb_image_write.h>
#include <stb/stb_truetype.h>
