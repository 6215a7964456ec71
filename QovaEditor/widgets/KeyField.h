#pragma once

#include "KeyRecorder.h"

#include <QLineEdit>

/// The field of a window that records a key: while it has the focus, every key pressed goes
/// to the key recorder (menu shortcuts included: Ctrl+Q is recorded, not obeyed), except the
/// keys the recorder hands to the window. The field shows what its owner sets; the owner keeps
/// the value and decides (undo, alerts) from the signals.
class KeyField : public QLineEdit
{
    Q_OBJECT

public:
    /// FirstKey: a hot key (a modifier needed, window keys go to the window); SecondKey: the bare
    /// second key of a launcher; EveryKey: any key with its modifiers, Tab, Return and Escape
    /// included (the key-press action), shown by its owner.
    enum class Role { FirstKey, SecondKey, EveryKey };

    explicit KeyField(Role role, QWidget *parent = nullptr);

    Role role() const { return m_role; }
    /// Whether the field records now: it has the focus in its window.
    bool isRecording() const;
    /// Records the key of a key press that the application's key routing took for this field;
    /// keys for the window are sent on to it.
    void recordKeyEvent(QKeyEvent *event);

    /// Shows a key code value: with its modifiers for a first key, the key alone for a second
    /// key (-1 or 0: empty).
    void showKeycode(int keycode);

Q_SIGNALS:
    void keyRecorded(int keycode);
    void keyCleared();
    /// A key without a modifier was pressed where one is needed; nothing was recorded.
    void modifierMissing();
    /// The field starts (true) or stops (false) recording: it gained or lost the focus.
    void recordingChanged(bool recording);

protected:
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    KeyRecorder::Result resultFor(const QKeyEvent &event) const;
    void emitResult(const KeyRecorder::Result &result);

    Role m_role;
    bool m_passing = false;
};
