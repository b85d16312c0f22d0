#pragma once
// The game's sounds: three wave files, looked up by their plain names in the working directory and
// played through the kit's sound call. Game thread only.
#include <array>
#include <cstdint>

namespace StandardSound {

enum class SoundEventEn : std::uint8_t { BOOM, Thx, Trompa };

// Flags of the platform's sound call: the name is a file; return at once while the sound plays.
constexpr std::uint32_t SND_FILENAME = 131072;
constexpr std::uint32_t SND_ASYNC = 1;

struct SoundRc {
    std::array<char, 100> fileName{}; // Ends with 0.
    std::uint32_t soundFlag = 0;
};

// Fills the sound table and makes PlaySoundEvent play; asynchronousSound: plays return at once.
// Writes a line end on the console first. Always TRUE.
bool InitSound(bool asynchronousSound);
// Plays the event's wave file; when that fails, three lines on the console name the file and the
// game goes on. Does nothing before InitSound.
void PlaySoundEvent(SoundEventEn e);
// The table entry of an event, as InitSound filled it.
const SoundRc& SoundOf(SoundEventEn e);

} // namespace StandardSound
