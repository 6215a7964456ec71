// Writes property lists for the atomic-write test, which kills it or limits it on purpose.
//   loop <path>                      write versions 1 and 2 in turn until killed; "wrote" after each
//   once <path> <version> [--as-nobody] [--max-file-size <bytes>]
// Exit status: 0 written, 1 the write failed (error on stderr), 2 the set-up failed.
#include "BigPlist.h"
#include "PropertyList.h"

#include <QString>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <grp.h>
#include <sys/resource.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[2]);
    if (std::strcmp(argv[1], "loop") == 0) {
        const QVariant versions[2] = {qova::test::bigPlist(1), qova::test::bigPlist(2)};
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
        for (int k = 0;; k = 1 - k) {
            QString error;
            if (!qova::PropertyList::writeFile(path, versions[k], &error)) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                return 1;
            }
            std::fputs("wrote\n", stdout);
            std::fflush(stdout);
        }
    }
    if (std::strcmp(argv[1], "once") != 0 || argc < 4)
        return 2;
    const QVariant value = qova::test::bigPlist(std::atoi(argv[3]));
    for (int k = 4; k < argc; ++k) {
        if (std::strcmp(argv[k], "--as-nobody") == 0) {
            if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) {
                std::perror("cannot drop privileges");
                return 2;
            }
        } else if (std::strcmp(argv[k], "--max-file-size") == 0 && k + 1 < argc) {
            // The disk is "full" beyond this size: write() fails with EFBIG instead of a signal.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlim_t limit = rlim_t(std::strtoull(argv[++k], nullptr, 10));
            const struct rlimit rl = {limit, limit};
            if (setrlimit(RLIMIT_FSIZE, &rl) != 0) {
                std::perror("cannot limit the file size");
                return 2;
            }
        } else {
            return 2;
        }
    }
    QString error;
    if (!qova::PropertyList::writeFile(path, value, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
