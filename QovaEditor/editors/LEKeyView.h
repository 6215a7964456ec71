#pragma once

#include <QVariantMap>
#include <QWidget>

class KeyField;
class QCheckBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace qova {
class UndoManager;
}

/// The launcher editor's view of a hot key: the key combination recorded by pressing it, an
/// optional second key, run on press or on release, repeat while held and its delay. Every
/// change is one undoable step on the edited launcher's undo manager.
class LEKeyView : public QWidget
{
    Q_OBJECT

public:
    explicit LEKeyView(QWidget *parent = nullptr);
    ~LEKeyView() override;

    void setUndoManager(qova::UndoManager *undoManager) { m_undo = undoManager; }
    /// Fills the view from a hot-key launcher's parameters.
    void displayWithParams(const QVariantMap &params);
    /// The checks of OK: a key is needed; a desktop shortcut (the key, or the second key with the
    /// first key's modifiers) is used only when the user says so. False: the window stays.
    bool validate();
    /// Writes the parameters as the view holds them.
    void writeParams(QVariantMap &params) const;

    /// Whether a key field records now, and the key it records.
    bool wantKeyEvent() const;
    void keyEvent(QKeyEvent *event);

    /// The one undoable setter of the hot-key values.
    void setKey(int keycode, int secondKeycode, bool released, bool repeat, double repeatDelay, bool isUndo,
        const QString &undoString);

    int keycode() const { return m_keycode; }
    int secondKeycode() const { return m_secondKeycode; }
    double repeatDelay() const { return m_repeatDelay; }
    KeyField *keyField() const { return m_keyField; }
    KeyField *secondKeyField() const { return m_secondKeyField; }
    QRadioButton *pressedOption() const { return m_pressed; }
    QRadioButton *releasedOption() const { return m_released; }
    QCheckBox *repeatCheck() const { return m_repeat; }
    QLineEdit *repeatDelayField() const { return m_delayField; }

private:
    void recordKey(int keycode);
    void recordSecondKey(int keycode);
    void clearSecondKey();
    void modifyKeyPressedReleased(bool released);
    void modifyKeyRepeat(bool repeat);
    void modifyKeyRepeatDelay();
    void showControlsForKeyType();
    void showDelay();
    bool released() const;
    bool repeats() const;

    qova::UndoManager *m_undo = nullptr;
    KeyField *m_keyField;
    KeyField *m_secondKeyField;
    QRadioButton *m_pressed;
    QRadioButton *m_released;
    QCheckBox *m_repeat;
    QLineEdit *m_delayField;
    QLabel *m_delayLabel;
    QLabel *m_delayInfo;
    int m_keycode = 0;
    int m_secondKeycode = -1;
    double m_repeatDelay = 0.0;
    bool m_isEdited = false;
};
