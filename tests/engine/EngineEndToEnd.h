#pragma once

#include "EngineFixture.h"
#include "EngineObjects.h"
#include "support/TempDir.h"

#include <QMap>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace qova::test {

// Tests that start the real engine from a copy of its bundle, with the test's own preferences
// and objects folders and the application and launcher traces on; its output is printed when the
// test fails. Command shortcuts leave marks in m_marks.
class EngineEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the objects into the engine's objects folder (with the extra files).
    void writeObjects(const EngineObjects &objects, const QList<std::pair<QString, QVariantMap>> &extra = {}) const;
    // Starts the engine on the X server of $DISPLAY, with extra on top of this process's
    // environment, and, with waitStarted, waits until its start-up is done (it says so with the
    // application trace on). A null value in extra removes that variable.
    void startEngine(const QMap<QString, QString> &extra = {}, bool waitStarted = true);
    // The file's lines, in order; none when it does not exist.
    static QStringList linesOf(const QString &path);
    QStringList marks() const { return linesOf(m_marks); }

    TempDir m_temp;
    QString m_bundle;
    QString m_marks;
    std::unique_ptr<ChildProcess> m_engine;
};

} // namespace qova::test
