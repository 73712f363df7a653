// One engine per data folder.
#include "platform/engine_lock.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>

#include <thread>

#include "engine/engine_test_util.h"
#include "support/result.h"

using namespace corvane;
using namespace corvane::testing;
using platform::EngineLock;
using platform::EngineRole;

// Both locks live in this process, so the refusal names this test's own pid along with the role
// the first holder recorded when it acquired.
TEST(EngineLock, SecondEngineIsRefusedWithThePidOfTheFirst) {
    TempDir dir;
    EngineLock first(dir.path()), second(dir.path());
    std::string error;
    ASSERT_TRUE(Worked(first.TryAcquire(EngineRole::Service), error)) << error;
    EXPECT_FALSE(Worked(second.TryAcquire(EngineRole::Interface), error));
    EXPECT_EQ(error, "another Corvane engine (pid " + std::to_string(::getpid()) +
                         ", service) is already receiving syslog for " + dir.path());
    // A service never asks another service to go.
    error.clear();
    // Asking to take over changes nothing while the holder is a service; the refusal is the same
    // "already receiving" message as a plain try.
    EXPECT_FALSE(Worked(second.AcquireTakingOver(EngineRole::Service, 200), error));
    EXPECT_NE(error.find("already receiving"), std::string::npos) << error;

    // Once the folder is released, the same object whose tries were refused can acquire it, so a
    // refused acquire leaves the object usable.
    first.Release();
    EXPECT_TRUE(Worked(second.TryAcquire(EngineRole::Interface), error)) << error;
}

TEST(EngineLock, ServiceTakesOverFromAnInterfaceEngineThatLetsGo) {
    TempDir dir;
    EngineLock interface(dir.path());
    std::string error;
    ASSERT_TRUE(Worked(interface.TryAcquire(EngineRole::Interface), error)) << error;
    ASSERT_GE(interface.StopRequestFd(), 0);

    // The holder waits for its stop request to become readable, at most 5000 ms per poll, and
    // keeps waiting until TakeStopRequest confirms a request. It releases in either case, which is
    // what lets the service in.
    std::thread holder([&] {
        pollfd p{interface.StopRequestFd(), POLLIN, 0};
        while (::poll(&p, 1, 5000) == 1 && !interface.TakeStopRequest()) {
        }
        interface.Release();
    });
    EngineLock service(dir.path());
    EXPECT_TRUE(Worked(service.AcquireTakingOver(EngineRole::Service, 5000), error)) << error;
    holder.join();
    EXPECT_TRUE(service.Held());
    // After the takeover, the lock file holds the new holder's pid followed by its role.
    EXPECT_EQ(ReadFile(service.LockPath()), std::to_string(::getpid()) + " service\n");
}

TEST(EngineLock, InterfaceThatDoesNotAnswerKeepsTheServiceOut) {
    TempDir dir;
    EngineLock interface(dir.path());
    std::string error;
    ASSERT_TRUE(Worked(interface.TryAcquire(EngineRole::Interface), error));
    EngineLock service(dir.path());
    // Nobody answers the interface's stop request here, so the service gives up once its wait runs
    // out and holds nothing.
    EXPECT_FALSE(Worked(service.AcquireTakingOver(EngineRole::Service, 200), error));
    EXPECT_FALSE(service.Held());
}

// Something planted as engine.lock by a member of the folder's group neither
// hangs the start (a FIFO) nor leads to another file (a link).
TEST(EngineLock, APlantedLockFileIsRefusedNotFollowed) {
    TempDir dir;
    const std::string lock = dir.path() + "/engine.lock";
    ASSERT_EQ(::mkfifo(lock.c_str(), 0660), 0);
    EngineLock engine(dir.path());
    std::string error;
    EXPECT_FALSE(Worked(engine.TryAcquire(EngineRole::Service), error));
    // The FIFO is refused with the system's "Invalid argument" text instead of being opened.
    EXPECT_NE(error.find("Invalid argument"), std::string::npos) << error;

    ASSERT_EQ(::unlink(lock.c_str()), 0);
    const std::string target = dir.path() + "/target";
    std::ofstream(target) << "keep";
    ASSERT_EQ(::symlink(target.c_str(), lock.c_str()), 0);
    EXPECT_FALSE(Worked(engine.TryAcquire(EngineRole::Service), error));
    // The target's content is unchanged, so the refused acquire wrote nothing through the link.
    EXPECT_EQ(ReadFile(target), "keep");
}
