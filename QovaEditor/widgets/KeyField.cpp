#include "KeyField.h"

#include "KeyText.h"

#include <QApplication>
#include <QKeyEvent>

KeyField::KeyField(Role role, QWidget *parent)
    : QLineEdit(parent)
    , m_role(role)
{
    setReadOnly(true);
    setFocusPolicy(Qt::StrongFocus);
    // The recorder works on physical keys; an input method would only get in the way.
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

bool KeyField::isRecording() const
{
    return hasFocus() && !m_passing;
}

KeyRecorder::Result KeyField::resultFor(const QKeyEvent &event) const
{
    switch (m_role) {
    case Role::FirstKey:
        return KeyRecorder::recordKey(event);
    case Role::SecondKey:
        return KeyRecorder::recordSecondKey(event);
    case Role::EveryKey:
        break;
    }
    return KeyRecorder::recordEveryKey(event);
}

void KeyField::emitResult(const KeyRecorder::Result &result)
{
    switch (result.outcome) {
    case KeyRecorder::Outcome::Recorded:
        Q_EMIT keyRecorded(result.keycode);
        break;
    case KeyRecorder::Outcome::Cleared:
        Q_EMIT keyCleared();
        break;
    case KeyRecorder::Outcome::NeedsModifier:
        Q_EMIT modifierMissing();
        break;
    case KeyRecorder::Outcome::ToWindow:
    case KeyRecorder::Outcome::Ignored:
        break;
    }
}

void KeyField::recordKeyEvent(QKeyEvent *event)
{
    const KeyRecorder::Result result = resultFor(*event);
    if (result.outcome != KeyRecorder::Outcome::ToWindow) {
        emitResult(result);
        return;
    }
    // Sent again past the routing, so that the field's own handling and then its window's
    // (focus chain, default button, Cancel) answer it as any key.
    QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->nativeScanCode(), event->nativeVirtualKey(),
        event->nativeModifiers(), event->text(), event->isAutoRepeat(), ushort(event->count()));
    m_passing = true;
    QApplication::sendEvent(this, &copy);
    m_passing = false;
}

bool KeyField::event(QEvent *event)
{
    const QEvent::Type type = event->type();
    if (m_passing || (type != QEvent::KeyPress && type != QEvent::ShortcutOverride))
        return QLineEdit::event(event);
    auto *key = static_cast<QKeyEvent *>(event);
    const KeyRecorder::Result result = resultFor(*key);
    if (result.outcome == KeyRecorder::Outcome::ToWindow)
        return QLineEdit::event(event);
    event->accept();
    if (type == QEvent::KeyPress)
        emitResult(result);
    return true;
}

void KeyField::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // The key shown is no text to replace: nothing is selected.
    deselect();
    Q_EMIT recordingChanged(true);
}

void KeyField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    Q_EMIT recordingChanged(false);
}

void KeyField::showKeycode(int keycode)
{
    // A first key of 0 is no key; a second key of 0 is the key A, -1 none. A pressed key's
    // value 0 is the key A too, so only its owner knows what to show (its stored label).
    if (m_role == Role::EveryKey || (m_role == Role::FirstKey ? keycode == 0 : keycode < 0)) {
        clear();
        return;
    }
    const qova::KeyText &text = qova::KeyText::shared();
    setText(m_role == Role::FirstKey ? text.keystrokeStringWithKeycode(keycode) : text.keyStringWithKeycode(keycode));
}
