#include "platform/sdl/SdlAudio.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace Tolm {
namespace {

std::shared_ptr<const AudioClip> Tone(int sampleRate, float seconds) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = "tone";
    clip->sampleRate = sampleRate;
    clip->samples.resize(size_t(float(sampleRate) * seconds));
    for (size_t i = 0; i < clip->samples.size(); ++i)
        clip->samples[i] = int16_t(8000 * std::sin(float(i) * 0.05f));
    return clip;
}

// No machine that runs the tests is assumed to have a sound card: a driver that cannot open
// must end on SDL's silent one, which still mixes and times the clips.
class SilentAudio : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
        std::string info;
        ASSERT_TRUE(m_Device.Open(info)) << info;
        unsetenv("SDL_AUDIODRIVER");
    }
    SdlAudioDevice m_Device;
};

TEST_F(SilentAudio, AnUnusableDriverFallsBackToTheDummyOne) {
    EXPECT_TRUE(m_Device.isOpen());
    EXPECT_EQ(m_Device.driverName(), "dummy");
}

TEST_F(SilentAudio, ClipsOverlapAtAnySampleRate) {
    const auto a = Tone(44100, 2.0f), b = Tone(22050, 2.0f);
    m_Device.Play(a, 1.0f);
    m_Device.Play(b, 0.5f);
    m_Device.Play(a, 0.25f);  // the same clip again, while it is still sounding
    EXPECT_EQ(m_Device.playingCount(), 3);
}

TEST_F(SilentAudio, MoreClipsThanChannelsReuseTheOldest) {
    const auto clip = Tone(44100, 2.0f);
    for (int i = 0; i < SdlAudioDevice::CHANNELS + 4; ++i) m_Device.Play(clip, 1.0f);
    EXPECT_EQ(m_Device.playingCount(), SdlAudioDevice::CHANNELS);
}

TEST_F(SilentAudio, UnplayableClipsAreIgnored) {
    auto empty = std::make_shared<AudioClip>();
    auto badRate = std::make_shared<AudioClip>(*Tone(44100, 0.1f));
    badRate->sampleRate = 0;
    m_Device.Play(nullptr, 1.0f);
    m_Device.Play(empty, 1.0f);
    m_Device.Play(badRate, 1.0f);
    m_Device.Play(badRate, 1.0f);
    EXPECT_EQ(m_Device.playingCount(), 0);
    m_Device.Play(Tone(44100, 1.0f), NAN);  // plays, silently
    EXPECT_EQ(m_Device.playingCount(), 1);
}

TEST_F(SilentAudio, TheSilentDriverClosesWhileNothingPlaysAndOpensForTheNextSound) {
    m_Device.Idle(100.0);
    m_Device.Idle(100.0 + SdlAudioDevice::SILENT_SECONDS / 2);
    EXPECT_FALSE(m_Device.isSuspended());
    m_Device.Idle(100.0 + SdlAudioDevice::SILENT_SECONDS);
    EXPECT_TRUE(m_Device.isSuspended());
    EXPECT_TRUE(m_Device.isOpen());
    m_Device.Play(Tone(44100, 2.0f), 1.0f);
    EXPECT_FALSE(m_Device.isSuspended());
    EXPECT_EQ(m_Device.playingCount(), 1);
    m_Device.Idle(200.0);  // still sounding
    m_Device.Idle(200.0 + SdlAudioDevice::SILENT_SECONDS);
    EXPECT_FALSE(m_Device.isSuspended());
}

// The silence close runs on a thread of its own (it waits out the driver's sleep); whatever comes
// next, at once or passes later, finds the device closed cleanly and in the state it asks for.
TEST_F(SilentAudio, WhatFollowsTheSilenceCloseWaitsForIt) {
    enum class Next { Play, Close, Reopen, IdleUntilClosed };
    for (const Next next : {Next::Play, Next::Close, Next::Reopen, Next::IdleUntilClosed}) {
        SCOPED_TRACE(int(next));
        std::string info;
        setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
        ASSERT_TRUE(m_Device.Open(info)) << info;
        unsetenv("SDL_AUDIODRIVER");
        m_Device.Play(Tone(44100, 0.01f), 1.0f);
        for (int pass = 0; pass < 200 && m_Device.playingCount() > 0; ++pass)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        m_Device.Idle(100.0);
        m_Device.Idle(100.0 + SdlAudioDevice::SILENT_SECONDS);
        ASSERT_TRUE(m_Device.isSuspended());
        EXPECT_EQ(m_Device.playingCount(), 0);
        switch (next) {
            case Next::Play:
                m_Device.Play(Tone(44100, 2.0f), 1.0f);
                EXPECT_FALSE(m_Device.isClosing());
                EXPECT_FALSE(m_Device.isSuspended());
                EXPECT_EQ(m_Device.playingCount(), 1);
                break;
            case Next::Close:
                m_Device.Close();
                EXPECT_FALSE(m_Device.isClosing());
                EXPECT_FALSE(m_Device.isOpen());
                break;
            case Next::Reopen:
                ASSERT_TRUE(m_Device.Open(info)) << info;
                EXPECT_FALSE(m_Device.isClosing());
                m_Device.Play(Tone(44100, 2.0f), 1.0f);
                EXPECT_EQ(m_Device.playingCount(), 1);
                break;
            case Next::IdleUntilClosed:
                for (int pass = 0; pass < 500 && m_Device.isClosing(); ++pass) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    m_Device.Idle(103.0 + pass);
                }
                EXPECT_FALSE(m_Device.isClosing());
                EXPECT_TRUE(m_Device.isSuspended());
                m_Device.Play(Tone(44100, 2.0f), 1.0f);
                EXPECT_EQ(m_Device.playingCount(), 1);
                break;
        }
        m_Device.Close();
    }
}

// Opened on its own thread, as the window does: the result, fallback included, arrives with a
// later pass; closing meanwhile waits for the thread and leaves the device closed.
TEST(SdlAudio, OpensInTheBackgroundOrClosesWhileOpening) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    SdlAudioDevice device;
    device.OpenInBackground();
    EXPECT_TRUE(device.isOpening());
    for (int pass = 0; pass < 500 && !device.isOpen(); ++pass) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        device.Idle(double(pass));
    }
    EXPECT_TRUE(device.isOpen());
    EXPECT_FALSE(device.isOpening());
    EXPECT_EQ(device.driverName(), "dummy");
    device.Play(Tone(44100, 1.0f), 1.0f);
    EXPECT_EQ(device.playingCount(), 1);

    device.OpenInBackground();
    device.Close();
    unsetenv("SDL_AUDIODRIVER");
    EXPECT_FALSE(device.isOpening());
    EXPECT_FALSE(device.isOpen());
    device.Play(Tone(44100, 1.0f), 1.0f);
    EXPECT_EQ(device.playingCount(), 0);
}

TEST(SdlAudio, ClosedDeviceIgnoresPlays) {
    SdlAudioDevice device;
    device.Play(Tone(44100, 0.5f), 1.0f);
    EXPECT_EQ(device.playingCount(), 0);
}

}  // namespace
}  // namespace Tolm
