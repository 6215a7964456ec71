/*
 * Provides the window the editors share: name field, title, undo of renames, placement, zoom and
 * the end of its life. openFrame() ties it to an object and sets m_isEdited; OK and Cancel lead to
 * stopEditing() and abortEditing(), which the editors supply and which end in closeFrame(). Once
 * m_isEdited is false, buttons, keys and undo steps have no effect, even while the closing zoom is
 * still visible. Deletion is separate: releaseWhenIdle() marks the window, and it goes when the
 * last Busy guard has ended and the zoom is over.
 */
#include "QVEEditingFrame.h"

#include "QVEEditingWindows.h"
#include "QVEEditorsLog.h"

#include <QVEStrings.h>
#include <QVHostServices.h>
#include <UndoManager.h>
#include <XmlCharacters.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QValidator>

#include <algorithm>

namespace {

// A dynamic property on the name field: returnPressed sets it, and keyPressEvent() reads and
// clears it when the same key press reaches the window.
const char *const kReturnTakenByName = "qovaReturnTakenByName";

// The zoom's length: long enough to be seen, short enough not to keep the user waiting.
constexpr int kZoomMilliseconds = 180;

// Keys are plain Latin-1; the English fallbacks go through UTF-8 because some hold curly quotes.
QVEEditingKind makeKind(const char *kind, const char *title, const char *titleFallback, const char *nameUndo,
    const char *nameUndoFallback, const char *emptyName, const char *emptyNameFallback, const char *help,
    bool hasNameField = true)
{
    return {QString::fromLatin1(kind), QString::fromLatin1(title), QString::fromUtf8(titleFallback),
        QString::fromLatin1(nameUndo), QString::fromUtf8(nameUndoFallback), QString::fromLatin1(emptyName),
        QString::fromUtf8(emptyNameFallback), QString::fromLatin1(help), hasNameField};
}

} // namespace

// Built on the first call and kept for the life of the program, as the other kinds below are, so
// the reference stays valid.
const QVEEditingKind &QVEEditingKind::action()
{
    static const QVEEditingKind kind = makeKind("action", "TitreAction", "Action: %1", "AnnulerModifierNomAction",
        "Rename Action to “%1”", "NomActionVide", "An action needs a name.", "");
    return kind;
}

const QVEEditingKind &QVEEditingKind::shortcut()
{
    static const QVEEditingKind kind
        = makeKind("shortcut", "TitreRaccourci", "Shortcut: %1", "AnnulerModifierNomRaccourci",
            "Rename Shortcut to “%1”", "NomRaccourciVide", "A shortcut needs a name.", "ShortcutHelpSubject");
    return kind;
}

const QVEEditingKind &QVEEditingKind::launcher()
{
    // Without a name field there is no rename to undo and no empty name to refuse, so those texts
    // are left empty.
    static const QVEEditingKind kind
        = makeKind("launcher", "TitreLanceur", "Launcher: %1", "", "", "", "", "LauncherHelpSubject", false);
    return kind;
}

const QVEEditingKind &QVEEditingKind::context()
{
    // besideMainWindow is not a parameter of makeKind(), so it is set on the made kind before that
    // becomes constant.
    static const QVEEditingKind kind = [] {
        QVEEditingKind made = makeKind("context", "TitreContexte", "Context: %1", "AnnulerModifierNomContexte",
            "Rename Context to “%1”", "NomContexteVide", "A context needs a name.", "ContextHelpSubject");
        made.besideMainWindow = true;
        return made;
    }();
    return kind;
}

const QVEEditingKind &QVEEditingKind::menu()
{
    static const QVEEditingKind kind = makeKind("menu", "TitreMenu", "Menu: %1", "AnnulerModifierNomMenu",
        "Rename Menu to “%1”", "NomMenuVide", "A menu needs a name.", "MenuHelpSubject");
    return kind;
}

const QVEEditingKind &QVEEditingKind::palette()
{
    static const QVEEditingKind kind = makeKind("palette", "TitrePalette", "Palette: %1", "AnnulerModifierNomPalette",
        "Rename Palette to “%1”", "NomPaletteVide", "A palette needs a name.", "PaletteHelpSubject");
    return kind;
}

