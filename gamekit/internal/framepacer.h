#pragma once
// When the window thread may copy the next change to the window: at most one present a frame in
// steady drawing, but a change after a still spell shows at once even when another was shown just
// before it (a falling block's step, then a key's answer 5 ms later).
#include <algorithm>
#include <chrono>

namespace Kit::FramePacer {

using Clock = std::chrono::steady_clock;

class Pacer {
public:
    Pacer(Clock::duration frame, Clock::time_point now) : frame_(frame), due_(now - frame) {}

    bool Ready(Clock::time_point now) const { return now >= due_; }

    // How long until Ready, zero when it is.
    Clock::duration Wait(Clock::time_point now) const
    {
        return std::max(Clock::duration::zero(), due_ - now);
    }

    // Each present moves the due time a frame on from the later of itself and a frame before now: a
    // credit of one present builds up while nothing is shown, and no more.
    void Presented(Clock::time_point now) { due_ = std::max(due_, now - frame_) + frame_; }

private:
    Clock::duration frame_;
    Clock::time_point due_;
};

} // namespace Kit::FramePacer
