// Generated pixel buffers by index; renderers upload each one on first use or after a change.
#pragma once
#include <cassert>
#include <functional>
#include <string>
#include <vector>

#include "engine/DrawList.h"

namespace Tolm {

class TextureStore {
public:
    using Painter = std::function<std::vector<uint32_t>()>;

    // rgba holds width × height pixels, row-major from the top, bytes R, G, B, A.
    int Create(std::string name, int width, int height, std::vector<uint32_t> rgba) {
        assert(width > 0 && height > 0 && rgba.size() == size_t(width) * size_t(height) && "texture size");
        m_Textures.push_back({width, height, std::move(rgba), 1});
        m_Names.push_back(std::move(name));
        m_Painters.emplace_back();
        return int(m_Textures.size()) - 1;
    }
    // Painted the first time its pixels are asked for: art that is not on screen yet costs nothing
    // at start. `paint` returns width × height pixels as Create takes them.
    int CreateLazy(std::string name, int width, int height, Painter paint) {
        assert(width > 0 && height > 0 && paint && "texture size");
        m_Textures.push_back({width, height, {}, 1});
        m_Names.push_back(std::move(name));
        m_Painters.push_back(std::move(paint));
        return int(m_Textures.size()) - 1;
    }
    void Replace(int id, std::vector<uint32_t> rgba) {
        Paint(id);
        assert(rgba.size() == m_Textures.at(id).rgba.size() && "texture size");
        m_Textures[id].rgba = std::move(rgba);
        ++m_Textures[id].version;
    }
    // The pixels, painted now if they were not yet.
    const TextureData& Get(int id) const {
        Paint(id);
        return m_Textures[size_t(id)];
    }
    // Sizes without painting.
    int WidthOf(int id) const { return m_Textures.at(id).width; }
    int HeightOf(int id) const { return m_Textures.at(id).height; }
    bool IsPainted(int id) const { return !m_Painters.at(id); }
    const std::string& NameOf(int id) const { return m_Names.at(id); }
    // The first texture of that name, or -1.
    int Find(const std::string& name) const {
        for (size_t id = 0; id < m_Names.size(); ++id)
            if (m_Names[id] == name) return int(id);
        return -1;
    }
    int count() const { return int(m_Textures.size()); }

private:
    void Paint(int id) const {
        Painter& paint = m_Painters.at(id);
        if (!paint) return;
        const Painter painter = std::move(paint);
        paint = nullptr;
        TextureData& data = m_Textures[size_t(id)];
        data.rgba = painter();
        const size_t size = size_t(data.width) * size_t(data.height);
        assert(data.rgba.size() == size && "painted texture size");
        // A wrong size from a painter would read past the buffer: transparent instead.
        if (data.rgba.size() != size) data.rgba.assign(size, 0);
    }

    // Lazy textures are painted from const access (a renderer holds the store const).
    mutable std::vector<TextureData> m_Textures;
    std::vector<std::string> m_Names;
    mutable std::vector<Painter> m_Painters;
};

}  // namespace Tolm
