#pragma once

#include <QKeyEvent>
#include <QLineEdit>
#include <QList>
#include <QTest>

namespace qova::test {

// The focused application of the tests: a line edit that also keeps every key press it gets.
class RecordingEdit : public QLineEdit
{
public:
    struct Press
    {
        int key;
        Qt::KeyboardModifiers modifiers;
    };
    QList<Press> presses;

    // Shows the window and gives it the keyboard focus; false when it never became active.
    bool showFocused()
    {
        resize(300, 40);
        show();
        activateWindow();
        setFocus();
        return QTest::qWaitForWindowActive(this) && QTest::qWaitFor([this] { return hasFocus(); }, 5000);
    }

    void reset()
    {
        clear();
        presses.clear();
    }

    bool received(int key) const
    {
        for (const Press &p : presses) {
            if (p.key == key)
                return true;
        }
        return false;
    }

    // The keys pressed other than the modifier and lock keys.
    QList<int> plainKeys() const
    {
        static const QList<int> kModifierKeys = {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt, Qt::Key_Meta,
            Qt::Key_Super_L, Qt::Key_Super_R, Qt::Key_AltGr, Qt::Key_CapsLock, Qt::Key_NumLock};
        QList<int> keys;
        for (const Press &p : presses) {
            if (!kModifierKeys.contains(p.key))
                keys.append(p.key);
        }
        return keys;
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        presses.append({event->key(), event->modifiers()});
        QLineEdit::keyPressEvent(event);
    }
};

} // namespace qova::test