QVEEditingFrame::QVEEditingFrame(const QVEEditingKind &kind, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_kind(kind)
{
    // Comes first, because the labels below are looked up in the table it adds.
    addStringTable();
    auto *outer = new QVBoxLayout(this);
    m_topRow = new QHBoxLayout;
    outer->addLayout(m_topRow);
    // Kinds without a name leave m_nameField unset, which is why the other methods test it before
    // use.
    if (m_kind.hasNameField) {
        m_nameField = new QLineEdit(this);
        m_nameField->setAccessibleName(QVEStrings::localized(QStringLiteral("NomChamp"), QStringLiteral("Name")));
        m_topRow->addWidget(m_nameField, 1);
        // The title follows the name as it is typed; the object takes it when the field is left.
        connect(m_nameField, &QLineEdit::textEdited, this, &QVEEditingFrame::setTitleForName);
        // editingFinished comes on Return and again when the field is left. modifyName() ignores a
        // name that has not changed, so the second signal adds no undo step.
        connect(m_nameField, &QLineEdit::editingFinished, this, [this] {
            Busy busy(this);
            modifyName();
        });
        // Return in the name field takes the name only: the window's OK leaves that key alone.
        connect(m_nameField, &QLineEdit::returnPressed, this,
            [this] { m_nameField->setProperty(kReturnTakenByName, true); });
    }
    m_contentBox = new QVBoxLayout;
    m_contentBox->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(m_contentBox, 1);

    m_buttonRow = new QHBoxLayout;
    outer->addLayout(m_buttonRow);
    m_helpButton = new QPushButton(QVEStrings::localized(QStringLiteral("Aide"), QStringLiteral("Help")), this);
    m_helpButton->setAccessibleName(m_helpButton->text());
    m_buttonRow->addWidget(m_helpButton);
    m_buttonRow->addStretch(1);
    m_cancelButton = new QPushButton(QVEStrings::localized(QStringLiteral("Annuler"), QStringLiteral("Cancel")), this);
    m_cancelButton->setAccessibleName(m_cancelButton->text());
    m_buttonRow->addWidget(m_cancelButton);
    m_okButton = new QPushButton(QVEStrings::localized(QStringLiteral("OK"), QStringLiteral("OK")), this);
    m_okButton->setAccessibleName(m_okButton->text());
    // This is a plain QWidget, and only a QDialog sends Return from its fields to the default
    // button; keyPressEvent() does that here.
    m_okButton->setDefault(true);
    m_buttonRow->addWidget(m_okButton);

    // During the closing zoom the buttons can still be clicked; the m_isEdited test makes such a
    // click do nothing.
    connect(m_okButton, &QPushButton::clicked, this, [this] {
        Busy busy(this);
        if (m_isEdited)
            stopEditing();
    });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] {
        Busy busy(this);
        if (m_isEdited)
            abortEditing();
    });
    connect(m_helpButton, &QPushButton::clicked, this, [this] {
        Busy busy(this);
        showHelp();
    });
}

// Takes the window out of the list and the undo stack here as well, so that neither keeps a
// pointer to it if it ends without closeFrame().
QVEEditingFrame::~QVEEditingFrame()
{
    QVEEditingWindows::shared().remove(this);
    if (m_undoManager)
        m_undoManager->removeAllActionsWithTarget(this);
}

// Null once editing has ended, so that nothing new is registered for a closed window.
qova::UndoManager *QVEEditingFrame::undoManager() const
{
    return m_isEdited ? m_undoManager.data() : nullptr;
}

// The previous icon is deleted later, as it may be in the middle of an event. Index 0 keeps the
// icon left of the name; null just removes it.
void QVEEditingFrame::setIconWidget(QWidget *widget)
{
    if (m_icon)
        m_icon->deleteLater();
    m_icon = widget;
    if (widget)
        m_topRow->insertWidget(0, widget, 0, Qt::AlignTop);
}

void QVEEditingFrame::setContentWidget(QWidget *widget)
{
    if (m_content)
        m_content->deleteLater();
    m_content = widget;
    if (widget)
        m_contentBox->addWidget(widget);
}

// Several added buttons stand in the order of the calls, since each goes directly before Cancel:
// Help, the space, first, second, Cancel, OK.
QPushButton *QVEEditingFrame::addButton(const QString &label, const QString &accessibleName)
{
    auto *button = new QPushButton(label, this);
    button->setAccessibleName(accessibleName);
    // Before Cancel, after the stretch.
    m_buttonRow->insertWidget(m_buttonRow->indexOf(m_cancelButton), button);
    return button;
}

