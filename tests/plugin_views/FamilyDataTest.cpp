/*
 * Checks the data helpers behind several views: delays split into days and times, addresses and
 * mail text, panel and sound lists scanned from folders, printer checks and date formats. Most
 * tests run a table of inputs through one helper and name the failing row with SCOPED_TRACE. What
 * would depend on the machine is passed in or built on the spot: folders are temporary, and the
 * search path, locale, clock and printer source are arguments or callbacks. The tests share no
 * state, so they can run in any order.
 */
#include "PrinterNames.h"
#include "QVDateFormat.h"
#include "SettingsPanels.h"
#include "SoundFolders.h"
#include "SystemWake.h"
#include "URLAddress.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <limits>

using qova::test::TempDir;

TEST(SystemWake, SplitsAnyStoredValueByDivision)
{
    constexpr quint64 kMaxDays = std::numeric_limits<int>::max();
    struct Case
    {
        quint64 seconds;
        SystemWake::Fields fields;
    };
    // The fourth row is 90061 seconds: 86400 + 3600 + 60 + 1, one of each field. In the last row
    // the time of day is capped along with the days: plain division would leave 7:00:15, but
    // 23:59:59 is expected, so the result is the largest value the fields can show.
    const Case cases[] = {
        {0, {0, 0, 0, 0}},
        {86399, {0, 23, 59, 59}},
        {86400, {1, 0, 0, 0}},
        {86400 + 3600 + 60 + 1, {1, 1, 1, 1}},
        {2 * 86400 + 7 * 3600 + 5 * 60, {2, 7, 5, 0}},
        {quint64(kMaxDays) * 86400 + 86399, {kMaxDays, 23, 59, 59}},
        // More days than the day field holds: the most it shows (this once took some 2·10^14
        // rounds of subtraction).
        {std::numeric_limits<quint64>::max(), {kMaxDays, 23, 59, 59}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seconds);
        const SystemWake::Fields fields = SystemWake::split(c.seconds, kMaxDays);
        EXPECT_EQ(fields, c.fields);
        // A capped split has lost days, so join can give the seconds back only up to the last
        // second of day kMaxDays.
        if (c.seconds <= quint64(kMaxDays) * 86400 + 86399) {
            EXPECT_EQ(SystemWake::join(qint64(fields.days), fields.hours, fields.minutes, fields.seconds), c.seconds);
        }
    }
    // A negative field counts as nothing, never as a huge delay.
    EXPECT_EQ(SystemWake::join(-1, 0, 0, 5), 5u);
    // Each negative field is dropped by itself: above, the 5 seconds survive a day field of -1,
    // while here nothing is left to add.
    EXPECT_EQ(SystemWake::join(0, -3, -1, -1), 0u);
}

TEST(SystemWake, TimeOfDayTextBothWays)
{
    // The day field is left out of the text, and the numbers are not padded with zeros.
    EXPECT_EQ(SystemWake::timeOfDayText({2, 7, 5, 0}), QStringLiteral("7:5:0"));
    struct Case
    {
        const char *text;
        quint64 seconds;
    };
    // Both spellings of 7:05 give 25500. Text that is incomplete, out of range or not a time gives
    // 0, the same value as midnight, so a caller cannot tell the two apart by the result.
    const Case cases[] = {{"7:05:00", 7 * 3600 + 300}, {"7:5:0", 7 * 3600 + 300}, {"23:59:59", 86399}, {"24:00:00", 0},
        {"7:60:00", 0}, {"7:00", 0}, {"", 0}, {"seven", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SystemWake::secondsOfTimeText(QString::fromUtf8(c.text)), c.seconds);
    }
}

