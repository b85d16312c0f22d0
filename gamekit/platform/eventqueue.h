#pragma once
// The window events a platform without a system queue of its own keeps (the null and web windows):
// pushed from any thread, waited for by the graph server thread, which can also be woken without one.
#include "gamekit/platform/platform.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>

namespace Platform {

class WindowEventQueue {
public:
    void Push(const WindowEvent& event)
    {
        {
            std::lock_guard hold(lock);
            events.push_back(event);
        }
        changed.notify_all();
    }

    // As WaitEvent: the next event, or false on time-out or a wake; timeoutMs < 0 waits without end.
    bool Wait(WindowEvent& event, std::int32_t timeoutMs)
    {
        std::unique_lock hold(lock);
        const auto ready = [this] { return !events.empty() || woken; };
        if (timeoutMs < 0)
            changed.wait(hold, ready);
        else
            changed.wait_for(hold, std::chrono::milliseconds(timeoutMs), ready);
        woken = false;
        if (events.empty())
            return false;
        event = events.front();
        events.pop_front();
        return true;
    }

    void Wake()
    {
        {
            std::lock_guard hold(lock);
            woken = true;
        }
        changed.notify_all();
    }

    void Clear()
    {
        std::lock_guard hold(lock);
        events.clear();
        woken = false;
    }

    std::size_t Size()
    {
        std::lock_guard hold(lock);
        return events.size();
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    std::deque<WindowEvent> events;
    bool woken = false;
};

} // namespace Platform