// The inverse is registered before the change and is itself a setName(), which registers its own
// inverse while undoing; that one becomes the redo. Renaming A to B registers "back to A", and
// undoing it registers "back to B". With isUndo set, the action's title is left alone, so the
// empty string passed by the inverse does not replace it.
void QVEEditingFrame::setName(const QString &name, bool isUndo, const QString &undoString)
{
    const QString previous = m_lastName;
    registerUndo([this, previous] { setName(previous, true, {}); });
    if (m_undoManager && !isUndo)
        m_undoManager->setActionName(undoString);
    proposeName(name);
}

// Changes the name without an undo step. As m_lastName follows, modifyName() later sees no change
// and registers none either.
void QVEEditingFrame::proposeName(const QString &name)
{
    if (name == m_lastName)
        return;
    m_lastName = name;
    // setText() moves the cursor to the end and drops the selection, so it is skipped when the
    // field already shows the name.
    if (m_nameField && m_nameField->text() != name)
        m_nameField->setText(name);
    setTitleForName(name);
}

void QVEEditingFrame::registerUndo(std::function<void()> inverse)
{
    if (!m_undoManager)
        return;
    // The step may outlive the window or its editing. The guarded pointer and m_isEdited turn it
    // into nothing in both cases.
    QPointer<QVEEditingFrame> self(this);
    m_undoManager->registerUndoWithTarget(this, [self, inverse = std::move(inverse)] {
        if (self && self->m_isEdited) {
            Busy busy(self);
            inverse();
        }
    });
}

void QVEEditingFrame::modifyName()
{
    if (!m_isEdited || !m_nameField)
        return;
    int replaced = 0;
    const QString name = qova::withXmlCharacters(m_nameField->text(), &replaced);
    if (replaced > 0) {
        qCWarning(lcEditorWindows,
            "QVEEditingFrame modifyName: the name held %d characters that no object file can hold; each became U+FFFD",
            replaced);
        // Shows the user the name as it will be stored. setText() does not emit textEdited, so
        // this starts no second round.
        m_nameField->setText(name);
    }
    if (name == m_lastName)
        return;
    setName(name, false, QVEStrings::format(m_kind.nameUndoKey, m_kind.nameUndoFallback, {name}));
}

void QVEEditingFrame::makeFront()
{
    show();
    raise();
    activateWindow();
}

void QVEEditingFrame::showHelp()
{
    if (m_kind.helpKey.isEmpty())
        return;
    QVHostServices::current()->showHelpWithSubject(QVEStrings::localized(m_kind.helpKey, {}));
}

void QVEEditingFrame::addStringTable()
{
    // The static runs its initializer once, so the table is added a single time however many
    // windows are made.
    static const bool added = [] {
        QVEStrings::addTable(QStringLiteral("Editors"));
        return true;
    }();
    Q_UNUSED(added);
}

// Takes only the position from the saved rectangle; the size is the window's own. On a 1024 by 768
// screen at 0,0 a 400 by 300 window saved at 900,700 comes to 624,468.
QRect QVEEditingFrame::bestRect(const QRect &saved, const QRect &screen, const QSize &size)
{
    int x = std::max(screen.x(), saved.x());
    if (x + size.width() > screen.x() + screen.width())
        x = screen.x() + screen.width() - size.width();
    // Its bottom inside the screen, then its top at least 20 px under the screen's top edge (the
    // top wins when the window is higher than the screen allows).
    int y = std::min(saved.y(), screen.y() + screen.height() - size.height());
    if (y < screen.y() + 20)
        y = screen.y() + 20;
    return {x, y, size.width(), size.height()};
}

// Prefers the right side of the main window, then the left. With a screen from 0 to 1920, a main
// window at x 100 and 1000 wide, and a window 500 wide, 510 are needed and 820 are free on the
// right, so x is 1110. If neither side has room, the window goes to the screen edge on the roomier
// side and overlaps; equal room means the right.
QRect QVEEditingFrame::besideRect(const QRect &mainFrame, const QRect &screen, const QSize &size)
{
    // Room for the window's own border between the two.
    constexpr int kGap = 10;
    const int needed = size.width() + kGap;
    const int roomRight = screen.x() + screen.width() - (mainFrame.x() + mainFrame.width());
    const int roomLeft = mainFrame.x() - screen.x();
    int x = 0;
    if (roomRight >= needed)
        x = mainFrame.x() + mainFrame.width() + kGap;
    else if (roomLeft >= needed)
        x = mainFrame.x() - needed;
    else if (roomLeft > roomRight)
        x = screen.x();
    else
        x = screen.x() + screen.width() - size.width();
    // The top level with the main window's under its title bar; then on the screen as a saved
    // rectangle is.
    return bestRect(QRect(QPoint(x, mainFrame.y() + 20), size), screen, size);
}