TEST(URLAddress, ParsesAsAUrlReference)
{
    struct Case
    {
        const char *address;
        bool parses;
    };
    // A bare word or a relative path is a valid reference, so no scheme is needed. A space
    // anywhere, or an empty text, is refused.
    const Case cases[] = {
        {"http://www.", true},
        {"https://example.com/a/b.html?x=1#top", true},
        {"mailto:someone@example.com", true},
        {"word", true},
        {"a/relative/path", true},
        {"http://www.example.com/a b", false},
        {"two words", false},
        {"http://exa mple.com", false},
        {"", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(URLAddress::parses(QString::fromUtf8(c.address)), c.parses);
    }
    // The name is the last part of the path. Without a path the host stands in for it, and a text
    // that does not parse comes back whole.
    EXPECT_EQ(URLAddress::nameComponent(QStringLiteral("http://host/a/b.html")), QStringLiteral("b.html"));
    EXPECT_EQ(URLAddress::nameComponent(QStringLiteral("http://www.")), QStringLiteral("www."));
    EXPECT_EQ(URLAddress::nameComponent(QStringLiteral("two words")), QStringLiteral("two words"));
}

TEST(URLAddress, MailTextStoresCarriageReturns)
{
    const QString shown = QStringLiteral("one\ntwo\nthree");
    const QString stored = URLAddress::storedMessage(shown);
    EXPECT_EQ(stored, QStringLiteral("one\rtwo\rthree"));
    EXPECT_FALSE(stored.contains(u'\n'));
    EXPECT_EQ(URLAddress::shownMessage(stored), shown);
    // A CR LF pair becomes one line break, not two.
    EXPECT_EQ(URLAddress::shownMessage(QStringLiteral("a\r\nb")), QStringLiteral("a\nb"));
}

namespace {

// The extra lines go in before the second group, so they still belong to [Desktop Entry], and each
// must end with its own newline. The closing group has a Name too, which shows up in the results
// if a reader does not stop at the group's end.
QByteArray entry(const char *name, const char *extra = "", const char *categories = "Settings;GTK;")
{
    return QByteArray("[Desktop Entry]\nType=Application\nName=") + name + "\nExec=true\nIcon=icon-" + name
        + "\nCategories=" + categories + "\n" + extra + "[Desktop Action x]\nName=Not this\n";
}

} // namespace

TEST(SettingsPanels, ListsTheSettingsEntriesByPrecedenceAndLiteralOrder)
{
    TempDir user;
    TempDir system;
    TempDir local;
    // The user's folder comes first: its entries override and hide the system's.
    user.writeFile("applications/overridden.desktop", entry("Mine"));
    // Hidden=true removes the entry altogether: the system file with the same id, written below,
    // must not show up in its place.
    user.writeFile("applications/removed.desktop", entry("Removed", "Hidden=true\n"));
    system.writeFile("applications/overridden.desktop", entry("System copy"));
    system.writeFile("applications/removed.desktop", entry("Removed"));
    // NoDisplay=true does not keep a panel out of this list, unlike Hidden.
    system.writeFile("applications/gnome-panel.desktop", entry("Keyboard", "NoDisplay=true\n"));
    system.writeFile("applications/editor.desktop", entry("Editor", "", "Utility;"));
    // Has the right category but is a link, not an application, so it is left out.
    system.writeFile("applications/link.desktop", "[Desktop Entry]\nType=Link\nName=Link\nCategories=Settings;\n");
    system.writeFile("applications/lower.desktop", entry("bluetooth"));
    system.writeFile("applications/upper.desktop", entry("Sound"));
    // A file in a subfolder gets an id with the folder joined by a dash: kde/display.desktop
    // becomes kde-display.desktop.
    system.writeFile("applications/kde/display.desktop", entry("Display"));
    // Two panels of one name: both listed, each with its own id.
    local.writeFile("applications/twin-a.desktop", entry("Twin"));
    local.writeFile("applications/twin-b.desktop", entry("Twin"));

    // The order of the folders is their precedence. The last one does not exist and must simply
    // add nothing.
    const QList<SettingsPanels::Panel> panels = SettingsPanels::scan({user.path("applications"),
        system.path("applications"), local.path("applications"), user.path("no-such-folder")});
    QStringList names;
    QStringList ids;
    for (const SettingsPanels::Panel &panel : panels) {
        names << panel.name;
        ids << panel.id;
    }
    // Literal order: upper-case letters before lower-case ones.
    EXPECT_EQ(names, (QStringList {"Display", "Keyboard", "Mine", "Sound", "Twin", "Twin", "bluetooth"}));
    // The ids follow the order of the names, and the two twins, equal by name, come in the order
    // of their ids.
    EXPECT_EQ(ids,
        (QStringList {"kde-display.desktop", "gnome-panel.desktop", "overridden.desktop", "upper.desktop",
            "twin-a.desktop", "twin-b.desktop", "lower.desktop"}));
    const SettingsPanels::Panel *mine = SettingsPanels::panelWithId(panels, "overridden.desktop");
    // Stops the test here on null, since the next lines dereference the pointer.
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->path, user.path("applications/overridden.desktop"));
    EXPECT_EQ(mine->icon, QStringLiteral("icon-Mine"));
    EXPECT_FALSE(SettingsPanels::panelWithId(panels, "removed.desktop"));
}

