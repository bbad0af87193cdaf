// One idle frame of the booted game, without and with a remote-configuration request in flight to
// a server that never answers: the two should cost the same, since no frame waits on the network.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/HeadlessGame.h"
#include "services/Consts.h"
#include "services/PrefsUtils.h"
#include "services/RemoteConfigure.h"
#include "support/LoopbackHttpServer.h"

namespace {

using namespace Tolm;

void BM_IdleFrameWhileARemoteFetchStalls(benchmark::State& state) {
    const bool stalled = state.range(0) != 0;
    Testing::LoopbackHttpServer server(
        {.behaviour = Testing::LoopbackHttpServer::Behaviour::Silent, .lifetime = std::chrono::seconds(120)});
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "tolm-bench-XXXXXX").string();
    const std::string dataDir = mkdtemp(pattern.data()) ? pattern : fs::temp_directory_path().string();
    {
        GameSetup setup = GameSetup::For(dataDir, std::string(TOLM_SOURCE_DIR) + "/assets");
        if (stalled) setup.standIns.remoteConfigUrl = server.Url();
        setup.standIns.waitForTransfers = false;  // as in the window
        setup.standIns.remoteConfigLimits.totalTimeoutSeconds = 600;
        setup.standIns.remoteConfigLimits.lowSpeedSeconds = 600;
        HeadlessGame game(std::move(setup));
        PrefsUtils::SetBool(Consts::PREFS_SHOWN_TUTORIAL, true);
        if (!game.driver().RunUntil(GameState::Playing, 60)) return state.SkipWithError("no play");
        if (stalled) RemoteConfigure::Instance()->FetchData();
        game.driver().Step(10);
        for (auto _ : state) game.driver().Step(1);
        if (stalled && RemoteConfigure::Instance()->hasCompletedFetch())
            state.SkipWithError("the request did not stall");
    }
    std::error_code ignored;
    fs::remove_all(dataDir, ignored);
}
BENCHMARK(BM_IdleFrameWhileARemoteFetchStalls)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
