#include "gamekit/internal/windowzoom.h"

namespace Kit::WindowZoom {
namespace {

// High-density screens hold the window twice over; more than that is the player's to ask for.
constexpr std::int32_t AUTOMATIC_ZOOM = 2;

bool Fits(std::int32_t width, std::int32_t height, const Room& room, std::int32_t zoom)
{
    return std::int64_t{width} * zoom <= room.width && std::int64_t{height} * zoom <= room.height;
}

} // namespace

Choice Choose(std::int32_t width, std::int32_t height, std::optional<Room> room, std::int32_t setting)
{
    if (!room)
        return {setting > 0 ? setting : 1, false};
    if (setting <= 0)
        return {Fits(width, height, *room, AUTOMATIC_ZOOM) ? AUTOMATIC_ZOOM : 1, false};
    std::int32_t zoom = setting;
    while (zoom > 1 && !Fits(width, height, *room, zoom))
        --zoom;
    return {zoom, zoom < setting};
}

} // namespace Kit::WindowZoom
