#pragma once

#include "QVEMenuEditor.h"
#include "QVEPaletteEditor.h"
#include "QVHostServices.h"
#include "support/TempDir.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <memory>

namespace qova::test {

// Host services of a test: alerts are recorded and answered with a chosen button.
class MPRecordingHost : public QVHostServices
{
public:
    int runAlertPanel(const QString &title, const QString &message, const QString &button1, const QString &button2,
        const QString &button3) override;
    QString localizedHostString(const QString &, const QString &defaultValue) override { return defaultValue; }

    QStringList alerts; // "title | message"
    int answer = AlertFirstButton;
};

// An editing window that only records what it was asked; Cancel releases the object (and, for
// a new one, deletes it through the store), as the real window does.
class RecordingMenuEditor : public QVEMenuEditor
{
public:
    void displayWithMenu(const std::shared_ptr<QVMenu> &menu) override { this->menu = menu; }
    void abortEditing() override;
    void makeFront() override { ++fronts; }
    std::shared_ptr<QVMenu> menu;
    int aborts = 0;
    int fronts = 0;
};

class RecordingPaletteEditor : public QVEPaletteEditor
{
public:
    void displayWithPalette(const std::shared_ptr<QVPalette> &palette) override { this->palette = palette; }
    void abortEditing() override;
    void makeFront() override { ++fronts; }
    std::shared_ptr<QVPalette> palette;
    int aborts = 0;
    int fronts = 0;
};

// Every test starts with the six stores empty, the counters at 0, its own folders and the built
// editor bundle's string tables; editing windows are recorded.
class MenusPalettesTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Ends the current event: the stores' undo steps close, one user command per step.
    static void endEvent();
    static void resetStores();
    // Reads the six object files of a folder into the stores, in the order the editor reads them.
    static void loadObjects(const QString &folder);
    static QString fixtureFolder(const QString &form) { return QStringLiteral(QOVA_TEST_DATA_DIR "/") + form; }
    // Number of update notifications of that name posted since the test began.
    int posted(const QString &name) const;

    TempDir m_temp;
    std::unique_ptr<ScopedEnv> m_config;
    std::shared_ptr<MPRecordingHost> m_host;
    std::vector<std::shared_ptr<RecordingMenuEditor>> m_menuEditors;
    std::vector<std::shared_ptr<RecordingPaletteEditor>> m_paletteEditors;
    QStringList m_notifications;
};

} // namespace qova::test
