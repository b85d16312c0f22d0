// The sound stand-in's wave loading on any bytes, through the real call the games make: the file is
// read, checked, loaded, converted to the device's format and queued on SDL's silent driver. A
// damaged file must give FALSE and a reason, never a crash.
#include "fuzz/fuzz_file.h"
#include "gamekit/platform/platform.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string name = "fuzz-sound.wav";
    if (!FuzzFile::Write(name, data, size))
        return 0;
    std::string error;
    if (!Platform::PlayWave(name.c_str(), true, error) && error.empty())
        std::abort();
    return 0;
}
