/*
 * Builds and drives the engine tests run on, over a temporary data folder and a clock that moves a
 * frame at a time.
 */
#include "support/EngineFixture.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/files/PosixFiles.h"

namespace Tolm::Testing {

PlatformServices& FakePlatform::services() {
    assert(servicesOverride && "this test gave the fake platform no services");
    return *servicesOverride;
}

Files& FakePlatform::files() {
    return filesOverride ? *filesOverride : SystemFiles();
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tolm-test-XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    assert(made && "mkdtemp failed");
    m_Path = made;
}

TempDir::~TempDir() {
    // The error is dropped, since a throw from this destructor would end the test run.
    std::error_code ignored;
    std::filesystem::remove_all(m_Path, ignored);
}

void EngineTest::Boot(EngineSettings settings) {
    // The old engine goes first, so two never share the data folder.
    engine.reset();
    if (settings.dataDir == ".") settings.dataDir = dataDir.path();
    if (settings.assetsDir == "assets") settings.assetsDir = SourcePath("assets");
    settings.headless = true;
    m_Settings = settings;
    engine = std::make_unique<Engine>(platform, settings);
}

void EngineTest::Step(int frames) {
    for (int i = 0; i < frames; ++i) {
        platform.realSeconds += FRAME;
        engine->Frame(FRAME);
    }
}

void EngineTest::StepSeconds(float seconds) {
    // The small margin keeps a rounding excess from adding a frame: 0.6 seconds gives 36, not 37.
    Step(int(std::ceil(seconds * 60.0f - 1e-4f)));
}

std::string SourcePath(const std::string& relative) {
    return std::string(TOLM_SOURCE_DIR) + "/" + relative;
}

}  // namespace Tolm::Testing
