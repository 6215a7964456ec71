// The editor's stores and shortcuts list with a large user's objects, beside a floor program: a
// plain Qt Widgets table of the same shortcuts read from the same files with QXmlStreamReader.
// Each round runs both sides one after the other (interleaved), and the program prints the
// median of each step and the ratio editor / floor:
//   load    files read, the list made and painted
//   sort    the list sorted on its actions column
//   delete  every tenth shortcut deleted with the actions and launchers only it uses (editor),
//           the same rows removed from the table (floor)
//   undo    the deletion undone (editor), the rows put back (floor)
//   save    one shortcut renamed, then saved (editor); libplist writing the shortcuts file
//           atomically (floor)
//
//   cmake -S . -B build -G Ninja -DQOVA_BUILD_BENCH=ON && cmake --build build --target editor_scale_bench
//   build/bench/editor_scale/editor_scale_bench [--sizes 1000,10000] [--rounds 5] [--only editor|floor]
// With --only, one side runs alone (for valgrind --tool=callgrind or heaptrack).
#include "EditorObjects.h"

#include <ClassRegistry.h>
#include <QVAction.h>
#include <QVActionClass.h>
#include <QVEActionsManager.h>
#include <QVEContextsManager.h>
#include <QVEFiles.h>
#include <QVELaunchersManager.h>
#include <QVEListKind.h>
#include <QVEListModel.h>
#include <QVEMenusManager.h>
#include <QVEPalettesManager.h>
#include <QVEShortcutsManager.h>
#include <QVObjectFiles.h>
#include <QVShortcut.h>
#include <UndoManager.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <plist/plist.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

namespace {

// The order of the printed rows. The names are also the keys main stores its times under, so a
// name changed in one place only would print as 0.
const QStringList kSteps {QStringLiteral("load"), QStringLiteral("sort"), QStringLiteral("delete"),
    QStringLiteral("undo"), QStringLiteral("save")};

// Registered in main under the class name writeFiles gives the actions; returns the stored
// "actiondata" dictionary as it is.
class BenchAction : public QVAction
{
public:
    std::optional<QVariantMap> dataValue() const override
    {
        return storedDictionary().value(QStringLiteral("actiondata")).toMap();
    }
};

void writeFiles(const QString &folder, int shortcuts)
{
    if (!qova::bench::writeEditorObjects(
            folder, shortcuts, QStringLiteral("BenchShortcut"), QStringLiteral(QOVA_RESOURCES "/Preferences.plist")))
        qFatal("cannot write the object files into %s", qPrintable(folder));
}

// repaint draws at once, where update would only queue the drawing, so the painting falls inside
// the timed load. Both sides go through here and pay for the same steps.
void paint(QTableView &view)
{
    view.show();
    view.viewport()->repaint();
    QCoreApplication::processEvents();
}

// Rows 0, 10, 20 and so on: 100 rows of 1000, the last being 990. The ascending order matters,
// because Floor::remove walks the list backwards.
QList<int> deletedRows(int rows)
{
    QList<int> every10th;
    for (int row = 0; row < rows; row += 10)
        every10th << row;
    return every10th;
}

// ---- The editor ----

struct Editor
{
    // The number expected after load and after undo; the checks compare the store with it.
    int shortcuts;
    std::unique_ptr<QVEListModel> model;
    std::unique_ptr<QTableView> view;

