// The window's pace of presents: one a frame while drawing goes on, at once after a still spell.
#include "gamekit/internal/framepacer.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Kit::FramePacer::Clock;
using Kit::FramePacer::Pacer;

constexpr Clock::duration FRAME = 16ms;

// Presents a change at each of the given times, as soon as the pacer lets it; the times shown.
std::vector<Clock::duration> Shown(std::initializer_list<Clock::duration> changes)
{
    const Clock::time_point start{};
    Pacer pacer(FRAME, start);
    std::vector<Clock::duration> shown;
    for (const Clock::duration change : changes) {
        const Clock::time_point at = start + change + pacer.Wait(start + change);
        EXPECT_TRUE(pacer.Ready(at));
        pacer.Presented(at);
        shown.push_back(at - start);
    }
    return shown;
}

TEST(FramePacer, AChangeAfterAStillSpellShowsAtOnceEvenRightAfterAnother)
{
    struct Case {
        const char* what;
        std::initializer_list<Clock::duration> changes;
        std::vector<Clock::duration> shown;
    };
    const Case cases[] = {
        {"the first picture", {0ms}, {0ms}},
        {"a step, then a key's answer 5 ms later", {100ms, 105ms}, {100ms, 105ms}},
        // A frame after the first of the two.
        {"a third change within the frame waits", {100ms, 105ms, 108ms}, {100ms, 105ms, 116ms}},
        {"the credit is one present, no more", {100ms, 101ms, 102ms, 103ms}, {100ms, 101ms, 116ms, 132ms}},
        {"after a frame's pause the credit is back",
         {100ms, 101ms, 102ms, 200ms, 201ms},
         {100ms, 101ms, 116ms, 200ms, 201ms}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Shown(c.changes), c.shown) << c.what;
}

TEST(FramePacer, SteadyDrawingGetsAboutOnePresentAFrame)
{
    const Clock::time_point start{};
    Pacer pacer(FRAME, start);
    int presents = 0;
    for (Clock::time_point now = start; now < start + 1s; now += 1ms) // A change every millisecond.
        if (pacer.Ready(now)) {
            pacer.Presented(now);
            ++presents;
        }
    EXPECT_GE(presents, 62);
    EXPECT_LE(presents, 64); // 1000 / 16, and the one present of credit at the start.
}

} // namespace
