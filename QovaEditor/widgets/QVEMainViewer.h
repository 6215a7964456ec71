#pragma once

#include <QPoint>
#include <QVariantMap>
#include <optional>

class QVEMainObject;
class QWidget;

namespace qova {
class UndoManager;
}

/// A list of the main window (shortcuts, menus, palettes) as the window drives it.
class QVEMainViewer
{
public:
    virtual ~QVEMainViewer();
    /// The widget shown in the list's tab.
    virtual QWidget *view() = 0;
    virtual void initViewer() { }
    virtual void connectViewer() { }
    virtual void disconnectViewer() { }
    virtual void showObjectsNameContains(const QString &text) = 0;
    virtual void showAllObjects() = 0;
    virtual void showObjectsWithContextID(quint32 contextID) = 0;
    virtual void updateShownObjects() { }
    /// The selection dictionary kept in "WindowPref".
    virtual QVariantMap selectionDict() const = 0;
    virtual void setSelectionDict(const QVariantMap &selection) = 0;
    /// The toolbar's buttons: contextDict is the selected context's dictionary, if any.
    virtual void newObject(const std::optional<QVariantMap> &contextDict) = 0;
    virtual void deleteObjects() = 0;
    virtual void editObjects() = 0;
    virtual void duplicateObjects() = 0;
    /// Selects the object's row and scrolls to it.
    virtual void showMainObject(QVEMainObject *object) = 0;
    /// The centre of the object's row on the screen; nullopt when the list does not show it.
    virtual std::optional<QPoint> locationOfObject(const void *object) = 0;
    virtual qova::UndoManager *undoManager() { return nullptr; }
};

/// The contexts outline as the main window drives it.
class QVEContextsViewer
{
public:
    virtual ~QVEContextsViewer();
    virtual QWidget *view() = 0;
    virtual void initViewer() { }
    /// Connects the outline; it announces its selection (which fills the current list).
    virtual void connectViewer() = 0;
    /// Announces the selection again.
    virtual void reselectViewer() = 0;
    /// The dictionary of the selected context (the universal context when its group is
    /// selected); nullopt for the row of all objects and the type rows.
    virtual std::optional<QVariantMap> selectedContextDict() const = 0;
    /// The selected context's ID; nullopt as above.
    virtual std::optional<quint32> selectedContextID() const = 0;
    /// Shows and selects the context of that ID; false when it is not in the outline.
    virtual bool showContextWithID(quint32 contextID) = 0;
    /// The screen point at the centre of a context's row (object: the context), when a row of the
    /// outline shows it.
    virtual std::optional<QPoint> locationOfObject(const void *) { return std::nullopt; }
};
