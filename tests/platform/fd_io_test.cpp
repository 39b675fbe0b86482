// The standard descriptors a process was started without: filled with /dev/null, so that the
// next file the process opens never takes their place and text meant for the terminal never
// lands in it.
#include "platform/fd_io.h"

#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// In a child: closes the descriptors, fills them, opens a file and writes to it and to every
// standard descriptor. 0 when the file got its own number and holds only its own text and each
// standard descriptor is /dev/null or the one it was.
int CloseFillAndWrite(const std::initializer_list<int>& closed, const std::string& file)
{
    struct stat null {};
    if (::stat("/dev/null", &null) != 0)
        return 10;
    for (const int fd : closed)
        ::close(fd);
    if (!FillClosedStandardDescriptors())
        return 11;
    const int opened = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (opened <= 2)
        return 12;
    if (!WriteAll(opened, "DATA"))
        return 13;
    for (const int fd : closed) {
        struct stat info {};
        if (::fstat(fd, &info) != 0 || info.st_rdev != null.st_rdev || !S_ISCHR(info.st_mode))
            return 20 + fd;
        if (fd != 0)
            (void)!::write(fd, "launcher text\n", 14);
    }
    ::close(opened);
    return 0;
}

TEST(StandardDescriptors, ClosedOnesAreFilledWithTheNullDevice)
{
    ScratchFolder scratch;
    const std::initializer_list<int> cases[] = {{2}, {1}, {0}, {1, 2}, {0, 1, 2}};
    for (const std::initializer_list<int>& closed : cases) {
        std::string name = "file";
        for (const int fd : closed)
            name += "-" + std::to_string(fd);
        const std::string file = scratch.Native(name);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            ::_exit(CloseFillAndWrite(closed, file));
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        ASSERT_TRUE(WIFEXITED(status)) << name;
        EXPECT_EQ(WEXITSTATUS(status), 0) << name;
        EXPECT_EQ(ReadAll(file), "DATA") << name;
    }
    // With all three open, nothing changes.
    const int before = ::fcntl(2, F_GETFD);
    EXPECT_TRUE(FillClosedStandardDescriptors());
    EXPECT_EQ(::fcntl(2, F_GETFD), before);
}

} // namespace
