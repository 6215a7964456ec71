/*
 * Edits one action through a view that the action itself puts into the window. displayWithAction()
 * has the action fill the accessory box, then shows its image, description and name and opens the
 * frame; while it is open, keys, help and tests go on to the action. The edited settings stay with
 * the action: stopEditing() asks it for them to look for an equal stored action, then either lets
 * it validate or puts the equal one in its place. On each way out the frame closes before the
 * action releases the window.
 */
#include "QVEActionEditor.h"

#include "QVEEditorsLog.h"

#include <QVAction.h>
#include <QVEActionsManager.h>
#include <QVEStrings.h>
#include <QVHostServices.h>

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

QVEActionEditor::QVEActionEditor()
    : QVEEditingFrame(QVEEditingKind::action())
{
    m_image = new QLabel(this);
    m_image->setFixedSize(32, 32);
    // Stretches an image of another size to the 32 by 32 square.
    m_image->setScaledContents(true);
    m_image->setAccessibleName(QVEStrings::localized(QStringLiteral("ImageAction"), QStringLiteral("Action image")));
    setIconWidget(m_image);

    auto *content = new QWidget(this);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    m_description = new QLabel(content);
    m_description->setWordWrap(true);
    m_description->setAccessibleName(
        QVEStrings::localized(QStringLiteral("DescriptionAction"), QStringLiteral("Description")));
    layout->addWidget(m_description);
    m_warning = new QLabel(content);
    m_warning->setWordWrap(true);
    m_warning->setAccessibleName(
        QVEStrings::localized(QStringLiteral("AvertissementAction"), QStringLiteral("Warning")));
    m_warning->setStyleSheet(QStringLiteral("color: #b00000;"));
    layout->addWidget(m_warning);
    auto *box = new QFrame(content);
    box->setFrameShape(QFrame::StyledPanel);
    box->setFixedWidth(kAccessoryWidth);
    box->setAccessibleName(QVEStrings::localized(QStringLiteral("ReglagesAction"), QStringLiteral("Action settings")));
    auto *boxLayout = new QVBoxLayout(box);
    // The plug-in is given this inner widget, not the framed box, so the frame and the fixed width
    // stay with the window. Its layout also takes views that were only parented to it.
    m_accessory = new QWidget(box);
    m_accessory->setAccessibleName(box->accessibleName());
    auto *accessoryLayout = new QVBoxLayout(m_accessory);
    accessoryLayout->setContentsMargins(0, 0, 0, 0);
    boxLayout->addWidget(m_accessory);
    layout->addWidget(box);
    setContentWidget(content);

    m_testButton = addButton(QVEStrings::localized(QStringLiteral("Tester"), QStringLiteral("Test")),
        QVEStrings::localized(QStringLiteral("TesterAction"), QStringLiteral("Test the action")));
    // The guard puts off the window's deletion if the test leads to its release.
    connect(m_testButton, &QPushButton::clicked, this, [this] {
        Busy busy(this);
        testEditedObject();
    });
}

QVEActionEditor::~QVEActionEditor() = default;