    // The view goes before the model it points to, and the model before the stores are emptied.
    // main calls this ahead of load, since the stores are shared and outlive each Editor, and
    // again after save so that the floor does not run beside the editor's objects.
    void clear()
    {
        view.reset();
        model.reset();
        QVEShortcutsManager::sharedManager().removeAllObjects();
        QVEActionsManager::sharedManager().removeAllObjects();
        QVELaunchersManager::sharedManager().removeAllObjects();
        QVEContextsManager::sharedManager().removeAllObjects();
        QVEMenusManager::sharedManager().removeAllObjects();
        QVEPalettesManager::sharedManager().removeAllObjects();
        QVEFiles::shared().forgetFolders();
    }
    // Needs the stores emptied by clear. Reading, building the model and the first painting all
    // count towards the time.
    void load()
    {
        QVEFiles::shared().readPrefs();
        model = std::make_unique<QVEListModel>(QVEListKind::shortcuts());
        view = std::make_unique<QTableView>();
        view->setModel(model.get());
        view->resize(800, 600);
        paint(*view);
        if (QVEShortcutsManager::sharedManager().objectCount() != shortcuts)
            qFatal("the editor read %d shortcuts of %d", QVEShortcutsManager::sharedManager().objectCount(), shortcuts);
    }
    void sort() { model->sort(QVEListKind::shortcuts().columnOf(QStringLiteral("commands")), Qt::AscendingOrder); }
    // The numbers from deletedRows serve as shortcut IDs here, which works because the IDs written
    // run from 0 without gaps; the sorting done before does not matter. Shortcut 10, for example,
    // is the only user of actions 20 and 21, while its launcher 5 also serves shortcut 11, which
    // stays.
    void remove()
    {
        auto &store = QVEShortcutsManager::sharedManager();
        QList<quint32> ids;
        for (int row : deletedRows(shortcuts))
            ids << quint32(row);
        store.delShortcutsID(ids, false, true, false);
        if (store.objectCount() != shortcuts - int(ids.size()))
            qFatal("the editor deleted %d shortcuts of %d", shortcuts - store.objectCount(), int(ids.size()));
    }
    // Must follow remove. A single undo has to bring back the whole deletion, which the count
    // confirms.
    void undo()
    {
        auto &store = QVEShortcutsManager::sharedManager();
        store.undoManager()->undo();
        if (store.objectCount() != shortcuts)
            qFatal("the undo gave back %d shortcuts of %d", store.objectCount(), shortcuts);
    }
    void save()
    {
        auto &store = QVEShortcutsManager::sharedManager();
        // The time in the name makes it differ from the one saved in the round before, so there is
        // a real change to save. Row 1 must exist, so a size needs at least two shortcuts.
        store.objectAtRow(1)->setNameValue(QStringLiteral("Renamed %1").arg(QDateTime::currentMSecsSinceEpoch()));
        if (!QVEFiles::shared().writePrefs().ok())
            qFatal("the editor's save failed");
    }
};

// ---- The floor ----

struct Floor
{
    QString folder;
    int shortcuts;
    std::unique_ptr<QStandardItemModel> model;
    std::unique_ptr<QTableView> view;
    // Rows taken out by remove, each with its former position. takeRow hands over the items, so
    // this list owns them until undo gives them back to the model.
    std::vector<std::pair<int, QList<QStandardItem *>>> taken;

