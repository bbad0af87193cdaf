// The colour data assets the game controller holds for the floating score and the highlight text.
#pragma once
#include <cstdint>
#include <vector>

#include "core/GridTypes.h"
#include "engine/Math.h"

namespace Tolm {

struct FloatingScoreColorData {
    GridElementType type = GridElementType::Gray;
    Color colorMaterial;  // stands for the authored material: the text's face colour
};

struct FloatingScoreColorSetting {
    std::vector<FloatingScoreColorData> elements;

    // The first entry of the type, or null.
    const FloatingScoreColorData* GetDataByType(GridElementType type) const {
        for (const FloatingScoreColorData& data : elements)
            if (data.type == type) return &data;
        return nullptr;
    }
};

enum class HighlightTextType : int32_t { GOOD = 0, COOL = 1, EXCELLENT = 2 };

struct HighlightTextEffectColorData {
    HighlightTextType type = HighlightTextType::GOOD;
    Color minColor;
    Color maxColor;
};

struct HighlightTextEffectColorSetting {
    std::vector<HighlightTextEffectColorData> elements;

    const HighlightTextEffectColorData* GetDataByType(HighlightTextType type) const {
        for (const HighlightTextEffectColorData& data : elements)
            if (data.type == type) return &data;
        return nullptr;
    }
};

}  // namespace Tolm
