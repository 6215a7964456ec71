// The editor half of the file-manager window family: a folder shown in a window (model 1, with
// the new-window and close-all switches) or the front window (model 2), its view and,
// optionally, the window's place and size, which the editor can take from the uppermost window
// of a file manager. The engine of this system does not run these actions.
#include <PluginExport.h>
#include <QVFolderEditorAction.h>
#include <QVPathFamilyClass.h>
#include <x11/X11StackedWindows.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPointer>
#include <QRect>
#include <QRegularExpression>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcFinderWindowEditor, "qova.plugins.finderwindow")

namespace {

// These strings are the keys of the stored data and also name the edited values, so modify(),
// edited() and showValue() must use the same ones.
const QString kAction = QStringLiteral("Action");
const QString kPath = QStringLiteral("Path");
const QString kFSRef = QStringLiteral("FSRef");
const QString kNewWindow = QStringLiteral("NewWindow");
const QString kCloseAll = QStringLiteral("CloseAll");
const QString kViewType = QStringLiteral("ViewType");
const QString kWindowRect = QStringLiteral("WindowRect");

constexpr int kModelFolder = 1;
constexpr int kModelFront = 2;
constexpr int kDefaultViewType = 3;
// Each number is the tag of a choice in the view list and also the ending of its text keys: 2 uses
// "TypeVue2" and "AnnulerModifierType2".
constexpr int kViewTypes[] = {1, 2, 3, 4};

/// The window classes of the file managers whose windows give a rectangle.
const QStringList kFileManagers {QStringLiteral("Nautilus"), QStringLiteral("org.gnome.Nautilus"),
    QStringLiteral("Dolphin"), QStringLiteral("Thunar"), QStringLiteral("Nemo"), QStringLiteral("Caja"),
    QStringLiteral("Pcmanfm"), QStringLiteral("PCManFM-Qt")};

/// Without a file-manager window, a new custom rectangle starts here.
const QRect kFallbackRect(20, 20, 400, 300);

/// The rectangle text form: "{{x, y}, {w, h}}".
QString rectText(const QRect &r)
{
    // The fallback rectangle gives "{{20, 20}, {400, 300}}". modifyRect() compares rectangles by
    // this text, so its spacing must stay the same wherever one is written.
    return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

/// Reads the rectangle text form (numbers truncated toward zero); anything else is the zero
/// rectangle.
QRect rectFromText(const QString &text)
{
    // Numbers are picked out wherever they stand, and braces and commas are not checked: "{{10.7,
    // -3.2}, {400, 300}}" gives 10, -3, 400 and 300. Fewer than four give the zero rectangle;
    // those after the fourth are ignored.
    static const QRegularExpression number(QStringLiteral("-?\\d+(?:\\.\\d*)?(?:[eE][-+]?\\d+)?"));
    QList<int> values;
    for (auto it = number.globalMatch(text); it.hasNext() && values.size() < 4;)
        values << int(it.next().captured().toDouble());
    if (values.size() < 4)
        return {};
    return QRect(values[0], values[1], values[2], values[3]);
}

// Stricter than QRect::isNull(), which looks at the size only: a rectangle at 5, 5 without a size
// is null, but here it still counts as a custom place.
bool isZero(const QRect &r)
{
    return r.x() == 0 && r.y() == 0 && r.width() == 0 && r.height() == 0;
}

class FinderWindowShortcutClass : public QVPathFamilyClass
{
public:
    FinderWindowShortcutClass()
        : QVPathFamilyClass(QStringLiteral("FinderWindowShortcut"), 3, {kModelFolder})
    {
    }
    std::shared_ptr<QVAction> createInstance() const override;
    int familyID() const override { return 1002; }
    QList<int> modelsID() const override { return {kModelFolder, kModelFront}; }
    int categoryOfAction(int model) const override { return model == kModelFolder || model == kModelFront ? model : 0; }
    QString nameOfImageForModelID(int model) const override
    {
        return categoryOfAction(model) ? QStringLiteral("finderwindow.tiff") : QString();
    }

    // The zero rectangle stored here means that the window is not placed. Only the folder model
    // gets the path, its reference and the two switches; a model outside the family gets an empty
    // map.
    QVariantMap dataForActionPath(int model, const QString &folder) const override
    {
        if (!categoryOfAction(model))
            return {};
        QVariantMap data {{kAction, model}, {kViewType, kDefaultViewType}, {kWindowRect, rectText(QRect())}};
        if (model == kModelFolder) {
            data.insert(kPath, folder);
            // Without a folder the reference is empty and the host is not asked for one.
            data.insert(kFSRef, folder.isEmpty() ? QByteArray() : QVAction::host()->FSRefForPath(folder));
            data.insert(kNewWindow, false);
            data.insert(kCloseAll, false);
        }
        return data;
    }
    QString nameForActionPath(int model, const QString &folder) const override
    {
        if (!categoryOfAction(model))
            return {};
        const QString format = localizedString(QStringLiteral("ActionName%1").arg(model));
        // Only a folder action's text with a place for the name is filled in; any other text is
        // returned as it is, since QString::arg() needs a place marker.
        if (model != kModelFolder || !format.contains(QLatin1String("%1")))
            return format;
        // The last part of the path is the name: "/srv/music" gives "music", while a path ending
        // in a slash gives an empty one.
        return format.arg(folder.isEmpty() ? QString() : QFileInfo(folder).fileName());
    }
};

// Holds the editor's controls and ties them to the edited values of the base class. A user's
// change goes from a control through modify() or modifyValues(), and showValue() writes a value
// back to its control without starting another change. The rectangle is the exception in
// direction: its fields are filled first and the value is then read from them.
class FinderWindowShortcut : public QVFolderEditorAction
{
public:
    FinderWindowShortcut()
        : QVFolderEditorAction(lcFinderWindowEditor(), kModelFolder, "DossierNonValide")
    {
    }

    /// The rectangle of the uppermost file-manager window, else the fallback (the active
    /// window is the editor itself).
    static QRect frontFileManagerRect()
    {
        QString error;
        const std::optional<QRect> found = qova::topWindowOfClasses(kFileManagers, {}, &error);
        if (!found)
            qCInfo(lcFinderWindowEditor, "FinderWindowShortcut: no window list: %s", qPrintable(error));
        // A found rectangle without a size also gives the fallback. A zero rectangle here would
        // switch the custom check off again as soon as the user turned it on.
        return found && !found->isNull() ? *found : kFallbackRect;
    }

protected:
    QVariantMap readStoredValues(const QVActionData &data, int model) const override
    {
        // The rectangle is read and written again to bring it to the one text form:
        // "{{1.5,2},{3,4}}" is held as "{{1, 2}, {3, 4}}". Otherwise modifyRect() would take a
        // mere difference in spelling for a change.
        QVariantMap values {
            {kViewType, int(data.integer(kViewType))}, {kWindowRect, rectText(rectFromText(data.string(kWindowRect)))}};
        if (model == kModelFolder) {
            values.insert(kPath, data.string(kPath));
            values.insert(kNewWindow, data.boolean(kNewWindow));
            values.insert(kCloseAll, data.boolean(kCloseAll));
        }
        return values;
    }

    QString nameForFolder(const QString &folder) const override
    {
        // The class makes the name, so a folder chosen in the editor follows the same rule as a
        // new action. If the action's class is another type, the name is empty.
        const auto cls = std::dynamic_pointer_cast<const FinderWindowShortcutClass>(actionClass());
        return cls ? cls->nameForActionPath(modelID(), folder) : QString();
    }

    QVariantMap valuesToCommit() const override
    {
        QVariantMap values = QVFolderEditorAction::valuesToCommit();
        // Numbers typed count even when their field has not been left.
        values.insert(kWindowRect, rectText(typedRect()));
        return values;
    }

    QWidget *makeView(QWidget *parent) override
    {
        auto *view = new QWidget(parent);
        auto *layout = new QVBoxLayout(view);
        auto *form = new QFormLayout;
        layout->addLayout(form);
        // The handlers hold the action weakly, so an open view does not keep it alive; each one
        // checks that the action is still there before using it.
        const std::weak_ptr<QVAction> weak = weak_from_this();
        auto self = [weak] {
            return std::static_pointer_cast<FinderWindowShortcut>(weak.lock());
        };
        // The front-window model has no folder or switches. Their pointers then stay null, which
        // showValue() and valuesShown() allow for.
        if (category() == kModelFolder) {
            QVEPathPullDown *pullDown = makeFolderPullDown(view);
            form->addRow(pullDown->accessibleName() + u':', pullDown);
            m_newWindow = switchBox(view, form, kNewWindow, QStringLiteral("NouvelleFenetre"), "Open a new window");
            m_closeAll = switchBox(view, form, kCloseAll, QStringLiteral("FermerTout"), "Close the other windows");
        }
        auto *viewType = new QComboBox(view);
        viewType->setAccessibleName(text(QStringLiteral("TitreTypeVue"), QStringLiteral("View")));
        for (int tag : kViewTypes)
            viewType->addItem(text(QStringLiteral("TypeVue%1").arg(tag), QStringLiteral("View %1").arg(tag)), tag);
        form->addRow(viewType->accessibleName() + u':', viewType);
        m_viewType = viewType;
        // QComboBox sends activated only for a choice by the user, so selecting a tag from
        // showValue() does not make a new change.
        QObject::connect(viewType, &QComboBox::activated, viewType, [self, viewType](int index) {
            const auto action = self();
            const QVariant tag = viewType->itemData(index);
            if (!action || !tag.isValid())
                return;
            action->modify(kViewType, tag.toInt(),
                action->text(QStringLiteral("AnnulerModifierType%1").arg(tag.toInt()), viewType->itemText(index)));
        });

        m_custom = new QCheckBox(text(QStringLiteral("FenetrePerso"), QStringLiteral("Place the window")), view);
        m_custom->setAccessibleName(m_custom->text());
        form->addRow(QString(), m_custom);
        QObject::connect(m_custom, &QCheckBox::clicked, m_custom, [self](bool on) {
            if (const auto action = self())
                action->modifyCustomWindow(on);
        });
        auto *grid = new QGridLayout;
        form->addRow(QString(), grid);
        const char *keys[] = {"RectX", "RectY", "RectW", "RectH"};
        const char *titles[] = {"Left", "Top", "Width", "Height"};
        for (int i = 0; i < 4; ++i) {
            auto *field = new QLineEdit(view);
            // Negative numbers are allowed because a window may lie left of or above the origin of
            // the desktop.
            field->setValidator(new QIntValidator(-100000, 100000, field));
            field->setAccessibleName(text(QString::fromLatin1(keys[i]), QString::fromLatin1(titles[i])));
            auto *label = new QLabel(field->accessibleName() + u':', view);
            label->setBuddy(field);
            // Two pairs stand in each row: for i = 3, the height, the label goes to row 1, column
            // 2 and the field to row 1, column 3.
            grid->addWidget(label, i / 2, (i % 2) * 2);
            grid->addWidget(field, i / 2, (i % 2) * 2 + 1);
            m_rectFields[i] = field;
            m_rectLabels[i] = label;
            // This signal also comes when a field is left with its number unchanged; modifyRect()
            // drops that case.
            QObject::connect(field, &QLineEdit::editingFinished, field, [self] {
                if (const auto action = self())
                    action->modifyRect();
            });
        }
        layout->addStretch(1);
        // The first values are shown only now because all the controls they go to must exist.
        for (const QString &key : {kNewWindow, kCloseAll, kViewType, kWindowRect})
            showValue(key);
        return view;
    }

    void showValue(const QString &key) override
    {
        QVFolderEditorAction::showValue(key);
        if (key == kViewType && m_viewType)
            selectTag(m_viewType, edited(kViewType).toInt());
        else if (key == kWindowRect)
            setWindowRect(rectFromText(edited(kWindowRect).toString()));
        else if (key == kNewWindow && m_newWindow)
            setChecked(m_newWindow, edited(kNewWindow).toBool());
        else if (key == kCloseAll && m_closeAll)
            setChecked(m_closeAll, edited(kCloseAll).toBool());
    }

    void valuesShown(const QStringList &) override
    {
        // Closing the other windows can be chosen only while a new window is asked for. This
        // depends on a second value, so it is set here and not in showValue() for the switch
        // itself.
        if (m_closeAll)
            m_closeAll->setEnabled(edited(kNewWindow).toBool());
    }

private:
    static void setChecked(QCheckBox *box, bool on)
    {
        // The blocked signals keep a value that is merely being shown from reaching any handler as
        // a change.
        const QSignalBlocker blocker(box);
        box->setChecked(on);
    }

    QCheckBox *switchBox(
        QWidget *view, QFormLayout *form, const QString &key, const QString &textKey, const char *english)
    {
        auto *box = new QCheckBox(text(textKey, QString::fromUtf8(english)), view);
        box->setAccessibleName(box->text());
        form->addRow(QString(), box);
        const std::weak_ptr<QVAction> weak = weak_from_this();
        QObject::connect(box, &QCheckBox::clicked, box, [weak, key, box](bool on) {
            // The click has already flipped the box. It is put back first, so that it shows the
            // old value until the change is made and shown through showValue(); if no change
            // follows, the box is still right.
            setChecked(box, !on);
            if (const auto self = std::static_pointer_cast<FinderWindowShortcut>(weak.lock()))
                self->modifySwitch(key, on);
        });
        return box;
    }

    /// A switch: one step; a new window off takes close-all off with it.
    void modifySwitch(const QString &key, bool on)
    {
        QVariantMap changes {{key, on}};
        if (key == kNewWindow && !on)
            changes.insert(kCloseAll, false);
        // The ending tells the new state: turning the new window off uses
        // "AnnulerNouvelleFenetre0", turning close-all on uses "AnnulerFermerTout1".
        const QString undoKey = key == kNewWindow ? QStringLiteral("AnnulerNouvelleFenetre%1").arg(on ? 1 : 0)
                                                  : QStringLiteral("AnnulerFermerTout%1").arg(on ? 1 : 0);
        modifyValues(changes, text(undoKey, key));
    }

    /// The rectangle controls show r: the custom check is on and the fields hold its numbers
    /// exactly when it is not the zero rectangle. No value changes.
    void setWindowRect(const QRect &r)
    {
        const bool custom = !isZero(r);
        if (m_custom)
            setChecked(m_custom, custom);
        const int numbers[] = {r.x(), r.y(), r.width(), r.height()};
        for (int i = 0; i < 4; ++i) {
            if (!m_rectFields[i])
                continue;
            m_rectFields[i]->setEnabled(custom);
            m_rectLabels[i]->setEnabled(custom);
            // For the zero rectangle the fields are emptied, not filled with zeros; typedRect()
            // reads them back as 0, so both forms mean the same.
            const QString shown = custom ? QString::number(numbers[i]) : QString();
            // Setting the text moves the cursor and clears the field's own undo history, so a
            // field that already shows the number is left alone.
            if (m_rectFields[i]->text() != shown) {
                const QSignalBlocker blocker(m_rectFields[i]);
                m_rectFields[i]->setText(shown);
            }
        }
    }

    /// The four fields now (an empty field reads 0).
    QRect typedRect() const
    {
        int numbers[4] = {0, 0, 0, 0};
        for (int i = 0; i < 4; ++i) {
            if (m_rectFields[i])
                numbers[i] = m_rectFields[i]->text().toInt();
        }
        // Without fields, before the view is made or after it is gone, the edited value stands.
        // Otherwise valuesToCommit() would replace a stored rectangle with zeros.
        if (!m_rectFields[0])
            return rectFromText(edited(kWindowRect).toString());
        return QRect(numbers[0], numbers[1], numbers[2], numbers[3]);
    }

    void modifyRect()
    {
        const QRect r = typedRect();
        // Nothing is recorded when the numbers are those already held, so leaving a field
        // untouched adds no step.
        if (!isEdited() || rectText(r) == edited(kWindowRect).toString())
            return;
        QString title = text(QStringLiteral("AnnulerModifierRect"), QStringLiteral("Change Window to %1, %2, %3 × %4"));
        title = title.arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        modify(kWindowRect, rectText(r), title);
    }

    void modifyCustomWindow(bool on)
    {
        // The fields must be filled before modifyRect(), which reads the rectangle from them.
        // Turning the check on records the window's numbers; turning it off empties the fields and
        // records "{{0, 0}, {0, 0}}".
        setWindowRect(on ? frontFileManagerRect() : QRect());
        modifyRect();
    }

    // The view owns the controls through Qt's parent links. These pointers become null when it is
    // deleted, so each use has to check them.
    QPointer<QCheckBox> m_newWindow;
    QPointer<QCheckBox> m_closeAll;
    QPointer<QComboBox> m_viewType;
    QPointer<QCheckBox> m_custom;
    // The order is left, top, width, height, the same as in makeView(), setWindowRect() and
    // typedRect(); a change in one needs the others changed too.
    QPointer<QLineEdit> m_rectFields[4];
    QPointer<QLabel> m_rectLabels[4];
};

} // namespace

std::shared_ptr<QVAction> FinderWindowShortcutClass::createInstance() const
{
    return std::make_shared<FinderWindowShortcut>();
}

QOVA_REGISTER_PLUGIN(FinderWindowShortcut, registry, bundle)
{
    return registry.registerClass(std::make_shared<FinderWindowShortcutClass>());
}
