#pragma once
// Whether file permissions hold for this process, as a test of a refusal (a file that cannot be
// read, a folder that cannot be written or listed) needs: they do not for the superuser with its
// rights to pass over them (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH). Probed on a file of no rights
// made for the purpose, by opening it and by asking the system as access() does (which weighs the
// process's permitted rights, not only its effective ones), so a superuser whose rights were
// dropped counts as an ordinary user. ./test runs a test that skipped for this reason (its
// reason says "file permissions do not hold") again without those rights.
//
//     const PermissionsHold permissions;
//     if (!permissions)
//         GTEST_SKIP() << permissions.WhyNot();

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <unistd.h>

class PermissionsHold {
public:
    PermissionsHold() : m_why(ProbeWhyNot()) {}

    explicit operator bool() const { return m_why.empty(); }
    // What keeps permissions from holding, for the log of a skipped test.
    const std::string& WhyNot() const { return m_why; }

private:
    static std::string ProbeWhyNot()
    {
        std::string folder = (std::filesystem::temp_directory_path() / "prvx-permissions-XXXXXX").string();
        if (::mkdtemp(folder.data()) == nullptr)
            return "file permissions were not probed: no folder for the probe: " + std::string(std::strerror(errno));
        const std::string file = folder + "/none";
        std::string why;
        const int made = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0);
        if (made < 0) {
            why = "file permissions were not probed: no file for the probe: " + std::string(std::strerror(errno));
        } else {
            ::close(made);
            const char* opens = nullptr;
            for (const int mode : {O_RDONLY, O_WRONLY}) {
                const int opened = ::open(file.c_str(), mode | O_CLOEXEC);
                if (opened >= 0) {
                    ::close(opened);
                    opens = mode == O_RDONLY ? "opens for reading" : "opens for writing";
                    break;
                }
            }
            if (opens == nullptr && ::access(file.c_str(), R_OK) == 0)
                opens = "is readable to access()";
            if (opens != nullptr)
                why = std::string("file permissions do not hold for this process (a file of no rights ") + opens +
                      "): it has the superuser's CAP_DAC_OVERRIDE or CAP_DAC_READ_SEARCH";
            ::unlink(file.c_str());
        }
        ::rmdir(folder.c_str());
        return why;
    }

    std::string m_why;
};
