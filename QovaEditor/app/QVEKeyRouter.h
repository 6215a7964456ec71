#pragma once

#include <QObject>

class QKeyEvent;
class QWidget;

/// A window that records keys (a launcher's key field, a rule's, a plug-in's): while it wants
/// them, every key pressed in it reaches it, shortcuts of the menus included (Ctrl+Q is recorded,
/// not obeyed).
class QVEKeyRecorder
{
public:
    virtual ~QVEKeyRecorder();
    virtual bool editorWantKeyEvent() const = 0;
    virtual void editorKeyEvent(QKeyEvent *event) = 0;
    /// The recorder of a window: the window itself, or one registered for it.
    static QVEKeyRecorder *recorderOf(QWidget *window);
    static void registerRecorder(QWidget *window, QVEKeyRecorder *recorder);
    static void unregisterRecorder(QWidget *window);
};

/// The application's key routing, an event filter on the application: Return and Enter open the
/// selection of the focused table (its Edit command) when enabled; otherwise a key pressed in a
/// recording window goes to its recorder. The filter also sees ShortcutOverride, so that a
/// recorder gets the keys that menus would otherwise take.
class QVEKeyRouter : public QObject
{
    Q_OBJECT

public:
    static QVEKeyRouter &shared();
    /// Installs the filter on the application (once).
    void install();
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QVEKeyRouter() = default;
    bool m_installed = false;
};
