#include "app/HeadlessDriver.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/App.h"
#include "app/StateDump.h"
#include "content/Scenes.h"
#include "engine/DrawList.h"
#include "engine/Engine.h"
#include "engine/EventSystem.h"
#include "engine/Object.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/sdl/SdlRenderer.h"
#include "platform/standins/Files.h"

namespace Tolm {

namespace {

constexpr long MAX_FRAMES_PER_COMMAND = 100L * 60 * 60 * 60;  // 100 hours of play
constexpr size_t MAX_SCRIPT_BYTES = 16 * 1024 * 1024;

std::optional<long> ParseCount(const std::string& text) {
    long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0 || value > MAX_FRAMES_PER_COMMAND)
        return std::nullopt;
    return value;
}

std::optional<double> ParseReal(const std::string& text) {
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::vector<std::string> Tokens(std::string_view line) {
    if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i > start) out.emplace_back(line.substr(start, i - start));
    }
    return out;
}

std::string WrongArgs(const std::string& usage) {
    return "expected '" + usage + "'";
}

}  // namespace

HeadlessDriver::HeadlessDriver(Engine& engine, HeadlessPlatform& platform, DriverOptions options)
    : m_Engine(engine), m_Platform(platform), m_Options(std::move(options)) {
    AddBuiltInCommands();
}

void HeadlessDriver::AddCommand(std::string name, Parser parser) {
    m_Commands[std::move(name)] = std::move(parser);
}

void HeadlessDriver::Step(long frames) {
    for (long i = 0; i < frames && !m_Engine.quitRequested(); ++i) m_Platform.Step(m_Engine);
}

Vector2 HeadlessDriver::ToEngine(float x, float y) const {
    return {x, float(m_Engine.screen().height) - y};
}

bool HeadlessDriver::WriteDump(const std::string& path, std::string& error) const {
    if (!WriteFileAtomically(path, StateDumpText(m_Engine), error)) {
        error = "cannot write the state dump: " + error;
        return false;
    }
    return true;
}

bool HeadlessDriver::WriteShot(const std::string& path, std::string& error) const {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(m_Options.fontPath, ec)) {
        error = "cannot write " + path + ": font not found: " + m_Options.fontPath +
                "; pass a TrueType font with --font PATH";
        return false;
    }
    DrawList list;
    m_Engine.BuildDrawList(list);
    if (!WriteDrawListPng(list, m_Engine.textures(), m_Options.fontPath, m_Options.boldFontPath, path,
                          error)) {
        error = "cannot write " + path + ": " + error;
        return false;
    }
    return true;
}