TEST(SettingsPanels, OpensOnlyWhenTryExecIsFound)
{
    TempDir bin;
    const QString tool = bin.writeFile("panel-tool", "#!/bin/sh\n");
    // The search accepts only files with the execute right; "not-executable" below lies in the
    // same folder without it and must fail.
    QFile::setPermissions(tool, QFile::permissions(tool) | QFile::ExeOwner);
    bin.writeFile("not-executable", "data");
    // The first folder does not exist, so the search has to go on to the second.
    const QString path = QStringLiteral("/nonexistent:") + bin.path();
    struct Case
    {
        const char *tryExec;
        bool canOpen;
    };
    // A panel without a TryExec value has no condition to meet and can be opened.
    const Case cases[] = {{"", true}, {"panel-tool", true}, {"missing-tool", false}, {"not-executable", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tryExec);
        SettingsPanels::Panel panel;
        panel.tryExec = QString::fromUtf8(c.tryExec);
        EXPECT_EQ(SettingsPanels::canOpen(panel, path), c.canOpen);
    }
    SettingsPanels::Panel absolute;
    absolute.tryExec = tool;
    // An absolute path is checked directly, so an empty search path does not matter.
    EXPECT_TRUE(SettingsPanels::canOpen(absolute, QString()));
}

TEST(SoundFolders, SectionsOfTheSoundsFoldersAndTheirThemes)
{
    TempDir system;
    TempDir local;
    TempDir user;
    TempDir none;
    // Here the sounds folder exists but is empty. Its section is dropped, just like that of the
    // missing folder, while a folder holding only hidden files or subfolders keeps its title.
    QDir().mkpath(none.path("sounds"));
    system.writeFile("sounds/bell.oga", "x");
    system.writeFile("sounds/.hidden.oga", "x");
    // Only the last extension is cut from the shown name, which leaves "alarm.clock".
    system.writeFile("sounds/alarm.clock.wav", "x");
    system.writeFile("sounds/freedesktop/stereo/complete.oga", "x");
    system.writeFile("sounds/freedesktop/index.theme", "x");
    system.writeFile("sounds/abc/stereo/dialog.ogg", "x");
    // A folder with a sound file's name must not be listed as a sound.
    QDir().mkpath(system.path("sounds/folder.oga"));
    const QString locked = system.writeFile("sounds/locked.oga", "x");
    // Without any rights the file is unreadable and is left out of the list, except where the test
    // runs as root.
    QFile::setPermissions(locked, QFileDevice::Permissions());
    QDir().mkpath(local.path("sounds/only-folders/stereo"));
    local.writeFile("sounds/.hidden", "x");
    user.writeFile("sounds/mine.mp3", "x");

    const QList<SoundFolders::Section> sections
        = SoundFolders::sections({{"System Sounds:", system.path()}, {"Users Sounds:", local.path()},
            {"Your Sounds:", user.path()}, {"Empty Sounds:", none.path()}, {"Missing Sounds:", none.path("nothing")}});
    // The listed paths are canonical, so the expected ones must be too; otherwise a temporary
    // folder reached through a symbolic link would fail the comparison.
    const QString sounds = QFileInfo(system.path("sounds")).canonicalFilePath();
    // Files lying directly in the folder come first, sorted by name, then those of each theme in
    // turn. So "dialog" from abc stands before "complete" from freedesktop.
    QList<SoundFolders::Section> expected {
        {"System Sounds:",
            {{"alarm.clock", sounds + "/alarm.clock.wav"}, {"bell", sounds + "/bell.oga"},
                {"dialog", sounds + "/abc/stereo/dialog.ogg"},
                {"complete", sounds + "/freedesktop/stereo/complete.oga"}}},
        // Only hidden files and folders: the title alone.
        {"Users Sounds:", {}},
        {"Your Sounds:", {{"mine", QFileInfo(user.path("sounds")).canonicalFilePath() + "/mine.mp3"}}},
    };
    // Root reads every file whatever its rights; the unreadable one is then listed.
    if (QFileInfo(locked).isReadable())
        expected[0].items.insert(2, {"locked", sounds + "/locked.oga"});
    EXPECT_EQ(sections, expected);
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner);
}

TEST(SoundFolders, SoundFilesAreTheDatabasesAudioTypes)
{
    TempDir dir;
    // A RIFF/WAVE header is audio by its content, whatever the name says.
    const QByteArray wave = QByteArray("RIFF") + QByteArray(4, '\0') + "WAVEfmt " + QByteArray(32, '\0');
    EXPECT_TRUE(SoundFolders::isSoundFile(dir.writeFile("beep.wav", wave)));
    // With no extension to go by, only the content can identify this one.
    EXPECT_TRUE(SoundFolders::isSoundFile(dir.writeFile("beep-without-extension", wave)));
    EXPECT_FALSE(SoundFolders::isSoundFile(dir.writeFile("notes.txt", "plain text\n")));
    // A folder or a missing file is just not a sound; neither is an error.
    EXPECT_FALSE(SoundFolders::isSoundFile(dir.path()));
    EXPECT_FALSE(SoundFolders::isSoundFile(dir.path("missing.wav")));
    EXPECT_TRUE(SoundFolders::soundMimeTypes().contains(QStringLiteral("audio/x-wav")));
}

