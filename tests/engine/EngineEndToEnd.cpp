/*
 * Runs the engine as a child process whose configuration lives in a temporary directory. SetUp
 * builds the bundle and the defaults; a test then writes its objects before starting the engine,
 * which finds them through the environment set here. TearDown stops it and prints its output if
 * the test failed.
 */
#include "EngineEndToEnd.h"

#include <QFile>

#include <iostream>

namespace qova::test {

void EngineEndToEnd::SetUp()
{
    m_bundle = makeEngineBundle(m_temp.path(), false);
    m_temp.writeFile("config/qova-defaults/Qova.conf", "[General]\ndebugTraceAppEng=true\ndebugTraceMgrEng=true\n");
    m_marks = m_temp.path("marks.txt");
}

void EngineEndToEnd::TearDown()
{
    // An engine still running at the end quits on SIGTERM through its quit sequence: it must end
    // cleanly (under the sanitizers, a leak at exit ends it with another status).
    if (m_engine && m_engine->isRunning()) {
        m_engine->process().terminate();
        EXPECT_TRUE(m_engine->waitForExit(30000));
        EXPECT_EQ(m_engine->exitCode(), 0) << "the engine did not end cleanly";
    }
    if (HasFailure() && m_engine)
        std::cerr << qPrintable(m_engine->output()) << std::endl;
}

void EngineEndToEnd::writeObjects(
    const EngineObjects &objects, const QList<std::pair<QString, QVariantMap>> &extra) const
{
    objects.write(m_temp.path("config/Qova"), extra);
}

void EngineEndToEnd::startEngine(const QMap<QString, QString> &extra, bool waitStarted)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", m_temp.path("config"));
    env.insert("QOVA_LOCAL_DOMAIN_DIR", m_temp.path("local"));
    env.insert("QT_QPA_PLATFORM", "xcb");
    for (auto it = extra.cbegin(); it != extra.cend(); ++it) {
        // A null value removes the variable, while an empty but non-null one sets it to empty;
        // either can override the defaults above.
        if (it.value().isNull())
            env.remove(it.key());
        else
            env.insert(it.key(), it.value());
    }
    m_engine = std::make_unique<ChildProcess>(m_bundle + "/Contents/MacOS/Qova", QStringList(), env);
    if (!waitStarted)
        return;
    // A failed ASSERT leaves only this method, so the calling test carries on unless it checks for
    // the failure.
    ASSERT_TRUE(m_engine->waitForOutput("QVAppl finishLaunching done", 30000)) << qPrintable(m_engine->output());
}

QStringList EngineEndToEnd::linesOf(const QString &path)
{
    QFile file(path);
    // A file not yet written reads as no lines.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

} // namespace qova::test
