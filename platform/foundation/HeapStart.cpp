#include "HeapStart.h"

#include "FoundationLog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace qova {

namespace {

constexpr const char kTunables[] = "GLIBC_TUNABLES";
constexpr const char kHugePages[] = "glibc.malloc.hugetlb=1";
// The saved value starts with this when the environment had GLIBC_TUNABLES (possibly empty);
// a saved value without it means there was none.
constexpr char kHadValue = '=';

// Puts GLIBC_TUNABLES back as the saved variable says, and drops the saved variable.
void restoreTunables(const char *saved)
{
    if (saved[0] == kHadValue)
        ::setenv(kTunables, saved + 1, 1);
    else
        ::unsetenv(kTunables);
    ::unsetenv(HeapStart::kSavedTunablesVariable);
}

} // namespace

bool HeapStart::hugePagesOnRequest()
{
    std::FILE *file = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "re");
    if (!file)
        return false;
    char line[128] = {};
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    return read && std::strstr(line, "[madvise]") != nullptr;
}

bool HeapStart::startAgainForLargeStart(char **argv, qint64 bytesToRead)
{
    if (const char *saved = std::getenv(kSavedTunablesVariable)) {
        // The second start. The saved variable is read only when GLIBC_TUNABLES holds what the
        // first start added: a stray one, inherited from elsewhere, is dropped unused.
        const char *now = std::getenv(kTunables);
        const bool ours = now && std::strstr(now, kHugePages) != nullptr;
        if (ours) {
            restoreTunables(saved);
            qCInfo(lcFoundation, "started again with huge pages for the heap: %.1f MB of object files to read",
                double(bytesToRead) / 1e6);
            return true;
        }
        ::unsetenv(kSavedTunablesVariable);
    }
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizers bring their own allocator: glibc's tunable would change nothing.
    (void)argv;
    (void)bytesToRead;
    return false;
#else
    if (bytesToRead < kLargeStartBytes || !argv || !argv[0])
        return false;
    const char *given = std::getenv(kTunables);
    // Whoever set the malloc's huge-page tunable already chose.
    if (given && std::strstr(given, "glibc.malloc.hugetlb") != nullptr)
        return false;
    if (!hugePagesOnRequest())
        return false;
    const std::string saved = given ? std::string(1, kHadValue) + given : std::string();
    const std::string tunables = given && *given ? std::string(given) + ':' + kHugePages : std::string(kHugePages);
    if (::setenv(kSavedTunablesVariable, saved.c_str(), 1) != 0 || ::setenv(kTunables, tunables.c_str(), 1) != 0) {
        ::unsetenv(kSavedTunablesVariable);
        return false;
    }
    ::execv("/proc/self/exe", argv);
    // Not started again (the program's file replaced or gone, no /proc): go on as we are.
    restoreTunables(saved.c_str());
    return false;
#endif
}

} // namespace qova
