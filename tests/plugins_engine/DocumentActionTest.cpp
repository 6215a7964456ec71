// The document action's engine half, loaded as the engine loads it, opening fixture documents
// with a fixture desktop entry whose program records its arguments, and showing the recently
// used documents of a fixture list in the engine's floating menu.
#include "ThreadedActionRun.h"
#include "support/TempDir.h"

#include <Bundle.h>
#include <ClassRegistry.h>
#include <QVAction.h>
#include <QVActionRunner.h>
#include <QVUtility.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QTest>
#include <QUrl>

#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using qova::test::TempDir;
using qova::test::ThreadedActionRun;

namespace {

// Packs the given data into an action dictionary. The class is named by text only, so
// SetUpTestSuite loads its bundle before any test calls this.
std::shared_ptr<QVAction> documentAction(const QVariantMap &data)
{
    return QVAction::actionWithDictionaryInLauncher(
        {{QStringLiteral("actionclass"), QStringLiteral("DocumentShortcut")},
            {QStringLiteral("actionname"), QStringLiteral("document")}, {QStringLiteral("actiondata"), data}});
}

// A document action on a thread of its own, the main thread serving its menu meanwhile.
struct DocumentRun : ThreadedActionRun
{
    explicit DocumentRun(const QVariantMap &data)
        : ThreadedActionRun(documentAction(data), 10000)
    {
    }
};

class DocumentAction : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The desktop's folders, before anything reads them: the fixture entry is the only
        // application and the default one for text.
        s_dir = new TempDir;
        qputenv("XDG_DATA_HOME", s_dir->path(QStringLiteral("data")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", s_dir->path(QStringLiteral("config")).toLocal8Bit());
        // The system's folder only for the types of files.
        qputenv("XDG_DATA_DIRS", "/usr/share");
        // The recorder writes each argument on a line of its own and overwrites the record, so a
        // name with spaces stays one line and two arguments would show as two. The file describes
        // the latest start only.
        const QString recorder = s_dir->writeFile(QStringLiteral("bin/record"),
            QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n").arg(recordFile()).toUtf8());
        QFile::setPermissions(recorder, QFile::permissions(recorder) | QFile::ExeOwner);
        // %F hands the program the files as separate arguments. The file's base name,
        // qova-recorder, is the ID that mimeapps.list below and the tests refer to.
        s_dir->writeFile(QStringLiteral("data/applications/qova-recorder.desktop"),
            QStringLiteral("[Desktop Entry]\nType=Application\nName=Qova Recorder\nExec=%1 %F\n")
                .arg(recorder)
                .toUtf8());
        s_dir->writeFile(
            QStringLiteral("config/mimeapps.list"), "[Default Applications]\ntext/plain=qova-recorder.desktop\n");

        // The registry is shared by the whole process, so another suite may have loaded the bundle
        // already.
        if (!qova::ClassRegistry::shared().classNamed(QStringLiteral("DocumentShortcut"))) {
            QString error;
            ASSERT_TRUE(qova::Bundle::bundleWithPath(QStringLiteral(QOVA_ENGINE_PLUGINS "/DocumentShortcut.bundle"))
                            ->load(&error))
                << qPrintable(error);
        }
        QVHostServices::install(QVUtility::sharedUtility());
    }
    static void TearDownTestSuite()
    {
        QVHostServices::install(nullptr);
        delete s_dir;
    }
    // Both recorded() and recorderStarted() judge by this file, so a record left by an earlier
    // test would count as a start.
    void SetUp() override { QFile::remove(recordFile()); }

    static QString recordFile() { return s_dir->path(QStringLiteral("record.txt")); }
    // The arguments the recorder was started with, once it has written them.
    static QStringList recorded()
    {
        QFile file(recordFile());
        // The shell creates the file empty before printf fills it, so existence is not enough; the
        // wait is for content. After 10 seconds without any, a text that equals no path is
        // returned, and the failed comparison shows it.
        if (!QTest::qWaitFor([&] { return file.size() > 0; }, 10000))
            return {QStringLiteral("<not started>")};
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    static bool recorderStarted()
    {
        // Used to show that nothing started: then the whole second is waited, since a program may
        // start a little after the run has ended.
        return QTest::qWaitFor([] { return QFile::exists(recordFile()); }, 1000);
    }

    static TempDir *s_dir;
};

TempDir *DocumentAction::s_dir = nullptr;

TEST_F(DocumentAction, OpensTheDocumentWithTheChosenOrDefaultApplicationWithoutAShell)
{
    // Characters a shell would act on stay part of the one file name.
    const QString document = s_dir->writeFile(QStringLiteral("docs/a note $(touch x); 'q'.txt"), "text\n");
    // Five ways to reach the same recorder. An empty AppName falls back on the default for
    // text/plain; otherwise the text may be the entry's Name in another case ("qova recorder" for
    // "Qova Recorder"), the desktop file's base name, or the program in Exec without its folder.
    // Model 1 must behave as model 2 does.
    const struct
    {
        const char *name;
        QVariantMap data;
    } cases[] = {
        {"default application", {{"Action", 2}, {"DocPath", document}, {"AppName", ""}}},
        {"the entry's name", {{"Action", 2}, {"DocPath", document}, {"AppName", "qova recorder"}}},
        {"the entry's ID", {{"Action", 2}, {"DocPath", document}, {"AppName", "qova-recorder"}}},
        {"the program's file name", {{"Action", 2}, {"DocPath", document}, {"AppName", "record"}}},
        {"older data's model 1", {{"Action", 1}, {"DocPath", document}, {"AppName", ""}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Removed before the run starts: every case records the same path, so the last case's
        // record would pass for this one's.
        QFile::remove(recordFile());
        DocumentRun run(c.data);
        EXPECT_FALSE(run.result());
        // One entry equal to the full path shows that the spaces, quotes and $( ) reached the
        // program unsplit and unexpanded.
        EXPECT_EQ(recorded(), QStringList {document});
    }
    EXPECT_FALSE(QFile::exists(s_dir->path(QStringLiteral("docs/x"))));

    // Anything at the path opens, a folder too.
    QFile::remove(recordFile());
    const QString folder = s_dir->path(QStringLiteral("docs"));
    // The application is named because mimeapps.list sets a default only for text/plain, not for
    // folders.
    DocumentRun run({{"Action", 2}, {"DocPath", folder}, {"AppName", "qova-recorder"}});
    EXPECT_FALSE(run.result());
    EXPECT_EQ(recorded(), QStringList {folder});
}

TEST_F(DocumentAction, FailuresSayWhatIsMissingAndOpenNothing)
{
    const QString document = s_dir->writeFile(QStringLiteral("docs/b.txt"), "text\n");
    // The expected errors may be fragments, as they are matched with contains(). The model 6 case
    // gives a document that exists, so its silence comes from the model and not from a missing
    // file.
    const struct
    {
        const char *name;
        QVariantMap data;
        QString error; // empty: success
    } cases[] = {
        {"no such application", {{"Action", 2}, {"DocPath", document}, {"AppName", "NoSuchApp"}},
            QStringLiteral("No application named NoSuchApp")},
        {"no document", {{"Action", 2}, {"DocPath", s_dir->path(QStringLiteral("docs/none.txt"))}},
            QStringLiteral("The document %1 cannot be found").arg(s_dir->path(QStringLiteral("docs/none.txt")))},
        {"the file manager's selection", {{"Action", 5}, {"AppName", "qova-recorder"}},
            QStringLiteral("is not a file manager window")},
        {"older data's model 4", {{"Action", 4}}, QStringLiteral("is not a file manager window")},
        {"model 0 does nothing", {{"Action", 0}}, QString()},
        {"model 6 does nothing", {{"Action", 6}, {"DocPath", document}}, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DocumentRun run(c.data);
        const auto error = run.result();
        if (c.error.isEmpty()) {
            EXPECT_FALSE(error) << qPrintable(*error);
        } else {
            ASSERT_TRUE(error);
            EXPECT_TRUE(error->contains(c.error)) << qPrintable(*error);
        }
        // No record is removed between the cases, since none may appear; each passing case spends
        // the full second here.
        EXPECT_FALSE(recorderStarted());
    }
}

TEST_F(DocumentAction, AMovedDocumentIsFoundThroughItsReference)
{
    const QString before = s_dir->writeFile(QStringLiteral("docs/old name.txt"), "text\n");
    const QByteArray reference = QVUtility::sharedUtility()->FSRefForPath(before);
    ASSERT_FALSE(reference.isEmpty());
    const QString after = s_dir->path(QStringLiteral("docs/new name.txt"));
    ASSERT_TRUE(QFile::rename(before, after));
    // DocPath names nothing any more, so only the reference, taken before the rename, can lead to
    // the file.
    DocumentRun run({{"Action", 2}, {"DocPath", before}, {"DocFSRef", reference}, {"AppName", ""}});
    EXPECT_FALSE(run.result());
    EXPECT_EQ(recorded(), QStringList {after});
}

TEST_F(DocumentAction, RecentDocumentsMenuFromTheDesktopsList)
{
    const QString b = s_dir->writeFile(QStringLiteral("recent/b.txt"), "b\n");
    const QString a = s_dir->writeFile(QStringLiteral("recent/A.txt"), "a\n");
    const QString c = s_dir->writeFile(QStringLiteral("recent/c.txt"), "c\n");
    // Listed most recent first: b, A, c, then a web page that names no file here.
    const auto bookmark = [](const QString &href, const char *modified, const char *title) {
        // The added and visited dates are the same for every entry, so only modified can produce
        // the order by date.
        QByteArray entry = "<bookmark href=\"" + href.toUtf8() + "\" added=\"2026-01-01T10:00:00Z\" modified=\""
            + modified + "\" visited=\"2026-01-01T10:00:00Z\">";
        // Entries without a title test the fallback: the menu must show the file name, as for
        // A.txt and c.txt.
        if (title)
            entry += QByteArray("<title>") + title + "</title>";
        return entry + "<info><metadata owner=\"http://freedesktop.org\"/></info></bookmark>\n";
    };
    // Written as c, Page, A, b, while the dates run b (June), A (May), c (March), Page (February),
    // so a menu that kept the file's order would fail.
    s_dir->writeFile(QStringLiteral("data/recently-used.xbel"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">\n"
            + bookmark(QUrl::fromLocalFile(c).toString(QUrl::FullyEncoded), "2026-03-01T10:00:00Z", nullptr)
            + bookmark(QStringLiteral("https://example.org/page"), "2026-02-01T10:00:00Z", "Page")
            + bookmark(QUrl::fromLocalFile(a).toString(QUrl::FullyEncoded), "2026-05-01T10:00:00Z", nullptr)
            + bookmark(QUrl::fromLocalFile(b).toString(QUrl::FullyEncoded), "2026-06-01T10:00:00Z", "b.txt")
            + "</xbel>\n");

    // Order 0 lists by date, newest first, and Order 1 by title. "Page" after "c.txt" shows that
    // case is ignored: by character code the capital P would come before b.
    const struct
    {
        int order;
        QStringList titles;
        QString choose;
        QString opened;
    } cases[] = {
        {0, {"b.txt", "A.txt", "c.txt", "Page"}, QStringLiteral("c.txt"), c},
        {1, {"A.txt", "b.txt", "c.txt", "Page"}, QStringLiteral("A.txt"), a},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.order);
        QFile::remove(recordFile());
        DocumentRun run({{"Action", 3}, {"Order", k.order}});
        QMenu *menu = nullptr;
        // The wait runs the event loop, without which the menu asked for by the action's thread
        // would not appear.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                return menu && menu->isVisible();
            },
            10000));
        QStringList titles;
        QAction *wanted = nullptr;
        for (QAction *item : menu->actions()) {
            titles.append(item->text());
            if (item->text() == k.choose)
                wanted = item;
            if (item->text() == QLatin1String("Page")) {
                EXPECT_FALSE(item->isEnabled()) << "a page on the web is no document to open";
            }
        }
        EXPECT_EQ(titles, k.titles);
        ASSERT_TRUE(wanted);
        // Return triggers the active item, so the item is made active first. The run waits for
        // this choice, which is why result() is read only afterwards.
        menu->setActiveAction(wanted);
        QTest::keyClick(menu, Qt::Key_Return);
        EXPECT_FALSE(run.result());
        EXPECT_EQ(recorded(), QStringList {k.opened});
    }

    {
        SCOPED_TRACE("an engine menu shows them as the submenu of the action's item");
        QFile::remove(recordFile());
        const auto action = documentAction({{"Action", 3}, {"Order", 1}});
        // Here no popup is involved: the action hands out its titles and tags, and choose() opens
        // the document.
        const auto submenu = action->validateMenuItem();
        ASSERT_TRUE(submenu);
        QStringList titles;
        int wanted = -1;
        for (const auto &item : submenu->items) {
            titles.append(item.title);
            if (item.title == QLatin1String("b.txt"))
                wanted = item.tag;
        }
        EXPECT_EQ(titles, (QStringList {"A.txt", "b.txt", "c.txt", "Page"}));
        ASSERT_GE(wanted, 0);
        submenu->choose(wanted);
        // No runner reports the end here, so the record is the sign to wait for. recorded() has a
        // wait of its own inside this one.
        EXPECT_TRUE(QTest::qWaitFor([&] { return recorded() == QStringList {b}; }, 10000));
        // An action with a fixed document offers no submenu.
        EXPECT_FALSE(documentAction({{"Action", 2}, {"DocPath", b}})->validateMenuItem());
    }

    {
        SCOPED_TRACE("closing the menu opens nothing");
        QFile::remove(recordFile());
        DocumentRun run({{"Action", 3}});
        QMenu *menu = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                return menu && menu->isVisible();
            },
            10000));
        QTest::keyClick(menu, Qt::Key_Escape);
        EXPECT_FALSE(run.result());
        EXPECT_FALSE(recorderStarted());
    }
    {
        SCOPED_TRACE("without a list the menu is empty");
        // Last of the blocks, since those before it need the list.
        QFile::remove(s_dir->path(QStringLiteral("data/recently-used.xbel")));
        DocumentRun run({{"Action", 3}});
        // The menu is closed from inside the condition, so the wait copes with a run that ends by
        // itself as well as with one that needs the menu closed. Either way it ends when the
        // runner has reported.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                    EXPECT_TRUE(menu->actions().isEmpty());
                    QTest::keyClick(menu, Qt::Key_Escape);
                }
                return run.runner->reported.load();
            },
            20000));
        EXPECT_FALSE(run.result());
        EXPECT_FALSE(recorderStarted());
    }
}

} // namespace
