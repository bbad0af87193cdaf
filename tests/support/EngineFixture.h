// A running engine on a fake platform with a fresh data folder: virtual clock, recorded audio.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/Platform.h"

namespace Tolm::Testing {

class RecordingAudio final : public AudioDevice {
public:
    void Play(const std::shared_ptr<const AudioClip>& clip, float volume) override {
        played.push_back(clip ? clip->name : std::string());
        volumes.push_back(volume);
    }
    std::vector<std::string> played;
    std::vector<float> volumes;
};

class FakePlatform final : public Platform {
public:
    double RealSeconds() const override { return realSeconds; }
    LocalDateTime LocalNow() const override { return start.AddSeconds(realSeconds); }
    AudioDevice& audio() override { return recordedAudio; }
    PlatformServices& services() override;
    Files& files() override;

    double realSeconds = 0;
    LocalDateTime start{2026, 12, 23, 9, 0, 0};
    RecordingAudio recordedAudio;
    PlatformServices* servicesOverride = nullptr;
    Files* filesOverride = nullptr;  // null: the real file system
};

// A unique empty folder, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_Path; }

private:
    std::string m_Path;
};

class EngineTest : public ::testing::Test {
protected:
    static constexpr float FRAME = 1.0f / 60.0f;

    explicit EngineTest(EngineSettings settings = {}) { Boot(std::move(settings)); }
    ~EngineTest() override { engine.reset(); }

    // Replaces the running engine (e.g. a "next start" over the same data folder).
    void Boot(EngineSettings settings = {});
    void Restart() { Boot(m_Settings); }
    // Advances whole frames of the virtual clock.
    void Step(int frames = 1);
    void StepSeconds(float seconds);
    Engine& E() { return *engine; }

    TempDir dataDir;
    FakePlatform platform;
    std::unique_ptr<Engine> engine;

private:
    EngineSettings m_Settings;
};

std::string SourcePath(const std::string& relative);

}  // namespace Tolm::Testing