void HeadlessDriver::AddBuiltInCommands() {
    AddCommand("frames", [this](const Args& args) -> std::variant<Action, std::string> {
        auto count = args.size() == 1 ? ParseCount(args[0]) : std::nullopt;
        if (!count) return WrongArgs("frames N") + " with N a whole number of frames";
        return [this, n = *count] {
            Step(n);
            return Outcome::Continue();
        };
    });
    AddCommand("wait", [this](const Args& args) -> std::variant<Action, std::string> {
        auto seconds = args.size() == 1 ? ParseReal(args[0]) : std::nullopt;
        if (!seconds || *seconds < 0 ||
            *seconds * HeadlessPlatform::FRAMES_PER_SECOND > MAX_FRAMES_PER_COMMAND)
            return WrongArgs("wait S") + " with S seconds, 0 or more";
        // 0.7 s is 42 frames, though 0.7 × 60 is a hair above 42 in binary.
        const long frames = long(std::ceil(*seconds * HeadlessPlatform::FRAMES_PER_SECOND - 1e-9));
        return [this, frames] {
            Step(frames);
            return Outcome::Continue();
        };
    });
    using Push = void (Input::*)(int, Vector2);
    const std::pair<const char*, Push> touches[] = {
        {"down", &Input::PushDown}, {"move", &Input::PushMove}, {"up", &Input::PushUp}};
    for (const auto& [name, push] : touches) {
        AddCommand(
            name,
            [this, name = std::string(name), push](const Args& args) -> std::variant<Action, std::string> {
                auto x = args.size() == 2 ? ParseReal(args[0]) : std::nullopt;
                auto y = args.size() == 2 ? ParseReal(args[1]) : std::nullopt;
                if (!x || !y) return WrongArgs(name + " X Y") + " with X and Y in screen pixels";
                return [this, push, at = Vector2{float(*x), float(*y)}] {
                    (m_Engine.input().*push)(0, ToEngine(at.x, at.y));
                    Step(1);
                    return Outcome::Continue();
                };
            });
    }
    AddCommand("focus", [this](const Args& args) -> std::variant<Action, std::string> {
        if (args.size() != 1 || (args[0] != "0" && args[0] != "1"))
            return WrongArgs("focus 0") + " or 'focus 1'";
        return [this, focus = args[0] == "1"] {
            m_Engine.DispatchFocus(focus);
            return Outcome::Continue();
        };
    });
    AddCommand("back", [this](const Args& args) -> std::variant<Action, std::string> {
        if (!args.empty()) return WrongArgs("back");
        return [this] {
            m_Engine.input().PushBack();
            Step(1);
            return Outcome::Continue();
        };
    });
    AddCommand("tap", [this](const Args& args) -> std::variant<Action, std::string> {
        if (args.size() != 1) return WrongArgs("tap NAME");
        return [this, name = args[0]] {
            GameObject* control = m_Engine.FindObject(name);
            if (!control || !control->activeInHierarchy())
                return Outcome::Stop(EXIT_USAGE, "no active object named '" + name + "'");
            if (!m_Engine.eventSystem().Press(control))
                return Outcome::Stop(EXIT_USAGE, "'" + name + "' is not a control that takes a tap now");
            Step(1);
            return Outcome::Continue();
        };
    });
    AddCommand("dump", [this](const Args& args) -> std::variant<Action, std::string> {
        if (args.size() != 1) return WrongArgs("dump FILE");
        return [this, path = args[0]] {
            std::string error;
            if (!WriteDump(path, error)) return Outcome::Stop(EXIT_FAILURE_RUNTIME, error);
            return Outcome::Continue();
        };
    });
    AddCommand("shot", [this](const Args& args) -> std::variant<Action, std::string> {
        if (args.size() != 1) return WrongArgs("shot FILE");
        return [this, path = args[0]] {
            std::string error;
            if (!WriteShot(path, error)) return Outcome::Stop(EXIT_FAILURE_RUNTIME, error);
            return Outcome::Continue();
        };
    });
    AddCommand("quit", [this](const Args& args) -> std::variant<Action, std::string> {
        if (!args.empty()) return WrongArgs("quit");
        return [this] {
            m_Engine.RunQuitPath();
            return Outcome::Stop(EXIT_OK);
        };
    });
}

int HeadlessDriver::RunScript(std::istream& in) {
    struct Line {
        int number;
        Action action;
    };
    std::vector<Line> lines;
    std::string text;
    size_t bytes = 0;
    for (int number = 1; std::getline(in, text); ++number) {
        bytes += text.size() + 1;
        if (bytes > MAX_SCRIPT_BYTES) {
            std::cerr << "tolm: script line " << number << ": the script is larger than 16 MiB\n";
            return EXIT_USAGE;
        }
        auto tokens = Tokens(text);
        if (tokens.empty()) continue;
        auto command = m_Commands.find(tokens[0]);
        if (command == m_Commands.end()) {
            std::cerr << "tolm: script line " << number << ": unknown command '" << tokens[0] << "'\n";
            return EXIT_USAGE;
        }
        auto parsed = command->second(Args(tokens.begin() + 1, tokens.end()));
        if (auto* error = std::get_if<std::string>(&parsed)) {
            std::cerr << "tolm: script line " << number << ": " << *error << "\n";
            return EXIT_USAGE;
        }
        lines.push_back({number, std::move(std::get<Action>(parsed))});
    }
    for (auto& line : lines) {
        Outcome outcome = line.action();
        if (outcome.stop) {
            if (outcome.exitCode != EXIT_OK && !outcome.message.empty())
                std::cerr << "tolm: script line " << line.number << ": " << outcome.message << "\n";
            return outcome.exitCode;
        }
        // The game itself asked to quit: leave as the window would.
        if (m_Engine.quitRequested()) {
            m_Engine.RunQuitPath();
            return EXIT_OK;
        }
    }
    return EXIT_OK;
}

int HeadlessDriver::RunScriptFile(const std::string& path) {
    if (path == "-") return RunScript(std::cin);
    std::ifstream file(path);
    if (!file) {
        std::cerr << "tolm: cannot read the script " << path << "\n";
        return EXIT_USAGE;
    }
    return RunScript(file);
}

int HeadlessDriver::RunUntilBooted() {
    for (long i = 0; i < BOOT_TIMEOUT_FRAMES && !IsBootDone(m_Engine) && !m_Engine.quitRequested(); ++i)
        Step(1);
    if (!IsBootDone(m_Engine)) {
        std::cerr << "tolm: the game did not finish booting within 60 s\n";
        return EXIT_TIMED_OUT;
    }
    Step(FRAMES_AFTER_BOOT);
    return EXIT_OK;
}

}  // namespace Tolm
