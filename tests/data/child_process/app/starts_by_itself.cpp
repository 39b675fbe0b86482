// A fixture for the child-process check: line 3 and each of lines 8-12 start a process without
// the launcher, and the check must name them; line 13 is a generator's "system" source, no process.
#include <QProcess>
#include <unistd.h>

void StartsByItself(const char* program, char* const* argv)
{
    const pid_t child = fork();
    execvp(program, argv);
    std::system(program);
    QProcess::startDetached(QString::fromUtf8(program));
    FILE* pipe = popen(program, "r");
    const quint64 seed = QRandomGenerator::system()->generate64();
}
