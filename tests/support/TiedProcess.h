#pragma once

class QProcess;

namespace qova::test {

// Makes a child that process starts end with the test program, however the program ends (a
// crash, a time-out's SIGKILL, any signal): the kernel kills the child when the thread that
// started it is gone, so no X server, bus daemon or engine outlives the test that needs it.
// Call before start(), from the thread that lives as long as the child should (the main thread).
void tieToThisProcess(QProcess &process);

} // namespace qova::test
