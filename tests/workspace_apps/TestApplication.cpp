/*
 * Runs copies of a window-making program as child processes and talks to them over their pipes.
 * Starting one passes the window count as an argument and reads the window numbers back from its
 * output; destroying a window is a line on its input, answered by a line on its output. The
 * processes are kept in start order, which is what the index arguments refer to.
 */
#include "TestApplication.h"
#include "support/TiedProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace qova::test {

TestApplication::TestApplication(const QString &copyPath)
{
    QDir().mkpath(QFileInfo(copyPath).absolutePath());
    EXPECT_TRUE(QFile::copy(QStringLiteral(QOVA_TEST_WINDOW_PROGRAM), copyPath)) << copyPath.toStdString();
    QFile::setPermissions(copyPath, QFile::ReadOwner | QFile::ExeOwner);
    // Resolved after the copy, since Qt returns an empty canonical path for a file that does not
    // exist.
    path = QFileInfo(copyPath).canonicalFilePath();
}

TestApplication::~TestApplication()
{
    quit();
}

QList<quint32> TestApplication::start(int windows)
{
    auto process = std::make_unique<QProcess>();
    tieToThisProcess(*process);
    process->start(path, {QString::number(windows)});
    EXPECT_TRUE(process->waitForStarted()) << path.toStdString();
    QList<quint32> numbers;
    while (numbers.size() < windows && process->waitForReadyRead(5000)) {
        // One read may bring several lines or part of one, so whole lines are taken and the outer
        // loop waits up to 5 s for more.
        while (process->canReadLine())
            numbers.append(process->readLine().trimmed().toUInt());
    }
    EXPECT_EQ(numbers.size(), windows) << path.toStdString() << ": " << process->readAllStandardError().toStdString();
    m_processes.push_back(std::move(process));
    return numbers;
}

void TestApplication::destroyWindow(int index, quint32 window)
{
    QProcess &p = process(index);
    p.write("destroy " + QByteArray::number(window) + '\n');
    EXPECT_TRUE(p.waitForReadyRead(5000));
    EXPECT_TRUE(p.readLine().startsWith("destroyed"));
}

void TestApplication::kill(int index)
{
    // The entry stays in m_processes, so the other indices keep their meaning.
    process(index).kill();
    EXPECT_TRUE(process(index).waitForFinished());
}

void TestApplication::quit()
{
    for (const auto &process : m_processes) {
        process->kill();
        process->waitForFinished();
    }
    m_processes.clear();
}

} // namespace qova::test
