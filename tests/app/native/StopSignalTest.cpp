#include "app/native/StopSignal.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace app {
namespace {

/// Runs `body` in a child process with the handlers installed; returns its wait status.
template <class Body>
int InChild(Body body) {
    pid_t child = ::fork();
    if (child == 0) {
        StopSignal::Install();
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

TEST(StopSignalTest, DuringARunASignalOnlyAsksToStop) {
    int status = InChild([] {
        StopSignal::SetStartingUp(false);
        ::kill(::getpid(), SIGTERM);
        return StopSignal::Requested() ? 7 : 1;
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
}

TEST(StopSignalTest, DuringStartUpASignalEndsTheProcessAtOnce) {
    for (int signo : {SIGTERM, SIGINT}) {
        int status = InChild([signo] {
            StopSignal::SetStartingUp(true);
            ::kill(::getpid(), signo);
            return 1;  // not reached
        });
        ASSERT_TRUE(WIFSIGNALED(status)) << signo;
        EXPECT_EQ(WTERMSIG(status), signo);
    }
    // A signal that came just before the start-up began ends it as it begins.
    int status = InChild([] {
        ::kill(::getpid(), SIGTERM);
        StopSignal::SetStartingUp(true);
        return 1;
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

}  // namespace
}  // namespace app
