// The editor half of the interface family: the recorded elements in a list that moves, copies
// and deletes them with undo, and the recording, which frames the element under the pointer in
// the front window and adds it while Ctrl+Alt is held (every element of the window but its
// buttons with Ctrl+Shift+Alt).
#include "InterfaceElements.h"
#include "InterfaceShortcutData.h"
#include "QVDesktopPointing.h"

#include <PluginExport.h>
#include <QVEDragList.h>
#include <QVETableCommands.h>
#include <QVEditorAction.h>
#include <QVHostServices.h>
#include <StripedTableView.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcInterfaceEditor, "qova.plugins.interface")

using namespace qova;

namespace {

// Key of the element list, both in the stored data and in the edited values.
const QString kItems = QStringLiteral("Items");
// Wait before each look at the pointer. The timer is single-shot and started again at the end of a
// look, so a slow look delays the next one instead of overlapping it.
constexpr int kLookMs = 250;
// How long the "Added" panel stays up; look() adds kLookMs to it, so the panel's hide is due
// before the next look.
constexpr int kPanelMs = 1000;

// The recorded elements: each entry stands for itself, travels as "InterfaceItem"
// ({"ItemDictionary": [items]}) and shows its label. While its table has the focus, the Edit
// menu's cut, copy, paste and clear (and their keys) act on it.
class InterfaceItemsList : public QVEDragList, public TableCommandTarget
{
public:
    // The titles go to the base class before m_class is set, so the formatter, which reads
    // m_class, is installed only in the body.
    InterfaceItemsList(const InterfaceShortcutClass &cls, QObject *parent)
        : QVEDragList(QStringLiteral("InterfaceItem"), QStringLiteral("ItemDictionary"), {}, titles(), parent)
        , m_class(cls)
    {
        // Localizes the key, then fills the placeholders in order: "Add %1 Elements" with "3"
        // gives "Add 3 Elements". The loop ends once no percent sign is left, because
        // QString::arg() warns when a text such as "Add Element" has no place for its argument.
        setFormatter([this](const QString &key, const QString &defaultFormat, const QStringList &arguments) {
            QString format = m_class.localizedString(key, defaultFormat);
            for (int i = 0; i < arguments.size() && format.contains(QLatin1Char('%')); ++i)
                format = format.arg(arguments.at(i));
            return format;
        });
    }
    // The list and its table are both children of the view and the list can go first, so the table
    // must let go of this command target here.
    ~InterfaceItemsList() override
    {
        if (view())
            TableCommandTarget::detach(view());
    }
    // A flat list: one column at the top level and none below an entry, as Qt's models expect.
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 1; }
    // The label is worked out from the entry on each request, so nothing has to be refreshed here
    // when an entry changes. Screen readers get the same text as the display.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override
    {
        if (!index.isValid() || index.row() >= count() || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
            return {};
        return m_class.labelForItem(referenceAt(index.row()));
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override
    {
        if (section != 0 || orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        return m_class.localizedString(QStringLiteral("LabelItems"), QStringLiteral("Recorded elements"));
    }

    // Paste looks only at the format the clipboard offers, not at its content, so an enabled Paste
    // can still add nothing when the data can't be read.
    bool isEnabled(TableCommand command, QAbstractItemView *) override
    {
        switch (command) {
        case TableCommand::Cut:
        case TableCommand::Copy:
        case TableCommand::Clear:
            return !selectedRows().isEmpty();
        case TableCommand::Paste: {
            const QMimeData *clipboard = QApplication::clipboard()->mimeData();
            return clipboard && clipboard->hasFormat(pasteboardType());
        }
        default:
            return false;
        }
    }
    // Asks isEnabled() again, so a command that arrives with nothing to act on changes neither the
    // list nor the clipboard.
    void perform(TableCommand command, QAbstractItemView *table) override
    {
        if (!isEnabled(command, table))
            return;
        // Taken before the switch because removing the entries changes the selection that the undo
        // titles count.
        const QString count = QString::number(selectedRows().size());
        switch (command) {
        case TableCommand::Copy:
            copySelected();
            break;
        case TableCommand::Cut:
            // The copy must come first: it reads the selected rows, which the next line removes.
            copySelected();
            if (removeSelectedEntries())
                setUndoTitle(format({QStringLiteral("AnnulerCouperElement"), QStringLiteral("Cut Elements")}, {count}));
            break;
        case TableCommand::Clear:
            if (removeSelectedEntries())
                setUndoTitle(
                    format({QStringLiteral("AnnulerEffacerElement"), QStringLiteral("Delete Elements")}, {count}));
            break;
        case TableCommand::Paste:
            paste();
            break;
        default:
            break;
        }
    }
    using QVEDragList::undoManager;
    // Gives the table commands the undo manager that makeView() handed to the list. The using line
    // above keeps the base's version without arguments visible, which this overload would
    // otherwise hide.
    qova::UndoManager *undoManager(QAbstractItemView *) override { return QVEDragList::undoManager(); }

protected:
    QString nameOfObject(const std::shared_ptr<void> &, const QVariantMap &) const override
    {
        return QStringLiteral("1");
    }
    // The English text has no %1, so the count shows only where a localized text has a place for
    // it.
    QString copyTitle(int count) const override
    {
        return format(
            {QStringLiteral("AnnulerCopierElement"), QStringLiteral("Copy Elements")}, {QString::number(count)});
    }

private:
    // With nothing selected the clipboard keeps what it had. The clipboard takes ownership of the
    // mime data.
    void copySelected()
    {
        const QVariantList items = entriesAt(selectedRows());
        if (!items.isEmpty())
            QApplication::clipboard()->setMimeData(mimeDataWithEntries(items));
    }
    // The clipboard's elements go in after the selected row (first when none is selected), as
    // one step; damaged clipboard data adds nothing.
    void paste()
    {
        const std::optional<QVariantList> items = entriesFromMimeData(QApplication::clipboard()->mimeData());
        if (!items || items->isEmpty())
            return;
        // Without a selection the row is -1, so the first element goes in at 0. With row 2
        // selected, three elements get rows 3, 4 and 5.
        const int first = selectedRow() + 1;
        QList<int> rows;
        for (int i = 0; i < items->size(); ++i)
            rows << first + i;
        // One call for all the elements makes them a single undo step; the title is set only when
        // something went in.
        if (!addEntries(*items, false, rows, first).isEmpty())
            setUndoTitle(format({QStringLiteral("AnnulerCollerElement"), QStringLiteral("Paste Elements")},
                {QString::number(items->size())}));
    }

    // Static because it runs while the base class is still being built. Each pair is a
    // localization key and its English text.
    static Titles titles()
    {
        // Elements have no names: one is "the element", several are counted.
        return {{QStringLiteral("AnnulerAjouterElementOne"), QStringLiteral("Add Element")},
            {QStringLiteral("AnnulerAjouterElement"), QStringLiteral("Add %1 Elements")},
            {QStringLiteral("AnnulerSupprimerElementOne"), QStringLiteral("Delete Element")},
            {QStringLiteral("AnnulerSupprimerElement"), QStringLiteral("Delete Elements")},
            {QStringLiteral("AnnulerDeplacerElementOne"), QStringLiteral("Move Element")},
            {QStringLiteral("AnnulerDeplacerElement"), QStringLiteral("Move Elements")}};
    }
    // A reference, not a copy: the class object must outlive the list, whose labels, header and
    // formatter all read it.
    const InterfaceShortcutClass &m_class;
};

// Edits one interface action. makeView() fills the list from the edited values; after that,
// recording, pasting and dragging change only the list, and valuesToCommit() reads it back. While
// recording, the timer calls look(), which starts the timer again until stopRecording(). Both ways
// of ending the editing stop the recording first.
class InterfaceShortcut : public QVEditorAction
{
public:
    InterfaceShortcut()
        : QVEditorAction(lcInterfaceEditor())
    {
    }

    // Only category 1 depends on the desktop's accessibility. A state that can't be told counts as
    // off.
    bool isValid() const override { return category() != 1 || Accessibility::current()->isEnabled().value_or(false); }
    QString notValidString() const override
    {
        return isValid() ? QString()
                         : text(QStringLiteral("FonctionNonValide"),
                             QStringLiteral("This action needs the desktop's accessibility, which is off."));
    }
    bool willValidateEditing() override
    {
        // Committing while recording keeps every element recorded so far.
        stopRecording();
        // The list is a child of the view, so its undo steps are dropped before the editing ends
        // and can't act on a list that is gone.
        if (m_list)
            m_list->dropUndoSteps();
        return QVEditorAction::willValidateEditing();
    }
    // Recorded elements need no undoing here: this class copies them out of the list only in
    // valuesToCommit().
    void abortEditing() override
    {
        stopRecording();
        if (m_list)
            m_list->dropUndoSteps();
        QVEditorAction::abortEditing();
    }

    /// The list while the view is shown (tests read it).
    InterfaceItemsList *itemsList() const { return m_list; }
    bool isRecording() const { return m_recording; }

protected:
    // Any model but the family's own gives no values, so the list then starts empty.
    QVariantMap readStoredValues(const QVActionData &data, int model) const override
    {
        if (model != InterfaceShortcutData::kModel)
            return {};
        const QVariantList items = data.dictionaries(kItems);
        return {{kItems, items}};
    }

    // Apart from the panel and the frame, what is made here belongs to the view and goes with it.
    // The members are QPointers that then turn null, which is why the other methods test them.
    QWidget *makeView(QWidget *parent) override
    {
        auto *view = new QWidget(parent);
        auto *layout = new QVBoxLayout(view);
        const auto &cls = static_cast<const InterfaceShortcutClass &>(*actionClass());
        m_list = new InterfaceItemsList(cls, view);
        m_list->setUndoManager(undoManager());
        // Read once: later changes stay in the list, and the edited values keep the old elements
        // until the commit.
        m_list->setReferences(edited(kItems).toList());
        auto *table = new StripedTableView(view);
        table->setAccessibleName(text(QStringLiteral("LabelItems"), QStringLiteral("Recorded elements")));
        table->setModel(m_list);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setDragDropMode(QAbstractItemView::DragDrop);
        // A plain drag inside the table moves the rows; without this the view would copy them by
        // default.
        table->setDefaultDropAction(Qt::MoveAction);
        table->horizontalHeader()->setStretchLastSection(true);
        m_list->setView(table);
        TableCommandTarget::attach(table, m_list);
        layout->addWidget(table);

        auto *buttons = new QHBoxLayout;
        layout->addLayout(buttons);
        m_record = new QPushButton(view);
        m_record->setAccessibleName(text(QStringLiteral("DebutRecord"), QStringLiteral("Record")));
        buttons->addWidget(m_record);
        auto *remove = new QPushButton(text(QStringLiteral("LabelDelete"), QStringLiteral("Delete")), view);
        remove->setAccessibleName(remove->text());
        buttons->addWidget(remove);
        buttons->addStretch();

        // The buttons and the timer can outlive this action, so each callback checks the weak
        // pointer before it uses this. weak_from_this() works only because createInstance() makes
        // the action as a shared pointer.
        const std::weak_ptr<QVAction> weak = weak_from_this();
        QObject::connect(m_record, &QPushButton::clicked, m_record, [weak, this] {
            if (weak.lock())
                switchRecording();
        });
        QObject::connect(remove, &QPushButton::clicked, remove, [weak, this] {
            if (weak.lock() && m_list)
                m_list->removeSelectedEntries();
        });

        m_timer = new QTimer(view);
        m_timer->setSingleShot(true);
        QObject::connect(m_timer, &QTimer::timeout, view, [weak, this] {
            if (weak.lock())
                look();
        });
        m_blinker = new QVIconBlinker(view);
        // A window of its own without a parent, so that it can float over other applications. It
        // lets the pointer through and so never gets between the user and the element pointed at.
        m_panel = new QLabel(text(QStringLiteral("InfoAjout"), QStringLiteral("Added")), nullptr,
            Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput);
        m_panel->setMargin(12);
        m_panel->setWindowOpacity(0.5);
        // Having no parent, the panel would otherwise stay behind when the view goes.
        QObject::connect(view, &QObject::destroyed, m_panel, &QObject::deleteLater);
        m_frame = std::make_unique<QVElementFrame>();
        m_recording = false;
        updateRecordButton();

        // The view is returned whatever the answer; isValid() asks for the state afresh each time.
        if (!Accessibility::current()->isEnabled().value_or(false))
            QVOfferAccessibility(text(QStringLiteral("FonctionInactive1"), QStringLiteral("Accessibility is off")),
                text(QStringLiteral("FonctionNonValide"),
                    QStringLiteral("This action needs the desktop's accessibility, which is off.")),
                text(QStringLiteral("OuvrirPanneau"), QStringLiteral("Turn On")), QStringLiteral("Cancel"));
        return view;
    }

    // The list replaces the elements in the edited values, which are still those from when the
    // view was made. Without a view the edited values go through as they are.
    QVariantMap valuesToCommit() const override
    {
        QVariantMap values = editedValues();
        if (m_list)
            values.insert(kItems, m_list->references());
        return values;
    }

private:
    void updateRecordButton()
    {
        if (m_record)
            m_record->setText(m_recording ? text(QStringLiteral("FinRecord"), QStringLiteral("Stop Recording"))
                                          : text(QStringLiteral("DebutRecord"), QStringLiteral("Record")));
    }

    void switchRecording()
    {
        if (m_recording) {
            stopRecording();
            return;
        }
        QVHostServices::current()->runAlertPanel(
            text(QStringLiteral("InfoRecord1"), QStringLiteral("Recording elements")),
            text(QStringLiteral("InfoRecord2"),
                QStringLiteral("Point at an element of the front window: Ctrl+Alt adds the framed element, "
                               "Ctrl+Shift+Alt every element of the window but its buttons.")),
            QStringLiteral("OK"));
        // The view may have been closed while the alert was up.
        if (!view())
            return;
        m_recording = true;
        // Forgets the element of an earlier recording, so that the first look starts from none.
        m_framed = {};
        updateRecordButton();
        m_blinker->start(view(), imageValueWithSize(32));
        m_timer->start(kLookMs);
    }

    // Runs from the button, the commit and the abort. The early return makes a second call do
    // nothing, and the tests cover a view that is already gone.
    void stopRecording()
    {
        if (!m_recording)
            return;
        m_recording = false;
        if (m_timer)
            m_timer->stop();
        if (m_blinker)
            m_blinker->stop();
        if (m_frame)
            m_frame->hide();
        m_framed = {};
        updateRecordButton();
    }

    // One look; the next comes a quarter second later, or after the panel when elements were added.
    void look()
    {
        // Returning without starting the timer is what ends the chain of looks.
        if (!m_recording || !m_list)
            return;
        // The framed element goes in and the new one comes back: this is the only state carried
        // from one look to the next.
        const InterfaceElements::Look result = InterfaceElements::look(*Accessibility::current(), m_framed);
        m_framed = result.framed;
        if (result.frame)
            m_frame->showAt(*result.frame);
        else
            m_frame->hide();
        if (!result.added.isEmpty()) {
            QVHostServices::current()->playClicSound();
            for (const QVariantMap &item : result.added) {
                // After the selected row, one step each.
                const int row = m_list->selectedRow() + 1;
                // One call for each element gives each its own undo step, unlike paste(). With row
                // 4 selected the element goes in at 5, with none selected at 0.
                m_list->addEntries({item}, false, {row}, row);
            }
            if (const QScreen *screen = QGuiApplication::primaryScreen()) {
                // The size must be final before the panel is centered. On a 1920 by 1080 screen at
                // the origin, a 100 by 40 panel goes to (959, 539) - (49, 19) = (910, 520).
                m_panel->adjustSize();
                m_panel->move(screen->geometry().center() - m_panel->rect().center());
            }
            m_panel->show();
            // The panel is the receiver, so the call is dropped if the panel is deleted first.
            QTimer::singleShot(kPanelMs, m_panel, &QWidget::hide);
            // 1250 ms in all: keys that stay held add nothing more until the panel's time is over.
            m_timer->start(kPanelMs + kLookMs);
            return;
        }
        m_timer->start(kLookMs);
    }

    QPointer<InterfaceItemsList> m_list;
    QPointer<QPushButton> m_record;
    QPointer<QTimer> m_timer;
    QPointer<QVIconBlinker> m_blinker;
    QPointer<QLabel> m_panel;
    // Owned here because the frame has no parent widget to delete it.
    std::unique_ptr<QVElementFrame> m_frame;
    AccessibleRef m_framed;
    bool m_recording = false;
};

} // namespace

// It must be a shared pointer, since makeView() takes a weak one from the object.
std::shared_ptr<QVAction> InterfaceShortcutClass::createInstance() const
{
    return std::make_shared<InterfaceShortcut>();
}

QOVA_REGISTER_PLUGIN(InterfaceShortcut, registry, bundle)
{
    return registry.registerClass(std::make_shared<InterfaceShortcutClass>());
}
