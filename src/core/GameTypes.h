// The game controller's enumerations, shared with the screens and services.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace Tolm {

// GameStateName and GameStateFromName know these states only through GAME_STATE_NAMES, so a new
// state needs an entry there as well.
enum class GameState : int32_t { StartUp = 0, Playing = 1, Replaying = 2, Lose = 3 };
enum class TaskState : int32_t { Idle = 0, Running = 1 };
enum class ScreenType : int32_t {
    NORMAL = 0,
    CLICKED_BANNER_ADS = 1,
    CLICKED_INTERSTITIAL_ADS = 2,
    POLICY = 3,
    RATING = 4
};
// The names the state dump and the headless script use.
inline constexpr std::pair<std::string_view, GameState> GAME_STATE_NAMES[] = {
    {"StartUp", GameState::StartUp},
    {"Playing", GameState::Playing},
    {"Replaying", GameState::Replaying},
    {"Lose", GameState::Lose}};

constexpr std::string_view GameStateName(GameState state) {
    for (const auto& [name, value] : GAME_STATE_NAMES)
        if (value == state) return name;
    // A value missing from the table reads as StartUp, so it does not survive a round trip through
    // its name.
    return "StartUp";
}

constexpr std::optional<GameState> GameStateFromName(std::string_view text) {
    for (const auto& [name, value] : GAME_STATE_NAMES)
        if (name == text) return value;
    // The match is exact, including case; an unknown name gives none, not a default state.
    return std::nullopt;
}

enum class GridElementSettingVer : int32_t { VER_1 = 0, VER_2 = 1, VER_3 = 2 };
// A MASTER number is one below its value: MASTER3 is 4.
enum class PreloadGameType : int32_t {
    NONE = 0,
    BEGINER = 1,
    MASTER1 = 2,
    MASTER2 = 3,
    MASTER3 = 4,
    MASTER4 = 5,
    MASTER5 = 6,
    MASTER6 = 7,
    MASTER7 = 8
};

}  // namespace Tolm
