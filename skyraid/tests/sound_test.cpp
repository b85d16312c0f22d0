// The game's sound module over the headless platform: the table, what is asked to play, and the
// three console lines when a wave file cannot be played.
#include "StandardSound.h"
#include "game_fixture.h"

#include "gamekit/platform/null_audio_control.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using SkyraidTesting::ConsoleText;
using StandardSound::InitSound;
using StandardSound::PlaySoundEvent;
using StandardSound::SoundEventEn;

constexpr const char* TROMPA_FAILED = "Sound ERROR : it seems it was not possible to play the sound\n"
                                      "       file need here! Trompa.wav\n"
                                      "       Check whether you have to file AND it is at the good place\n";

// Runs in a fresh empty working directory, where the test puts the wave files it wants.
class Sound : public SkyraidTesting::Game {
protected:
    void SetUp() override
    {
        Game::SetUp();
        home = fs::current_path();
        dir = fs::temp_directory_path() / ("skyraid_sound_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        fs::current_path(dir);
    }
    void TearDown() override
    {
        fs::current_path(home);
        fs::remove_all(dir);
    }
    void Provide(const char* name)
    {
        fs::copy_file(fs::path(SKYRAID_SOURCE_DIR) / "data" / name, dir / name);
    }
    fs::path home, dir;
};

TEST_F(Sound, TableHoldsTheFilesAndFlags)
{
    struct Case {
        SoundEventEn e;
        const char* name;
    };
    for (const bool async : {true, false}) {
        EXPECT_TRUE(InitSound(async));
        EXPECT_EQ(ConsoleText(), "\n");
        for (const Case c : {Case{SoundEventEn::BOOM, "boom.wav"}, Case{SoundEventEn::Thx, "Thx.wav"},
                             Case{SoundEventEn::Trompa, "Trompa.wav"}}) {
            SCOPED_TRACE(c.name);
            EXPECT_STREQ(StandardSound::SoundOf(c.e).fileName.data(), c.name);
            EXPECT_EQ(StandardSound::SoundOf(c.e).soundFlag, async ? 131073u : 131072u);
        }
    }
}

TEST_F(Sound, PresentFilePlaysByItsPlainNameQuietly)
{
    Provide("Trompa.wav");
    Skyraid::Sound();
    (void)ConsoleText();
    PlaySoundEvent(SoundEventEn::Trompa);
    const auto played = NullAudio::Played();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].path, "Trompa.wav");
    EXPECT_TRUE(played[0].async);
    EXPECT_TRUE(played[0].played);
    EXPECT_EQ(ConsoleText(), "");
}

TEST_F(Sound, FailuresGiveTheThreeLinesEachTime)
{
    struct Case {
        const char* what;
        bool provide;
        bool noDevice;
    };
    for (const Case c : {Case{"missing file", false, false}, Case{"no sound device", true, true}}) {
        SCOPED_TRACE(c.what);
        if (c.provide && !fs::exists(dir / "Trompa.wav"))
            Provide("Trompa.wav");
        if (c.noDevice)
            NullAudio::FailNextPlay("no sound device");
        InitSound(true);
        (void)ConsoleText();
        PlaySoundEvent(SoundEventEn::Trompa);
        EXPECT_EQ(ConsoleText(), TROMPA_FAILED);
    }
    PlaySoundEvent(SoundEventEn::Trompa);
    EXPECT_EQ(ConsoleText(), "") << "the device came back";
}

} // namespace
