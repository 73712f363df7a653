// Unix-domain addresses, listening and connecting.
#include "platform/unix_socket.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/engine_test_util.h"

using namespace corvane;
using namespace corvane::testing;

TEST(UnixSocket, PathsThatDoNotFitAreRefusedEverywhere) {
    // sun_path must also hold the terminating NUL, so sizeof(sun_path) - 1 characters is the
    // longest path that fits. On Linux sun_path is 108 bytes, so 107 characters are accepted and
    // 108 are refused.
    const std::string longest(sizeof(sockaddr_un::sun_path) - 1, 'a');
    ASSERT_TRUE(platform::UnixAddressOf("/" + longest.substr(1)));
    const std::string tooLong = "/" + longest;
    EXPECT_FALSE(platform::UnixAddressOf(tooLong));
    // errno is cleared first, so ENAMETOOLONG afterwards must come from the call under test and
    // not from an earlier one.
    errno = 0;
    EXPECT_EQ(platform::ConnectUnix(tooLong, SOCK_SEQPACKET), -1);
    EXPECT_EQ(errno, ENAMETOOLONG);
    errno = 0;
    EXPECT_EQ(platform::ListenUnix(tooLong, SOCK_SEQPACKET, 0600, 1), -1);
    EXPECT_EQ(errno, ENAMETOOLONG);
}

TEST(UnixSocket, ListenerGetsItsModeWhateverTheUmaskAndAcceptsAConnection) {
    TempDir dir;
    const std::string path = dir.path() + "/s.sock";
    // With umask 0 a freshly bound socket file would be created with every permission bit set.
    // Finding 0600 afterwards therefore shows that ListenUnix sets the mode itself. The old mask
    // is restored at once.
    const mode_t old = ::umask(0);
    const int listener = platform::ListenUnix(path, SOCK_SEQPACKET, 0600, 4);
    ::umask(old);
    ASSERT_GE(listener, 0) << std::strerror(errno);
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const int client = platform::ConnectUnix(path, SOCK_SEQPACKET);
    ASSERT_GE(client, 0) << std::strerror(errno);
    // MSG_NOSIGNAL stops a dead peer from raising SIGPIPE. SOCK_SEQPACKET keeps the two bytes as
    // one record, so recv returns exactly 2.
    ASSERT_EQ(::send(client, "hi", 2, MSG_NOSIGNAL), 2);
    const int served = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(served, 0);
    char buf[8];
    EXPECT_EQ(::recv(served, buf, sizeof buf, 0), 2);
    ::close(served);
    ::close(client);
    ::close(listener);

    // Nobody listens any more: the connect fails with the reason.
    ::unlink(path.c_str());
    errno = 0;
    // The socket file is gone, so connect reports ENOENT and not a refused connection.
    EXPECT_EQ(platform::ConnectUnix(path, SOCK_SEQPACKET), -1);
    EXPECT_EQ(errno, ENOENT);
}