    void clear()
    {
        // Frees rows that were taken and not put back; after undo the list is empty and nothing is
        // deleted here.
        for (auto &[row, items] : taken)
            qDeleteAll(items);
        taken.clear();
        view.reset();
        model.reset();
    }
    // The string values of one key's elements under each dictionary of the file's array, by ID.
    static void readFile(const QString &path, const std::function<void(QXmlStreamReader &, const QString &key)> &value)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            qFatal("floor: cannot open %s", qPrintable(path));
        QXmlStreamReader xml(&file);
        QString key;
        // atEnd also turns true on a parse error, so a broken file ends the loop early and the row
        // count check in load notices missing shortcuts.
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            // The last key read is kept and passed with each following element. Arrays and
            // dictionaries reach the callback too; it ignores keys it does not want, and the loop
            // then walks on into their contents. For a key it wants, the callback must read the
            // element's text itself.
            if (xml.name() == u"key")
                key = xml.readElementText();
            else
                value(xml, key);
        }
    }
    void load()
    {
        QHash<int, QString> actionNames;
        // Remembers the ID until the name turns up, so "actionID" has to come before "actionname"
        // within a dictionary.
        int id = -1;
        readFile(QVObjectFiles::filePath(folder, QVObjectFiles::Kind::Actions),
            [&](QXmlStreamReader &xml, const QString &key) {
                if (key == u"actionID")
                    id = xml.readElementText().toInt();
                else if (key == u"actionname")
                    actionNames.insert(id, xml.readElementText());
            });
        model = std::make_unique<QStandardItemModel>(0, 3);
        QList<QStandardItem *> row;
        QStringList actions;
        // Turns what has been collected into one table row: name, first action name, number of
        // actions. With no name read yet it returns at once, as on the first "cutname". appendRow
        // takes ownership of the items, so clearing row only drops pointers.
        auto flush = [&] {
            if (row.isEmpty())
                return;
            row << new QStandardItem(actions.isEmpty() ? QString() : actions.first())
                << new QStandardItem(QString::number(actions.size()));
            model->appendRow(row);
            row.clear();
            actions.clear();
        };
        readFile(QVObjectFiles::filePath(folder, QVObjectFiles::Kind::Shortcuts),
            [&](QXmlStreamReader &xml, const QString &key) {
                if (key == u"cutname") {
                    flush();
                    row << new QStandardItem(xml.readElementText());
                } else if (key == u"cutactionID") {
                    // An ID without a known action gives an empty name, which still counts in the
                    // third column.
                    actions << actionNames.value(xml.readElementText().toInt());
                }
            });
        // No further "cutname" follows the last shortcut, so its row has to be added here.
        flush();
        view = std::make_unique<QTableView>();
        view->setModel(model.get());
        view->resize(800, 600);
        paint(*view);
        if (model->rowCount() != shortcuts)
            qFatal("the floor read %d shortcuts of %d", model->rowCount(), shortcuts);
    }
    // Column 1 holds the first action's name, the floor's counterpart to the editor's "commands"
    // column.
    void sort() { model->sort(1); }
    // Takes rows from the bottom up, so that removing one does not shift those still to come. With
    // 30 rows the order is 20, 10, 0.
    void remove()
    {
        const QList<int> rows = deletedRows(shortcuts);
        for (auto it = rows.crbegin(); it != rows.crend(); ++it)
            taken.emplace_back(*it, model->takeRow(*it));
    }
    void undo()
    {
        // The reverse of the order they were taken in, so from the top down: 0, 10, 20. Each row
        // finds everything above it already back and lands at its old position.
        for (auto it = taken.rbegin(); it != taken.rend(); ++it)
            model->insertRow(it->first, it->second);
        // The model owns the items again; left in the list, they would be deleted a second time by
        // clear.
        taken.clear();
    }
    // Times itself, because reading and parsing the file only prepare the tree. The editor has its
    // objects in memory when it saves, so the clock starts just before the XML is made.
    void save()
    {
        const QString path = QVObjectFiles::filePath(folder, QVObjectFiles::Kind::Shortcuts);
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            qFatal("floor: cannot open %s", qPrintable(path));
        const QByteArray bytes = in.readAll();
        plist_t root = nullptr;
        plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &root);
        if (!root)
            qFatal("floor: libplist cannot read %s", qPrintable(path));
        QElapsedTimer timer;
        timer.start();
        char *xml = nullptr;
        uint32_t length = 0;
        plist_to_xml(root, &xml, &length);
        // QSaveFile writes to a temporary file and commit puts it in place in one step. The name
        // with ".floor" leaves the shortcuts file itself untouched for the next round.
        QSaveFile out(path + ".floor");
        if (!out.open(QIODevice::WriteOnly) || out.write(xml, length) != qint64(length) || !out.commit())
            qFatal("floor: cannot write");
        plist_to_xml_free(xml);
        plist_free(root);
        m_saveNs = timer.nsecsElapsed();
    }
    // The time of the last save, which main reads in place of a result from timed.
    qint64 m_saveNs = 0;
};

