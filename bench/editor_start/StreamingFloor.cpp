// The floor beside the editor's start: a plain Qt Widgets window that streams the user's object
// files ($XDG_CONFIG_HOME/Qova) with QXmlStreamReader into a QStandardItemModel shown in a
// QTableView with the editor's shortcuts columns (name, actions, launchers, used), sorted on the
// name as the editor's list opens. When the table
// first paints rows it writes one line on standard output:
//   painted <rows> rows at <steady clock ns>
// and goes on running until it is ended.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QXmlStreamReader>

#include <chrono>
#include <cstdio>
#include <functional>

namespace {

// The key code space of the object files: 0 to 50 by physical key position.
const char *const kKeyNames[] = {"A", "S", "D", "F", "H", "G", "Z", "X", "C", "V", "§", "B", "Q", "W", "E", "R", "Y",
    "T", "1", "2", "3", "4", "6", "5", "=", "9", "7", "-", "8", "0", "]", "O", "U", "[", "I", "P", "Return", "L", "J",
    "'", "K", ";", "\\", ",", "/", "N", "M", ".", "Tab", "Space", "`"};

QString hotKeyText(qint64 code)
{
    QString text;
    if (code & 0x40000)
        text += QStringLiteral("Ctrl+");
    if (code & 0x80000)
        text += QStringLiteral("Alt+");
    if (code & 0x20000)
        text += QStringLiteral("Shift+");
    if (code & 0x100000)
        text += QStringLiteral("Super+");
    const int key = int(code & 0xFFFF);
    return text + (key < int(std::size(kKeyNames)) ? QString::fromUtf8(kKeyNames[key]) : QString::number(key));
}

// Calls element(xml, key, depth) at each value element of the file, with the key before it and
// the depth of arrays and dictionaries it is in; end(depth) after each dictionary's end.
void stream(const QString &path, const std::function<void(QXmlStreamReader &, const QString &, int)> &element,
    const std::function<void(int)> &end = {})
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "floor: cannot open %s\n", qPrintable(path));
        return;
    }
    QXmlStreamReader xml(&file);
    QString key;
    int depth = 0;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            if (xml.name() == u"key") {
                key = xml.readElementText();
            } else if (xml.name() == u"dict" || xml.name() == u"array") {
                ++depth;
            } else if (xml.name() != u"plist") {
                element(xml, key, depth);
            }
            break;
        case QXmlStreamReader::EndElement:
            if (xml.name() == u"dict" || xml.name() == u"array") {
                if (end && xml.name() == u"dict")
                    end(depth);
                --depth;
            }
            break;
        default:
            break;
        }
    }
    if (xml.hasError())
        std::fprintf(stderr, "floor: %s: %s\n", qPrintable(path), qPrintable(xml.errorString()));
}

class Table : public QTableView
{
protected:
    void paintEvent(QPaintEvent *event) override
    {
        QTableView::paintEvent(event);
        if (m_reported || !model() || model()->rowCount() == 0)
            return;
        m_reported = true;
        std::printf("painted %d rows at %lld ns\n", model()->rowCount(),
            static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::steady_clock::now().time_since_epoch())
                                       .count()));
        std::fflush(stdout);
    }

private:
    bool m_reported = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    const QDir folder(config + QStringLiteral("/Qova"));

    // Each dictionary of the objects array is at depth 3: the file's dictionary, the array, it.
    constexpr int kObjectDepth = 3;
    QHash<qint64, QString> actionNames;
    qint64 id = -1;
    stream(folder.filePath(QStringLiteral("Actions.plist")), [&](QXmlStreamReader &xml, const QString &key, int depth) {
        if (depth != kObjectDepth)
            return;
        if (key == u"actionID")
            id = xml.readElementText().toLongLong();
        else if (key == u"actionname")
            actionNames.insert(id, xml.readElementText());
    });
    QHash<qint64, QString> launcherTexts;
    qint64 keyCode = 0;
    stream(
        folder.filePath(QStringLiteral("Launchers.plist")),
        [&](QXmlStreamReader &xml, const QString &key, int depth) {
            if (depth == kObjectDepth && key == u"launcherID")
                id = xml.readElementText().toLongLong();
            else if (key == u"launcherkeycode")
                keyCode = xml.readElementText().toLongLong();
        },
        [&](int depth) {
            if (depth == kObjectDepth)
                launcherTexts.insert(id, hotKeyText(keyCode));
        });

    QStandardItemModel model(0, 4);
    model.setHorizontalHeaderLabels(
        {QStringLiteral("Name"), QStringLiteral("Actions"), QStringLiteral("Launchers"), QStringLiteral("Used")});
    QString name;
    QStringList actions, launchers;
    // A list's cell, as the editor writes it: its first object and, for several, how many.
    const auto cell = [](const QStringList &names) {
        if (names.isEmpty())
            return QStringLiteral("None");
        return names.size() == 1 ? names.first() : QStringLiteral("%1 (+%2)").arg(names.first()).arg(names.size());
    };
    stream(
        folder.filePath(QStringLiteral("Shortcuts.plist")),
        [&](QXmlStreamReader &xml, const QString &key, int) {
            if (key == u"cutname")
                name = xml.readElementText();
            else if (key == u"cutactionID")
                actions << actionNames.value(xml.readElementText().toLongLong());
            else if (key == u"cutlauncherID")
                launchers << launcherTexts.value(xml.readElementText().toLongLong());
        },
        [&](int depth) {
            if (depth != kObjectDepth)
                return;
            model.appendRow({new QStandardItem(name), new QStandardItem(cell(actions)),
                new QStandardItem(cell(launchers)), new QStandardItem()});
            actions.clear();
            launchers.clear();
        });

    Table table;
    table.setWindowTitle(QStringLiteral("Shortcuts"));
    table.setModel(&model);
    table.verticalHeader()->setVisible(false);
    table.verticalHeader()->setDefaultSectionSize(20);
    table.setAlternatingRowColors(true);
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    table.setShowGrid(false);
    table.setColumnWidth(0, 220);
    table.setColumnWidth(1, 200);
    table.setColumnWidth(2, 170);
    table.horizontalHeader()->setStretchLastSection(true);
    table.setSortingEnabled(true);
    table.sortByColumn(0, Qt::AscendingOrder);
    // The size of the editor's main window.
    table.resize(820, 480);
    table.show();
    return app.exec();
}
