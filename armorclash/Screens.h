#pragma once
// The tank battle's fixed screens: the scenery and instrument frame of every battle frame, the crash
// animation, and the final page with its statistics, verdict and parade. Game thread only.
#include <array>
#include <cstdint>
#include <string_view>

namespace Screens {

// A short text: ends at its first 0, or fills all 11 characters without one.
using StringArr = std::array<char, 11>;

// Scenery, radar frame, crosshair and the three labels, over whatever is on the screen.
void Achtergrond();
// The windscreen cracking, the flash and the typed message; about ten seconds of waits.
void CrashWindow1();
// The final page; returns once the key q is read. Passes are paced like battle frames, and each
// reads the keys that wait, so q is not held up by keys typed before it.
void Lastpage(std::uint32_t AantalGedoodeTanks, std::uint32_t AantalKogelsInCard, StringArr DeNaam,
              StringArr DeKogels);

// The page's numbers and verdict, kept apart from the drawing so that they can be checked alone.
double KillPercentage(std::uint32_t kills, std::uint32_t shots);
// Whether the name earns the bonus line: it starts with "pim" or "Pim".
bool HasNameBonus(const StringArr& name);
// The verdict line for a final score (its whole part decides) and name.
std::string_view Verdict(double finalScore, const StringArr& name);

// The text of s up to its first 0.
std::string_view Text(const StringArr& s);
// s filled from text, cut to 11 characters.
StringArr ToStringArr(std::string_view text);

// Every wait of these screens and of the battle goes through this; tests record the waits instead.
using DelayProcedure = void (*)(std::uint32_t ms);
void SetDelayForTesting(DelayProcedure delay);
void Pause(std::uint32_t ms);
// What is left of a 50 ms frame after elapsed seconds, in whole milliseconds, never above 50.
std::uint32_t FrameRestMs(float elapsed);

} // namespace Screens