QRect QVEEditingFrame::placement(const QRectF &saved, const QSize &size, const QRect &screen,
    const std::optional<QRect> &keyWindow, const QRect &besideFrame)
{
    QRect rect;
    // A width under 10 counts as nothing saved. A saved height that differs from the present one
    // means that the content has changed, and the old place is given up; the width is not
    // compared.
    if (saved.width() >= 10.0 && qRound(saved.height()) == size.height()) {
        rect = bestRect(saved.toRect(), screen, size);
    } else if (!besideFrame.isEmpty()) {
        rect = besideRect(besideFrame, screen, size);
    } else {
        rect = QRect(QPoint(0, 0), size);
        rect.moveCenter(screen.center());
    }
    // This steps windows like a cascade: with both at 100,100 and 400 by 300, x becomes 120, and
    // the bottoms meet at 400, so the top becomes 400 + 20 - 300 = 120.
    if (keyWindow) {
        // Away from the key window: to its right when at or left of it, under its bottom edge when
        // the new window's bottom is at or above the key window's. The two tests are independent.
        if (keyWindow->x() >= rect.x())
            rect.moveLeft(keyWindow->x() + 20);
        const int keyBottom = keyWindow->y() + keyWindow->height();
        if (rect.y() + rect.height() <= keyBottom)
            rect.moveTop(keyBottom + 20 - rect.height());
    }
    return rect;
}

// Goes through the widget's window, so a field deep inside a frame finds it too; null for a null
// widget or another sort of window.
QVEEditingFrame *QVEEditingFrame::frameOf(QWidget *widget)
{
    return widget ? qobject_cast<QVEEditingFrame *>(widget->window()) : nullptr;
}

void QVEEditingFrame::openFrame(
    const void *object, qova::UndoManager *undoManager, const QString &name, const QRectF &editorRect)
{
    m_object = object;
    m_undoManager = undoManager;
    // Set along with the field, so that leaving the field untouched counts as no rename.
    m_lastName = name;
    if (m_nameField)
        m_nameField->setText(name);
    // setText() does not emit textEdited, so the title has to be set here.
    setTitleForName(name);
    // True before the window is shown, because activation handlers that run on showing test it.
    m_isEdited = true;

    setKeyboardOrder();
    // placement() compares this height with the saved one, so the window must have its final size
    // first.
    adjustSize();
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect screenRect = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    std::optional<QRect> key;
    // Only an open window of the same kind is stepped away from: a launcher window ignores an
    // active action window.
    if (QVEEditingFrame *active = frameOf(QApplication::activeWindow());
        active && active != this && active->isEdited() && active->kind().kind == m_kind.kind)
        key = active->geometry();
    QVEEditingWindows &windows = QVEEditingWindows::shared();
    const QRect final
        = placement(editorRect, size(), screenRect, key, m_kind.besideMainWindow ? windows.mainWindowFrame() : QRect());
    windows.add(this);

    if (windows.dontAnimate()) {
        setGeometry(final);
        makeFront();
        return;
    }
    // The zoom grows out of the object's place on the screen.
    setGeometry(QRect(windows.locationOfObject(object), QSize(1, 1)));
    makeFront();
    if (!m_zoom)
        m_zoom = new QPropertyAnimation(this, "geometry", this);
    m_zoom->stop();
    m_zoom->setDuration(kZoomMilliseconds);
    // Read back from the window, whose minimum size can make it larger than the 1 by 1 asked for.
    m_zoom->setStartValue(geometry());
    m_zoom->setEndValue(final);
    m_zoom->start();
}

