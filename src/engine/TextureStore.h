// Generated pixel buffers by index; renderers upload each one on first use or after a change.
#pragma once
#include <cassert>
#include <string>
#include <vector>

#include "engine/DrawList.h"

namespace Tolm {

class TextureStore {
public:
    // rgba holds width × height pixels, row-major from the top, bytes R, G, B, A.
    int Create(std::string name, int width, int height, std::vector<uint32_t> rgba) {
        assert(width > 0 && height > 0 && rgba.size() == size_t(width) * size_t(height) && "texture size");
        m_Textures.push_back({width, height, std::move(rgba), 1});
        m_Names.push_back(std::move(name));
        return int(m_Textures.size()) - 1;
    }
    void Replace(int id, std::vector<uint32_t> rgba) {
        assert(rgba.size() == m_Textures.at(id).rgba.size() && "texture size");
        m_Textures[id].rgba = std::move(rgba);
        ++m_Textures[id].version;
    }
    const TextureData& Get(int id) const { return m_Textures.at(id); }
    const std::string& NameOf(int id) const { return m_Names.at(id); }
    int count() const { return int(m_Textures.size()); }

private:
    std::vector<TextureData> m_Textures;
    std::vector<std::string> m_Names;
};

}  // namespace Tolm
