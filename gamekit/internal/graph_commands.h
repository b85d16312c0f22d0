#pragma once
// The graph module's drawing commands: the record a drawing call fills, and its execution on the
// picture with the palette and the brushes. Shared by the module's parts, never by games.
#include "gamekit/graph.h"
#include "gamekit/internal/biasedlock.h"
#include "gamekit/internal/picture.h"
#include "gamekit/internal/raster.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <type_traits>
#include <vector>

namespace Graph::Commands {

enum CommandCode : std::uint8_t {
    GCMD_NONE = 0,
    GCMD_GETIMAGE = 1,
    GCMD_LINESTYLE = 2,
    GCMD_STDFILL = 3,
    GCMD_PALETTE = 4,
    GCMD_CLIP = 5,
    GCMD_NOCLIP = 6,
    GCMD_BKCOLOR = 7,
    GCMD_BKMODE = 8,
    GCMD_PLOT = 9,
    GCMD_RECTANGLE = 10,
    GCMD_LINE = 11,
    GCMD_ELLIPSE = 12,
    GCMD_POLYGON = 13,
    GCMD_FLOODFILL = 14,
    GCMD_ARC = 15,
    GCMD_PIE = 16,
    GCMD_CELLTEXT = 17,
    GCMD_TEXT = 18,
    GCMD_INVERT = 19,
    GCMD_PUTIMAGE = 20,
    GCMD_DELIMAGE = 21,
    GCMD_OPENDC = 22,
};

constexpr std::size_t MAX_POLYGON_POINTS = 100;
constexpr std::size_t MAX_PALETTE = 1024;
// The rectangle command's seventh parameter: fill with a solid brush whatever the fill state.
constexpr std::size_t RECT_FORCE_SOLID = 6;

// The fields every command uses come first, so that with the two events they share one cache line.
struct GraphCommand {
    std::uint8_t code = GCMD_NONE;
    std::uint32_t count = 0;  // Points of a polygon, characters of a text.
    std::uint32_t result = 0; // GetImage's handle.
    std::array<std::int32_t, 9> p{};
    std::array<Kit::Point, MAX_POLYGON_POINTS> points{};
    std::array<char, Kit::Raster::MAX_TEXT_CHARS + 1> text{};
};

// First build: a command takes the picture's lock as every other user does.
struct PictureMutex : std::mutex {
    void Enter() { lock(); }
    void Leave() { unlock(); }
};

// The picture the commands draw into.
struct Canvas {
    // First build: the drawing thread locks it for each command. Second build: the game's thread
    // enters it for each command, and every other thread (or the game's between commands) locks it.
    std::conditional_t<DIRECT_DRAW, Kit::BiasedLock, PictureMutex> pictureLock;
    Platform::Picture picture; // Written under pictureLock; the drawing side also reads it without.
};
extern Canvas canvas;

// Carries out one command on the picture; returns the part of the picture it changed. The drawing
// side only: the drawing thread in the first build, the game's in the second.
Platform::Rect Execute(GraphCommand& c);
// Makes the picture width x depth, with the default colours. Drawing side, under the picture lock.
void NewPicture(std::int32_t width, std::int32_t depth);

// Limits rects to the picture, drops the empty ones, and copies those parts of the picture into
// copy, made the picture's size first. Under the picture lock.
void CopyOut(std::vector<Platform::Rect>& rects, Platform::Picture& copy);

// The colours the next GCMD_PALETTE command installs, at most MAX_PALETTE of them. Game thread, while
// it holds the record (between BeginCommand and EndCommand).
void StagePalette(std::span<const std::uint32_t> palette);
// Fills with mask from now on. Game thread, while the drawing side is idle (after WaitCommandDone).
void SetUserMask(const std::array<std::uint8_t, 8>& mask);
// Stored images alive. Game thread, while the drawing side is idle.
std::size_t ImageCount();

// Colours a display of that many bits per pixel shows, as NumPColor reports them.
std::uint32_t ColourCountForBits(std::int32_t bits);

} // namespace Graph::Commands