// Called before OK does anything. True means that the focused field is acceptable, its pending
// change has been taken, the name is not empty and the window is still being edited.
bool QVEEditingFrame::endFieldEditing()
{
    const QString title = QStringLiteral("ImpossibleChangement");
    const QString titleFallback = QStringLiteral("The change cannot be made");
    // A field whose validator refuses its text keeps the window open.
    QWidget *focus = focusWidget();
    // Stays false when the focus is on something other than a line edit or a spin box.
    bool refused = false;
    if (auto *edit = qobject_cast<QLineEdit *>(focus)) {
        // A text the validator completes ("9:30" for a time) is taken, as leaving the field takes it.
        refused = !edit->hasAcceptableInput();
        if (refused && edit->validator()) {
            // The completion is tried on a copy, so a refused text stays in the field as the user
            // typed it.
            QString completed = edit->text();
            int at = 0;
            edit->validator()->fixup(completed);
            refused = edit->validator()->validate(completed, at) != QValidator::Acceptable;
        }
    } else if (auto *spin = qobject_cast<QAbstractSpinBox *>(focus))
        refused = !spin->hasAcceptableInput();
    if (refused) {
        alert(title, titleFallback, QStringLiteral("ParametreIncorrect"), QStringLiteral("A value is not valid."),
            {QVEStrings::localized(QStringLiteral("OK"), QStringLiteral("OK"))});
        return false;
    }
    // Moving the focus away ends the field's editing: its own action (the rename) runs now.
    if (focus)
        focus->clearFocus();
    // Handlers run by the loss of focus may have closed the window.
    if (!m_isEdited)
        return false;
    // Tested after the focus has moved, when modifyName() has already seen the text.
    if (m_nameField && m_nameField->text().isEmpty()) {
        alert(title, titleFallback, m_kind.emptyNameKey, m_kind.emptyNameFallback,
            {QVEStrings::localized(QStringLiteral("OK"), QStringLiteral("OK"))});
        return false;
    }
    return m_isEdited;
}

// Ends the editing and answers the rectangle for the caller to save. The window itself remains
// until its owner releases it.
QRectF QVEEditingFrame::closeFrame()
{
    // Taken first, because the closing zoom shrinks the geometry.
    const QRectF rect = currentRect();
    m_isEdited = false;
    if (m_undoManager)
        m_undoManager->removeAllActionsWithTarget(this);
    QVEEditingWindows &windows = QVEEditingWindows::shared();
    windows.remove(this);
    // A window that is not visible has nothing to animate; a zoom still running is stopped so that
    // it does not go on moving a hidden window.
    if (windows.dontAnimate() || !isVisible()) {
        if (m_zoom)
            m_zoom->stop();
        hide();
        return rect;
    }
    if (!m_zoom)
        m_zoom = new QPropertyAnimation(this, "geometry", this);
    m_zoom->stop();
    m_zoom->setDuration(kZoomMilliseconds);
    m_zoom->setStartValue(geometry());
    m_zoom->setEndValue(QRect(windows.locationOfObject(m_object), QSize(1, 1)));
    // The same animation object serves for opening and closing. A lasting connection would hide
    // the window at the end of a later opening zoom.
    connect(m_zoom, &QPropertyAnimation::finished, this, &QWidget::hide, Qt::SingleShotConnection);
    m_zoom->start();
    return rect;
}

int QVEEditingFrame::alert(const QString &titleKey, const QString &titleFallback, const QString &messageKey,
    const QString &messageFallback, const QStringList &buttons)
{
    // QList::value() answers an empty string past the end of the list, so one, two or three labels
    // can be given.
    return QVHostServices::current()->runAlertPanel(QVEStrings::localized(titleKey, titleFallback),
        QVEStrings::localized(messageKey, messageFallback), buttons.value(0), buttons.value(1), buttons.value(2));
}

void QVEEditingFrame::closeEvent(QCloseEvent *event)
{
    // The window manager's close button is Cancel.
    if (m_isEdited) {
        Busy busy(this);
        abortEditing();
    }
    // A window already closing has nothing left to cancel, and the event is accepted just the
    // same.
    event->accept();
}

QVEEditingFrame::Busy::Busy(QVEEditingFrame *frame)
    : m_frame(frame)
{
    ++frame->m_busy;
}

QVEEditingFrame::Busy::~Busy()
{
    if (!m_frame)
        return;
    // Guards nest, and only the outermost one deletes. A click on OK makes the count 1 and
    // stopEditing() makes it 2; a release in there only sets m_released, and the window goes when
    // the count is back to 0.
    if (--m_frame->m_busy == 0 && m_frame->m_released)
        m_frame->deleteWhenDone();
}

// Called when the owner lets go of the window. The mark is set before the test of m_busy, so a
// guard still alive finds it when it ends.
void QVEEditingFrame::releaseWhenIdle()
{
    m_released = true;
    if (m_isEdited) {
        // Its owner went without closing it (the object itself ended): nothing may reach it now.
        qCInfo(lcEditorWindows, "QVEEditingFrame releaseWhenIdle: %s window ended with its object",
            qPrintable(m_kind.kind));
        // Does the part of closeFrame() that matters without an object: no zoom back to its place
        // and no rectangle to save.
        m_isEdited = false;
        if (m_undoManager)
            m_undoManager->removeAllActionsWithTarget(this);
        QVEEditingWindows::shared().remove(this);
        hide();
    }
    if (m_busy == 0)
        deleteWhenDone();
}

