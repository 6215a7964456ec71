// Enters a private network namespace (and, without the rights for that, a user namespace that
// gives them) while the process has one thread, then runs the tests.
#include <QApplication>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

// The attempt to get a private network ends up as a text here, empty on success; main prints a
// failure but still runs every selected test.
QString g_namespaceError;

namespace {

bool writeFile(const char *path, const QByteArray &text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A map file in /proc takes its content in one write, so a short write counts as failure.
    const bool ok = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    return ok;
}

QString enterNamespace()
{
    if (::unshare(CLONE_NEWNET) == 0)
        return {};
    // Read before unshare: in a new user namespace, unmapped IDs read as the overflow ID.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
        return QStringLiteral("cannot make a private network namespace: %1")
            .arg(QString::fromLocal8Bit(std::strerror(errno)));
    // Without privileges, the kernel refuses gid_map until setgroups is denied.
    writeFile("/proc/self/setgroups", "deny");
    // User 1000 gives "0 1000 1": one ID, 0 inside, 1000 outside.
    if (!writeFile("/proc/self/uid_map", QByteArray("0 ") + QByteArray::number(uid) + " 1")
        || !writeFile("/proc/self/gid_map", QByteArray("0 ") + QByteArray::number(gid) + " 1"))
        return QStringLiteral("cannot map the user into the private namespace");
    return {};
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Must precede QApplication, which may start threads: CLONE_NEWUSER fails in a multithreaded
    // process.
    g_namespaceError = enterNamespace();
    if (!g_namespaceError.isEmpty())
        std::fprintf(stderr, "network tests skipped: %s\n", qPrintable(g_namespaceError));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
