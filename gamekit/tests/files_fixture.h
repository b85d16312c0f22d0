#pragma once
// What the kit's file tests share: a fresh folder as the working directory, and a watchdog that turns
// an open or a read that blocks into a failure that says so instead of a hung test run.
#include "gamekit/fio.h"
#include "gamekit/internal/overlay_testing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace Kit::FilesTesting {

// Each test in a folder of its own, the working directory meanwhile; the overlay off and empty.
class Folder : public testing::Test {
public:
    static void WriteFile(const std::string& name, std::string_view bytes)
    {
        std::ofstream(name, std::ios::binary) << bytes;
    }
    static std::string ReadFile(const std::string& name)
    {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

protected:
    void SetUp() override
    {
        oldDirectory = std::filesystem::current_path();
        std::string pattern = testing::TempDir() + "fio_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory = pattern;
        std::filesystem::current_path(directory);
        FIO::IOcheck = true;
        FIO::EOF = false;
        OverlayTesting::Use(false);
    }
    void TearDown() override
    {
        OverlayTesting::Use(false);
        OverlayTesting::UseTemporaryFiles(false);
        std::filesystem::current_path(oldDirectory);
        std::error_code ignored;
        std::filesystem::permissions(directory, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(directory, ignored);
        FIO::IOcheck = true;
    }

    const std::filesystem::path& Directory() const { return directory; }

private:
    std::filesystem::path oldDirectory;
    std::filesystem::path directory;
};

// Ends the test program with a line naming what it was doing when that takes longer than limit.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit) : thread([this, limit] { Watch(limit); }) {}
    ~Watchdog()
    {
        {
            std::lock_guard hold(lock);
            done = true;
        }
        wake.notify_one();
        thread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    void Doing(std::string what)
    {
        std::lock_guard hold(lock);
        doing = std::move(what);
    }

private:
    void Watch(std::chrono::seconds limit)
    {
        std::unique_lock hold(lock);
        if (wake.wait_for(hold, limit, [this] { return done; }))
            return;
        std::fprintf(stderr, "blocked for %lld s in: %s; it must fail at once instead\n",
                     static_cast<long long>(limit.count()), doing.c_str());
        std::fflush(stderr);
        std::_Exit(1);
    }

    std::mutex lock;
    std::condition_variable wake;
    bool done = false;  // Guarded by lock.
    std::string doing;  // Guarded by lock.
    std::thread thread; // Last: it starts with the fields above built.
};

} // namespace Kit::FilesTesting