// A closing zoom is allowed to finish first. deleteLater() waits for the event loop, since the
// caller may be one of this window's own handlers.
void QVEEditingFrame::deleteWhenDone()
{
    if (m_zoom && m_zoom->state() == QAbstractAnimation::Running) {
        connect(m_zoom, &QPropertyAnimation::finished, this, &QObject::deleteLater, Qt::SingleShotConnection);
        return;
    }
    deleteLater();
}

void QVEEditingFrame::setKeyboardOrder()
{
    // Tab goes as the eye reads: the name, the icon, the window's own content (a plug-in's view
    // included, made after the buttons), then the buttons from left to right.
    QList<QWidget *> chain;
    // Tests the Tab bit, so widgets that take the focus by click only are left out of the chain.
    auto takesFocus = [](QWidget *widget) {
        return widget->focusPolicy() & Qt::TabFocus;
    };
    if (m_nameField)
        chain << m_nameField;
    for (QWidget *part : {m_icon, m_content}) {
        if (!part)
            continue;
        if (takesFocus(part))
            chain << part;
        // findChildren() goes down through all levels, so fields nested in a plug-in's own boxes
        // are found.
        for (QWidget *child : part->findChildren<QWidget *>())
            if (takesFocus(child))
                chain << child;
    }
    // The stretch between the buttons has no widget and is passed over.
    for (int i = 0; i < m_buttonRow->count(); ++i)
        if (QWidget *button = m_buttonRow->itemAt(i)->widget())
            chain << button;
    // Links neighbours pair by pair: for A, B, C that is A to B, then B to C.
    for (qsizetype i = 1; i < chain.size(); ++i)
        setTabOrder(chain.at(i - 1), chain.at(i));
    // Each opening starts in the first field the window shows, never on Help (with no field to
    // take the keyboard, the buttons after Help do).
    for (QWidget *widget : std::as_const(chain)) {
        // The window is not shown yet, so isVisible() would be false for its fields; isVisibleTo()
        // asks whether they will be visible once it is.
        if (widget != m_helpButton && widget->isEnabled() && widget->isVisibleTo(this)) {
            widget->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
}

void QVEEditingFrame::keyPressEvent(QKeyEvent *event)
{
    // Escape is Cancel, as in any dialog (a window that records keys has them before this).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && m_isEdited) {
        Busy busy(this);
        abortEditing();
        return;
    }
    // Return and Enter are OK, as a dialog's default button; multi-line texts and key fields
    // take them before they reach the window, and in the name field they only take the name.
    const bool returnKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // A line edit lets Return go on to its parent after emitting returnPressed, so the mark
    // belongs to this very key press. It is cleared on every press that arrives, and the next
    // Return outside the name field is OK again.
    const bool takenByName = m_nameField && m_nameField->property(kReturnTakenByName).toBool();
    if (m_nameField)
        m_nameField->setProperty(kReturnTakenByName, false);
    // Enter on the keypad carries the keypad modifier, which is masked out; with Shift or Ctrl
    // held the key is not OK.
    if (returnKey && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && m_isEdited && !takenByName) {
        Busy busy(this);
        stopEditing();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Keeps a window closed in the middle of its opening from saving a half-grown rectangle.
QRect QVEEditingFrame::currentRect() const
{
    // While the opening zoom runs, the window's place is where the zoom ends.
    if (m_zoom && m_zoom->state() == QAbstractAnimation::Running)
        return m_zoom->endValue().toRect();
    return geometry();
}

void QVEEditingFrame::setTitleForName(const QString &name)
{
    setWindowTitle(titleForName(m_kind.titleKey, m_kind.titleFallback, name));
}

QString QVEEditingFrame::titleForName(const QString &key, const QString &fallback, const QString &name)
{
    // A name of spaces or none at all leaves the kind alone ("Launcher"), never "Launcher: ".
    QString title = QVEStrings::format(key, fallback, {name.simplified()}).simplified();
    // With an empty name "Launcher: %1" becomes "Launcher:" and then "Launcher". The loop also
    // takes off a colon or dash that ends the name itself, so "Mail:" shows as "Launcher: Mail";
    // only the title is changed.
    while (!title.isEmpty() && (title.endsWith(u':') || title.endsWith(u'-')))
        title = title.chopped(1).trimmed();
    return title;
}
