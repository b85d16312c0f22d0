// Permission cases as a player meets them. Root passes every permission check, so as root the cases
// run as the user nobody, in a child process switched to it; as anyone else they run as they are.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace AsPlayer {

struct Who {
    uid_t uid = 0;
    gid_t gid = 0;
};

// The unprivileged user to switch to, or nothing when there is none.
inline std::optional<Who> Nobody()
{
    const passwd* user = getpwnam("nobody");
    if (user == nullptr)
        return std::nullopt;
    return Who{user->pw_uid, user->pw_gid};
}

// Makes this process the user who; false when the system refuses.
inline bool Become(const Who& who)
{
    return setgroups(0, nullptr) == 0 && setresgid(who.gid, who.gid, who.gid) == 0 &&
           setresuid(who.uid, who.uid, who.uid) == 0 && geteuid() == who.uid;
}

// Gives the folder and all in it to who, so that user can work there as its owner.
inline void Hand(const std::filesystem::path& folder, const Who& who)
{
    (void)!lchown(folder.c_str(), who.uid, who.gid);
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        (void)!lchown(it->path().c_str(), who.uid, who.gid);
}

// Why the cases cannot run as a player here, or empty when they can: who can be switched to and can
// use folder and run program (when given).
inline std::string Obstacle(const Who& who, const std::filesystem::path& folder,
                            const char* program = nullptr)
{
    int ends[2];
    if (pipe(ends) != 0)
        return "no pipe to ask a child";
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        const char* why = nullptr;
        if (!Become(who))
            why = "the user nobody cannot be switched to (no right to change user)";
        else if (access(folder.c_str(), R_OK | W_OK | X_OK) != 0)
            why = "the user nobody cannot use the temporary folder";
        else if (program != nullptr && access(program, X_OK) != 0)
            why = "the user nobody cannot run the program under test";
        if (why != nullptr)
            (void)!write(ends[1], why, std::char_traits<char>::length(why));
        _exit(0);
    }
    close(ends[1]);
    std::string why;
    char buffer[256];
    ssize_t n = 0;
    while ((n = read(ends[0], buffer, sizeof buffer)) > 0)
        why.append(buffer, static_cast<std::size_t>(n));
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (child == -1 || !WIFEXITED(status))
        return "the child that tries to switch user did not end normally";
    return why;
}

// Runs body as a player in folder: as is when not root, else in a child switched to nobody, whose
// failed expectations (printed there) fail this test. Skips, saying why, when that cannot be done.
template <typename Body> void Run(const std::filesystem::path& folder, Body body)
{
    if (geteuid() != 0) {
        body();
        return;
    }
    const std::optional<Who> nobody = Nobody();
    if (!nobody)
        GTEST_SKIP() << "no user nobody to run the permission cases as: they mean nothing as root";
    Hand(folder, *nobody);
    if (const std::string why = Obstacle(*nobody, folder); !why.empty())
        GTEST_SKIP() << why << ", and as root permissions hold nothing back: the case is not run";
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        if (!Become(*nobody))
            _exit(3);
        body();
        std::fflush(stdout);
        _exit(testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the case failed as the user nobody (its failures are printed above), wait status " << status;
}

} // namespace AsPlayer
