#pragma once

#include <QList>
#include <QProcess>
#include <QString>

#include <memory>
#include <vector>

namespace qova::test {

// A stand-in application: the window program copied to a path of its own, so that it is an
// application of that file name, with any number of running processes. Every process it
// started is killed when it quits or goes away.
class TestApplication
{
public:
    explicit TestApplication(const QString &copyPath);
    ~TestApplication();
    TestApplication(const TestApplication &) = delete;
    TestApplication &operator=(const TestApplication &) = delete;

    // Starts a process with that many windows and returns their numbers.
    QList<quint32> start(int windows = 1);
    QProcess &process(int index) { return *m_processes.at(size_t(index)); }

    // The process destroys one of its windows itself.
    void destroyWindow(int index, quint32 window);
    void kill(int index);
    // Kills every process started so far.
    void quit();

    // The copy's canonical path.
    QString path;

private:
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

} // namespace qova::test