qint64 timed(const std::function<void()> &step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    return timer.nsecsElapsed();
}

// Takes a copy, so sorting leaves the caller's order alone. An even number of values gives the
// upper of the two middle ones: the third of four. The result is in milliseconds, and 0 when a
// side did not run.
double median(std::vector<qint64> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return double(values[values.size() / 2]) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.debug=false\n*.warning=false"));
    QList<int> sizes {1000, 10000};
    int rounds = 5;
    QString only;
    const QStringList args = app.arguments();
    // Arguments are read in pairs, so a last option without a value is ignored, and an unknown one
    // is skipped along with its value.
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--sizes") {
            sizes.clear();
            for (const QString &size : args[i + 1].split(u','))
                sizes << size.toInt();
        } else if (args[i] == u"--rounds") {
            rounds = args[i + 1].toInt();
        } else if (args[i] == u"--only") {
            // Only "editor" and "floor" have an effect; with other text both sides run.
            only = args[i + 1];
        }
    }
    qova::ClassRegistry::shared().registerClass(
        std::make_shared<QVActionClassOf<BenchAction>>(QStringLiteral("BenchShortcut")));
    QVEFiles::shared().setResourcesPath(QStringLiteral(QOVA_RESOURCES));
    QTemporaryDir dir;
    // Set before the first load. folder is the Qova directory beneath XDG_CONFIG_HOME, so the
    // floor, which is given the path directly, reads the same files as the editor.
    qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
    qputenv("QOVA_LOCAL_DOMAIN_DIR", dir.filePath("local").toUtf8());
    const QString folder = dir.filePath("config/Qova");

    std::printf("%-8s %-7s %12s %12s %8s\n", "size", "step", "editor ms", "floor ms", "ratio");
    for (int size : sizes) {
        // Written once for each size, not for each round: from the first save on, both sides load
        // the files as the editor saved them.
        writeFiles(folder, size);
        std::map<QString, std::vector<qint64>> editorTimes, floorTimes;
        for (int round = 0; round < rounds; ++round) {
            if (only != u"floor") {
                Editor editor {size, {}, {}};
                editor.clear();
                // The order is fixed: remove needs the loaded store, undo needs the deletion, and
                // save comes after undo so that the full set is written.
                editorTimes["load"].push_back(timed([&] { editor.load(); }));
                editorTimes["sort"].push_back(timed([&] { editor.sort(); }));
                editorTimes["delete"].push_back(timed([&] { editor.remove(); }));
                editorTimes["undo"].push_back(timed([&] { editor.undo(); }));
                editorTimes["save"].push_back(timed([&] { editor.save(); }));
                editor.clear();
            }
            if (only != u"editor") {
                Floor floor {folder, size, {}, {}, {}};
                floorTimes["load"].push_back(timed([&] { floor.load(); }));
                floorTimes["sort"].push_back(timed([&] { floor.sort(); }));
                floorTimes["delete"].push_back(timed([&] { floor.remove(); }));
                floorTimes["undo"].push_back(timed([&] { floor.undo(); }));
                // Not wrapped in timed, which would count the parsing too; the method leaves its
                // own time in m_saveNs.
                floor.save();
                floorTimes["save"].push_back(floor.m_saveNs);
                floor.clear();
            }
        }
        for (const QString &step : kSteps) {
            // Looking up a step that never ran creates an empty entry, whose median is 0. The
            // ratio is printed as 0 when the floor has no time, which avoids a division by zero.
            const double e = median(editorTimes[step]);
            const double f = median(floorTimes[step]);
            std::printf("%-8d %-7s %12.2f %12.2f %8.2f\n", size, qPrintable(step), e, f, f > 0 ? e / f : 0.0);
        }
        // Shows the finished size at once, even when the output goes to a pipe and the next size
        // takes long.
        std::fflush(stdout);
    }
    return 0;
}
