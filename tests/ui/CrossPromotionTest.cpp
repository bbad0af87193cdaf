/*
 * Plays the cross-promotion panel in the headless game, from its configuration through the picture
 * downloads to taps on its pages. A typical test puts a loopback server's addresses into the
 * remote configuration and restarts twice: the first start finds no pictures and downloads them,
 * the second finds them in the data folder and may show the panel. That folder is what carries
 * over between starts, so the order of configuring, restarting and waiting for downloads matters.
 * Game time is virtual while downloads take real time, which is why waiting for them has its own
 * helper. The server's request count shows whether a picture was fetched again or taken from disk.
 */
#include "ui/CrossPromotionController.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include "engine/Engine.h"
#include "engine/Logger.h"
#include "engine/PageScroll.h"
#include "engine/Ui.h"
#include "flow/GameManager.h"
#include "pieces/PlayerInput.h"
#include "platform/standins/StandIns.h"
#include "support/GameFixture.h"
#include "support/LoopbackHttpServer.h"
#include "ui/CrossPromotion_AdPage.h"
#include "ui/GUIPausePopup.h"
#include "ui/GameDisplay.h"

namespace Tolm {
namespace {

using Testing::LoopbackHttpServer;

// A PNG of a colour band picture, as a store's promotion art would be.
std::string Png(int width, int height, Color color) {
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
            // Brightness runs from 0.6 in the top row to just under 1 in the bottom one, so a
            // channel of 1.0 goes from 153 up and cannot overflow the byte.
            const float shade = 0.6f + 0.4f * float(y) / float(height);
            p[0] = uint8_t(color.r * shade * 255);
            p[1] = uint8_t(color.g * shade * 255);
            p[2] = uint8_t(color.b * shade * 255);
            p[3] = 255;
        }
    std::string out;
    // The writer takes a plain function pointer, so the lambda captures nothing and reaches `out`
    // through the context argument.
    stbi_write_png_to_func([](void* context, void* data,
                              int size) { static_cast<std::string*>(context)->append((char*)data, size); },
                           &out, width, height, 4, pixels.data(), width * 4);
    return out;
}

struct Ad {
    std::string storeUrl;
    std::string imageUrl;
};

// The order of `ads` becomes the order of the pages: the second entry is the one behind
// CrossPromotionPage2.
std::string Configs(int enable, const std::vector<Ad>& ads) {
    nlohmann::ordered_json document;
    document["enable"] = enable;
    document["ads"] = nlohmann::ordered_json::array();
    for (size_t i = 0; i < ads.size(); ++i)
        document["ads"].push_back({{"name", "app" + std::to_string(i + 1)},
                                   {"store_url", ads[i].storeUrl},
                                   {"image_url", ads[i].imageUrl}});
    return document.dump();
}

class CrossPromotionGame : public Testing::GameTest {
protected:
    // The next starts fetch the bundled remote configuration with these pages in it.
    void Configure(const std::string& configs) { SetRemoteParameter("cross_promotion", configs); }
    // Looked up afresh on each call, because a reference kept across Restart would belong to the
    // earlier process.
    CrossPromotionController& Panel() { return *Game().crossPromotion(); }
    // Downloads run on real time: frames go on until the last one has finished.
    void FinishDownloads() {
        // Shorter than the loopback server's default lifetime of 30 seconds, so a stuck download
        // is reported while its server is still up.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(25);
        while (Panel().downloadsInFlight() > 0 && std::chrono::steady_clock::now() < end) {
            Frames(1);
            // Virtual frames take next to no real time; the pause gives the download some between
            // them.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // The assertion leaves this helper, not the test that called it.
        ASSERT_EQ(Panel().downloadsInFlight(), 0) << "the downloads did not finish";
    }
    std::vector<std::string> Pictures() {
        std::vector<std::string> names;
        // With an error code a folder that does not exist yields an empty list instead of an
        // exception, so tests can ask before anything has been stored.
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(DataFile("crossPromotion"), ec))
            names.push_back(entry.path().filename().string());
        // Directory order is unspecified; sorting makes the result repeatable.
        std::sort(names.begin(), names.end());
        return names;
    }
    void Back() {
        E().input().PushBack();
        // The key is queued as input, and the frame lets the game act on it.
        Frames(1);
    }
    float DotAlpha(int index) { return Panel().dots().at(size_t(index))->alpha(); }
};

// Of the three array entries the number 7 is skipped, while the object without addresses is kept
// with empty fields, hence two ads. An unusable document, or an `enable` of the wrong type, gives
// the disabled state and no exception.
TEST(CrossPromotionConfigs, ReadsTheDocumentAndDisablesAnythingElse) {
    const CrossPromotionConfigs read = CrossPromotionConfigs::Parse(
        R"({"enable":1,"ads":[{"name":"a","store_url":"https://s/a","image_url":"http://i/a.png"},7,{"name":"b"}]})");
    EXPECT_EQ(read.enable, 1);
    ASSERT_EQ(read.ads.size(), 2u);
    EXPECT_EQ(read.ads[0].store_url, "https://s/a");
    EXPECT_EQ(read.ads[0].image_url, "http://i/a.png");
    EXPECT_EQ(read.ads[1].name, "b");
    EXPECT_EQ(read.ads[1].image_url, "");
    for (const char* bad : {"", "[]", "{", "nonsense", R"({"enable":"1"})"}) {
        const CrossPromotionConfigs configs = CrossPromotionConfigs::Parse(bad);
        EXPECT_EQ(configs.enable, 0) << bad;
        EXPECT_TRUE(configs.ads.empty()) << bad;
    }
}

TEST_F(CrossPromotionGame, FileNamesAreTheLowerCaseMd5OfTheImageUrl) {
    EXPECT_EQ(Panel().Md5Sum(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Panel().Md5Sum("abc"), "900150983cd24fb0d6963f7d28e17f72");
    // The folder path ends in a slash and lies in this test's own data folder, so pictures of one
    // test cannot reach another.
    EXPECT_EQ(CrossPromotionController::FILE_PATH, data.path() + "/crossPromotion/");
}

// The state without Configure: the other game tests have to switch the panel on through the remote
// parameter.
TEST_F(CrossPromotionGame, TheBuiltInPagesAreDisabled) {
    EXPECT_FALSE(Panel().CanShowCrossPromotion());
    EXPECT_EQ(Panel().configs().enable, 0);
    EXPECT_FALSE(Panel().isShowing);
}

TEST_F(CrossPromotionGame, MissingPicturesAreDownloadedNowAndThePanelOfferedAtTheNextStart) {
    LoopbackHttpServer server({.paths = {{"/a.png", Png(300, 200, Color::Rgb(40, 120, 220))},
                                         {"/b.png", Png(300, 200, Color::Rgb(230, 120, 40))}}});
    ASSERT_TRUE(server.ok());
    Configure(Configs(1, {{"https://example.org/app/a", server.Url("/a.png")},
                          {"https://example.org/app/b", server.Url("/b.png")}}));
    // The pictures are missing at this start, so the panel stays away even though the pages are
    // enabled.
    Restart();
    EXPECT_FALSE(Panel().isShowing);
    FinishDownloads();
    EXPECT_EQ(Pictures().size(), 2u);
    // An MD5 in hexadecimal is 32 characters, so the name is the bare digest with no extension.
    EXPECT_EQ(Pictures()[0].size(), 32u);

    Restart();
    ASSERT_TRUE(Panel().isShowing);
    // While the panel is up the board takes no touches.
    EXPECT_FALSE(Game().input()->canTouch());
    ASSERT_EQ(Panel().pages().size(), 2u);
    EXPECT_EQ(Panel().pages()[1]->storeUrl(), "https://example.org/app/b");
    // Lets the dots settle before their alpha is compared: 1.0 marks the current page, 0.4 the
    // others.
    Seconds(0.3);
    EXPECT_FLOAT_EQ(DotAlpha(0), 1.0f);
    EXPECT_FLOAT_EQ(DotAlpha(1), 0.4f);
    Shot(ScreenshotPath("cross-promotion-page-1.png"));

    // A swipe to the left turns the page and is no press of the page it started on.
    Down({360, 600});
    // The finger travels 300 of the screen's 720 pixels, in two moves so that the panel sees a
    // drag and not a jump.
    Move({240, 600});
    Move({60, 600});
    Up({60, 600});
    Seconds(0.4);
    EXPECT_EQ(Game().crossPromotion()->dots().size(), 2u);
    EXPECT_FLOAT_EQ(DotAlpha(0), 0.4f);
    EXPECT_FLOAT_EQ(DotAlpha(1), 1.0f);
    // No link was opened, so the release at the end of the swipe did not count as a press.
    EXPECT_TRUE(Services().links().opened().empty());
    Shot(ScreenshotPath("cross-promotion-page-2.png"));

    // A tap opens the page's store link; coming back to the game closes the panel.
    EXPECT_TRUE(Tap("CrossPromotionPage2"));
    EXPECT_EQ(Services().links().opened(), (std::vector<std::string>{"https://example.org/app/b"}));
    Focus(false);
    Focus(true);
    Seconds(0.6);
    EXPECT_FALSE(Panel().isShowing);
    EXPECT_TRUE(Game().input()->canTouch());
    // One request for each of the two pictures: the start that showed the panel read them from
    // disk.
    EXPECT_EQ(server.requestCount(), 2);
}

TEST_F(CrossPromotionGame, TheBackKeyClosesThePanelWithoutPausingAndIsNothingWhileItIsHidden) {
    LoopbackHttpServer server({.body = Png(64, 64, Color::Rgb(200, 40, 90))});
    Configure(Configs(1, {{"https://example.org/app/a", server.Url("/a.png")}}));
    Restart();
    FinishDownloads();
    // The second start finds the stored picture, which is what makes the panel appear.
    Restart();
    ASSERT_TRUE(Panel().isShowing);
    Seconds(0.5);
    Back();
    Seconds(0.6);
    EXPECT_FALSE(Panel().isShowing);
    EXPECT_TRUE(Game().input()->canTouch());
    // The key that closed the panel must not also have reached the pause popup.
    EXPECT_FALSE(Game().display()->references().pausePopup->isShown());
    // Hidden, the panel leaves the key to the pause popup, whose board stays blocked.
    Back();
    Seconds(0.6);
    EXPECT_TRUE(Game().display()->references().pausePopup->isShown());
    EXPECT_FALSE(Game().input()->canTouch());
}

// The panel is modal: the house banner, asked for at once from the third start on, stays under
// its dimming and shows again once the panel has gone.
TEST_F(CrossPromotionGame, TheHouseBannerStaysUnderThePanel) {
    LoopbackHttpServer server({.body = Png(64, 64, Color::Rgb(200, 40, 90))});
    Configure(Configs(1, {{"https://example.org/app/a", server.Url("/a.png")}}));
    // Takes effect at the next start, so it has to come before Restart.
    SetAds(AdsMode::House);
    Restart();
    FinishDownloads();
    // SetUp made the first start and the Restart above the second, so this is the third, from
    // which the banner is asked for.
    Restart();
    ASSERT_TRUE(Panel().isShowing);
    // Waits at most 120 frames, two seconds of game time, for the banner to exist; without it the
    // pixel count of 0 below would prove nothing.
    for (int i = 0; i < 2 * FRAMES_PER_SECOND && !E().FindObject("HouseBanner"); ++i) Frames(1);
    ASSERT_NE(E().FindObject("HouseBanner"), nullptr);
    Seconds(0.5);
    // The banner's text colour, undimmed, in the bottom strip where the banner lies.
    auto bannerTextPixels = [this] {
        const std::string path = DataFile("banner.png");
        // A failed shot or load gives -1, which neither the check for 0 nor the one for more than
        // 100 accepts.
        if (!Shot(path)) return -1;
        int width = 0, height = 0, channels = 0;
        unsigned char* rgba = stbi_load(path.c_str(), &width, &height, &channels, 4);
        if (!rgba) return -1;
        int count = 0;
        for (int y = height - 100; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const unsigned char* p = rgba + (size_t(y) * size_t(width) + size_t(x)) * 4;
                // Adds 1 for a pixel within 11 of the text colour in each channel: (239, 200, 40)
                // counts, while the same text dimmed to half does not.
                count += std::abs(p[0] - 250) < 12 && std::abs(p[1] - 189) < 12 && std::abs(p[2] - 51) < 12;
            }
        stbi_image_free(rgba);
        return count;
    };
    EXPECT_EQ(bannerTextPixels(), 0) << "the banner draws over the panel";
    Back();
    Seconds(0.6);
    ASSERT_FALSE(Panel().isShowing);
    // The same count finds the text once the panel has gone, which shows that the earlier 0 came
    // from the dimming and not from a wrong colour or strip.
    EXPECT_GT(bannerTextPixels(), 100);
}

TEST_F(CrossPromotionGame, AFailedDownloadLeavesNoFileAndNoPanel) {
    const std::string picture = Png(200, 100, Color::Rgb(90, 200, 90));
    struct Case {
        const char* what;
        LoopbackHttpServer::Options options;
    };
    // Each case fails at a different point. The error status carries a good picture, so the status
    // alone must refuse it. The damaged picture keeps 60 bytes, enough for the PNG signature and
    // header of 33, so a look at the header would not find the fault. The 4000 by 8 picture has
    // 32000 pixels, fewer than the 60000 of the 300 by 200 one accepted above, so its width is
    // what counts.
    const Case cases[] = {
        {"an error status", {.status = 500, .body = picture}},
        {"a truncated body", {.behaviour = LoopbackHttpServer::Behaviour::Truncated, .body = picture}},
        {"a body over the cap",
         {.behaviour = LoopbackHttpServer::Behaviour::Huge, .hugeBytes = 3 * 1024 * 1024}},
        {"bytes that are no picture", {.body = "<html>not a picture</html>"}},
        {"a damaged picture", {.body = picture.substr(0, 60) + std::string(400, 'x')}},
        {"a picture too large to hold", {.body = Png(4000, 8, Color::Rgb(1, 2, 3))}},
    };
    for (const Case& c : cases) {
        // A new server for each case starts the request count at 0.
        LoopbackHttpServer server(c.options);
        Configure(Configs(1, {{"https://example.org/app/a", server.Url("/a.png")}}));
        // Opened before Restart, so that it also catches what the download logs during the start.
        Logger::ScopedCapture log;
        Restart();
        FinishDownloads();
        EXPECT_TRUE(Pictures().empty()) << c.what;
        EXPECT_TRUE(log.Contains("Error while downloading the image " + server.Url("/a.png") + " | "))
            << c.what;
        Restart();
        EXPECT_FALSE(Panel().isShowing) << c.what;
        FinishDownloads();
        // One request per start: a failure is not remembered, and the picture is asked for again.
        EXPECT_EQ(server.requestCount(), 2) << c.what << ": tried again at the next start";
        EXPECT_TRUE(Pictures().empty()) << c.what;
    }
}

TEST_F(CrossPromotionGame, TwoEntriesWithOneImageShareOneFileAndOneDownload) {
    LoopbackHttpServer server({.body = Png(120, 60, Color::Rgb(250, 200, 30))});
    Configure(Configs(1, {{"https://example.org/app/a", server.Url("/same.png")},
                          {"https://example.org/app/b", server.Url("/same.png")}}));
    Restart();
    FinishDownloads();
    // The file name comes from the image address, so equal addresses mean one file and one
    // request, yet each entry still gets its own page.
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_EQ(Pictures().size(), 1u);
    Restart();
    ASSERT_TRUE(Panel().isShowing);
    EXPECT_EQ(Panel().pages().size(), 2u);
}

TEST_F(CrossPromotionGame, ADisabledConfigurationDownloadsButNeverShows) {
    LoopbackHttpServer server({.body = Png(120, 60, Color::Rgb(30, 200, 250))});
    Configure(Configs(0, {{"https://example.org/app/a", server.Url("/a.png")}}));
    Restart();
    FinishDownloads();
    // `enable` governs showing, not fetching: the picture is stored although the panel stays
    // hidden.
    EXPECT_EQ(Pictures().size(), 1u);
    Restart();
    EXPECT_FALSE(Panel().isShowing);
    EXPECT_FALSE(Panel().CanShowCrossPromotion());
    EXPECT_TRUE(Game().input()->canTouch());
}

TEST_F(CrossPromotionGame, AStoredPictureThatNoLongerDecodesIsDeletedAndFetchedAgain) {
    LoopbackHttpServer server({.body = Png(120, 60, Color::Rgb(30, 200, 250))});
    Configure(Configs(1, {{"https://example.org/app/a", server.Url("/a.png")}}));
    Restart();
    FinishDownloads();
    ASSERT_EQ(Pictures().size(), 1u);
    // Overwrites the picture under its own name, so the file is present but unreadable. The
    // temporary stream closes at the end of the statement, which puts the bytes on disk before
    // Restart.
    std::ofstream(DataFile("crossPromotion/" + Pictures()[0]), std::ios::trunc) << "damaged";
    Restart();
    EXPECT_FALSE(Panel().isShowing);
    FinishDownloads();
    // The first download and the one that replaced the damaged file.
    EXPECT_EQ(server.requestCount(), 2);
    Restart();
    EXPECT_TRUE(Panel().isShowing);
}

TEST_F(CrossPromotionGame, HostileStoreLinksNeverReachTheSystemOpener) {
    LoopbackHttpServer server({.body = Png(120, 60, Color::Rgb(130, 100, 250))});
    // Covers other schemes, control characters, a link of 10260 characters and one that starts
    // with a dash. The literal with \x01 is split because a `b` directly after it would be read as
    // another hexadecimal digit.
    const std::vector<std::string> links = {"javascript:alert(1)",
                                            "file:///etc/passwd",
                                            "https://example.org/a\x01"
                                            "b",
                                            "https://example.org/a\nb",
                                            "https://example.org/" + std::string(10 * 1024, 'a'),
                                            "-https://example.org/a"};
    std::vector<Ad> ads;
    // The shared image address makes one download enough for all six pages.
    for (const std::string& link : links) ads.push_back({link, server.Url("/a.png")});
    Configure(Configs(1, ads));
    Restart();
    FinishDownloads();
    Restart();
    ASSERT_TRUE(Panel().isShowing);
    Seconds(0.5);
    // Opened after the panel is up, so the errors counted below come from the taps alone.
    Logger::ScopedCapture log;
    for (size_t i = 0; i < links.size(); ++i)
        EXPECT_TRUE(Tap("CrossPromotionPage" + std::to_string(i + 1))) << i;
    EXPECT_TRUE(Services().links().opened().empty());
    // The taps themselves succeed; each link is refused with exactly one logged error, six in all.
    EXPECT_EQ(log.errors().size(), links.size());
}

}  // namespace
}  // namespace Tolm