TEST(PrinterNames, ValidityPerModel)
{
    const QStringList names {"Office", "Lab"};
    using V = PrinterNames::Validity;
    const V badPrinter {false, "ImprimanteNonValide", "Gone"};
    struct Case
    {
        const char *name;
        int model;
        QString printer;
        bool folderExists;
        V validity;
    };
    // Model 1 needs a listed printer, and an empty name fails. Model 3 checks the printer only
    // when one is named and ignores the folder. Model 4 checks the folder first, then the printer.
    // Model 2 and unknown models check nothing. On failure the last field holds the name or path
    // that was not found.
    const Case cases[] = {
        {"default printer listed", 1, "Lab", true, {}},
        {"default printer empty", 1, "", true, {false, "ImprimanteNonValide", ""}},
        {"default printer gone", 1, "Gone", true, badPrinter},
        {"menu", 2, "", false, {}},
        {"selection without a printer", 3, "", false, {}},
        {"selection gone", 3, "Gone", false, badPrinter},
        {"folder and printer", 4, "Office", true, {}},
        {"folder missing is told first", 4, "Gone", false, {false, "CheminNonValide", "/no/folder"}},
        {"folder with a gone printer", 4, "Gone", true, badPrinter},
        {"other model", 7, "Gone", false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PrinterNames::validity(c.model, c.printer, "/no/folder", c.folderExists, names), c.validity);
    }
}

TEST(PrinterNames, ChecksAskTheSystemAtMostOnceASecond)
{
    PrinterNames names;
    // Counts the requests and also numbers the answers, so the name returned tells which request
    // it came from. Both callbacks capture by reference and see later changes.
    int asked = 0;
    qint64 now = 5000;
    names.setSource([&] { return QStringList {QStringLiteral("P%1").arg(++asked)}; });
    names.setClock([&] { return now; });
    EXPECT_EQ(names.namesForCheck(), QStringList {"P1"});
    // At 5999 the answer from 5000 is still used; at 6000 a full second has passed and the source
    // is asked again.
    now += 999;
    EXPECT_EQ(names.namesForCheck(), QStringList {"P1"});
    now += 1;
    EXPECT_EQ(names.namesForCheck(), QStringList {"P2"});
    // A view refilling its list always asks.
    EXPECT_EQ(names.currentNames(), QStringList {"P3"});
    EXPECT_EQ(asked, 3);
}

TEST(DateFormat, EveryLetterWithAFixedLocale)
{
    const QLocale french(QLocale::French, QLocale::France);
    // Tuesday 5 March 2024, 14:07:09.045, two hours east of UTC.
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9, 45), QTimeZone(7200));
    struct Case
    {
        const char *format;
        QString text;
    };
    // Short names and the short date and time are taken from the locale itself, because their
    // spelling depends on its data. %j counts from 1 January: 31 + 29 + 5 = 65 in a leap year. %F
    // is the milliseconds, padded to three digits.
    const Case cases[] = {
        {"%%", "%"},
        {"%a", french.dayName(2, QLocale::ShortFormat)},
        {"%A", "mardi"},
        {"%b", french.monthName(3, QLocale::ShortFormat)},
        {"%B", "mars"},
        {"%d", "05"},
        {"%e", "5"},
        {"%F", "045"},
        {"%H", "14"},
        {"%I", "02"},
        {"%j", "065"},
        {"%m", "03"},
        {"%M", "07"},
        {"%p", french.pmText()},
        {"%S", "09"},
        {"%w", "2"},
        {"%x", french.toString(QDate(2024, 3, 5), QLocale::ShortFormat)},
        {"%X", french.toString(QTime(14, 7, 9, 45), QLocale::ShortFormat)},
        {"%y", "24"},
        {"%Y", "2024"},
        {"%z", "+0200"},
        {"%Y-%m-%d", "2024-03-05"},
        {"le %e %B à %Hh%M", "le 5 mars à 14h07"},
        // Letters that stand for nothing, and a "%" at the end, are copied.
        {"%Q %", "%Q %"},
        {"100%%", "100%"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(QVDateFormat::stringForDateFormat(QString::fromUtf8(c.format), when, french), c.text);
    }
    // %c is the time followed by the date.
    EXPECT_EQ(QVDateFormat::stringForDateFormat("%c", when, french),
        QVDateFormat::stringForDateFormat("%X %x", when, french));
    // An offset of -12600 seconds checks the sign and the half hour in %z, and half past midnight
    // must read as 12 AM, not 00.
    const QDateTime west(QDate(2024, 1, 1), QTime(0, 30), QTimeZone(-(3 * 3600 + 1800)));
    EXPECT_EQ(QVDateFormat::stringForDateFormat("%z %I %p", west, QLocale::c()), QStringLiteral("-0330 12 AM"));
    EXPECT_EQ(QVDateFormat::defaultFormat(), QStringLiteral("%Y-%m-%d"));
}