void QVEActionEditor::displayWithAction(const std::shared_ptr<QVAction> &action)
{
    // The box is filled once by the action's view, so a second action is refused while one is
    // held.
    if (!action || m_action) {
        qCWarning(lcEditorWindows, "QVEActionEditor displayWithAction: %s", action ? "already shown" : "no action");
        return;
    }
    Busy busy(this);
    // Set before the action is called, so that calls it makes back into this window already find
    // it.
    m_action = action;
    action->willEditInEditorWithAccessoryView(this, m_accessory);
    // A plug-in may only parent its view to the box: the box's layout takes it.
    for (QWidget *child : m_accessory->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (m_accessory->layout()->indexOf(child) < 0)
            m_accessory->layout()->addWidget(child);
    // The window opens all the same. With a null manager registerUndo() does nothing, so a rename
    // works but cannot be undone.
    if (!action->undoManager())
        qCWarning(lcEditorWindows, "QVEActionEditor displayWithAction: %s has no undo manager; renames stay",
            qPrintable(action->className()));

    if (action->isPlaceholder()) {
        // A family the editor has no editing half for: the engine still runs its actions.
        auto *only
            = new QLabel(QVEStrings::localized(QStringLiteral("ReglagesFichiersSeulement"),
                             QStringLiteral("The settings of this action are changed in the object files only.")),
                m_accessory);
        only->setObjectName(QStringLiteral("QVEActionFilesOnly"));
        only->setWordWrap(true);
        only->setAccessibleName(only->text());
        m_accessory->layout()->addWidget(only);
    }
    // Set after the action has prepared its view, so these values replace an image or description
    // it proposed meanwhile.
    showImage(action->imageValue());
    m_description->setText(action->descriptionValue());
    m_warning->setText(action->linkedObjects().size() >= 2
            ? QVEStrings::localized(QStringLiteral("AttentionCommandeUtiliseeX"),
                QStringLiteral("Several objects use this action: a change affects them all."))
            : QString());
    m_warning->setVisible(!m_warning->text().isEmpty());
    openFrame(action.get(), action->undoManager(), action->nameValue(), action->editorRect());
}

void QVEActionEditor::makeFront()
{
    QVEEditingFrame::makeFront();
}

void QVEActionEditor::stopEditing()
{
    Busy busy(this);
    // Also takes a name still being typed, and answers false when a field or an empty name keeps
    // the window open.
    if (!isEdited() || !endFieldEditing())
        return;
    // Keeps the action alive after m_action is reset, and through the substitution that removes
    // it.
    const std::shared_ptr<QVAction> action = m_action;
    QVEActionsManager &store = QVEActionsManager::sharedManager();
    // An action that gives no edited data is not compared with others and goes straight to
    // validation.
    const auto edited = action->editedDataValue();
    std::shared_ptr<QVAction> equal
        = edited ? store.actionOfClassWithParams(action->className(), *edited) : std::shared_ptr<QVAction>();

    // Finding the edited action itself means that its settings match no other one found, so this
    // is the plain way to store it.
    if (!equal || equal == action) {
        // The action may refuse, or ask a question during which the window is closed, so both
        // answers are needed before going on.
        if (!action->willValidateEditing() || !isEdited())
            return;
        const QString name = nameField()->text();
        action->setEditorRect(closeFrame());
        // Only now does the action get the new name; until OK, a rename lives in the field and in
        // the frame's undo steps.
        action->setNameValue(name);
        action->setIsNew(false);
        store.updateActions();
        m_action.reset();
        action->releaseEditor();
        return;
    }

    if (!action->isNew()) {
        // Only an action that is not new gets here. The first button goes back to editing, any
        // other answer goes on to the substitution.
        const int answer = alert(QStringLiteral("ActionIdentique1"), QStringLiteral("An equal action exists"),
            QStringLiteral("ActionIdentique2"),
            QStringLiteral("Another action has the same settings. Go on editing this one, or use the other one "
                           "everywhere in its place?"),
            {QVEStrings::localized(QStringLiteral("Modifier"), QStringLiteral("Edit")),
                QVEStrings::localized(QStringLiteral("Substituer"), QStringLiteral("Substitute"))});
        // The question's own event loop may have ended this window or taken the other action away.
        if (!isEdited() || answer == QVHostServices::AlertFirstButton)
            return;
        // Compares the object as well as the ID: an ID that now belongs to another action does not
        // count.
        if (store.actionWithID(equal->IDValue()) != equal) {
            qCWarning(lcEditorWindows, "QVEActionEditor stopEditing: the equal action %u is gone; nothing substituted",
                equal->IDValue());
            return;
        }
    }
    // The edited action goes: every user takes the stored one. Marked new first, and the window
    // closed and let go, so that the deletion finds no window to end.
    action->setEditorRect(closeFrame());
    // The typed name is not written on this path, since the action itself is about to go.
    action->setIsNew(true);
    m_action.reset();
    action->releaseEditor();
    store.substituteAction(action, equal, true);
    store.updateActions();
}

void QVEActionEditor::abortEditing()
{
    Busy busy(this);
    if (!isEdited())
        return;
    const std::shared_ptr<QVAction> action = m_action;
    // Closing first makes isEdited() false, so names the action proposes while it drops its values
    // no longer reach the field.
    action->setEditorRect(closeFrame());
    action->abortEditing();
    m_action.reset();
    action->releaseEditor();
    // A new action nothing uses goes with its window (the store keeps a used one).
    if (action->isNew())
        QVEActionsManager::sharedManager().delActionsID({action->IDValue()}, false, false);
}

QString QVEActionEditor::possibleActionName() const
{
    // The text as it stands in the field, including what is typed but not yet taken as a rename.
    return nameField()->text();
}

void QVEActionEditor::setPossibleActionName(const QString &name)
{
    // A proposal made before openFrame() or after closing is dropped. An accepted one registers no
    // undo step, unlike a rename by the user.
    if (isEdited())
        proposeName(name);
}

void QVEActionEditor::setPossibleActionImage(const QImage &image)
{
    showImage(image);
}

void QVEActionEditor::setPossibleActionDescription(const QString &description)
{
    m_description->setText(description);
}

bool QVEActionEditor::wantKeyEvent()
{
    return isEdited() && m_action && m_action->wantKeyEvent();
}

void QVEActionEditor::keyEvent(QKeyEvent *event)
{
    // The action may close the window in answer to a key, so its deletion waits until the call is
    // over.
    Busy busy(this);
    if (isEdited() && m_action)
        m_action->keyEvent(event);
}

// The action kind has no help key, so the frame's own version would do nothing; the action answers
// instead.
void QVEActionEditor::showHelp()
{
    if (m_action)
        m_action->showHelp();
}

// True means that the action was asked to run its test, not that the test succeeded.
bool QVEActionEditor::testEditedObject()
{
    // The action sends what the window shows while it is open, or tells that no engine runs.
    const auto action = m_action;
    if (!action || !isEdited())
        return false;
    action->test();
    return true;
}

void QVEActionEditor::showImage(const QImage &image)
{
    // A null image gives a null pixmap, which leaves the label blank.
    m_image->setPixmap(QPixmap::fromImage(image));
}
