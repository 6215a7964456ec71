#pragma once

#include <QtGlobal>

namespace qova {

/// Fresh memory for a large start.
///
/// A program that reads a large user's object files at start fills a hundred megabytes of fresh
/// heap, and the first touch of each 4 KiB page is a trap into the kernel: on a virtual machine
/// those traps are most of the start (about 25 microseconds each, 25,000 of them at 10,000
/// objects). glibc's malloc asks for transparent huge pages (2 MiB, one trap each) when the
/// program is started with the tunable "glibc.malloc.hugetlb=1", and reads its tunables only as
/// the program starts. So a program that is about to read that much starts itself again, in the
/// same process, with the tunable added; a small user's start does not pay the second start.
class HeapStart
{
public:
    /// From this many bytes of files to read at start, the program starts again.
    static constexpr qint64 kLargeStartBytes = 4 * 1024 * 1024;
    /// The variable that carries the environment's own value of GLIBC_TUNABLES into the second
    /// start, which puts it back.
    static constexpr const char *kSavedTunablesVariable = "QOVA_SAVED_GLIBC_TUNABLES";

    /// Call first in main(), before anything starts a thread or a process. When bytesToRead
    /// reaches kLargeStartBytes, the kernel gives huge pages to whoever asks for them, and the
    /// environment does not already say what malloc should do about them, executes the program
    /// again (/proc/self/exe, same arguments) and does not return. In the program so started,
    /// puts GLIBC_TUNABLES back as it was given (so the commands and programs it starts get the
    /// environment it got) and returns true. False when nothing was done, also when the second
    /// start could not be made (the program then goes on as it is).
    static bool startAgainForLargeStart(char **argv, qint64 bytesToRead);

    /// Whether the kernel gives transparent huge pages to memory that asks for them
    /// ("madvise" in /sys/kernel/mm/transparent_hugepage/enabled). With "always" every heap gets
    /// them already; with "never" asking is useless.
    static bool hugePagesOnRequest();
};

} // namespace qova
