#pragma once

#include <QVariantMap>
#include <QWidget>

class ApplicationMenuButton;
class QComboBox;

namespace qova {
class UndoManager;
}

/// The launcher editor's view of an application launcher: the application (by its executable's
/// file name, as the engine matches it) and the event of it that runs the launcher.
class LEAppView : public QWidget
{
    Q_OBJECT

public:
    explicit LEAppView(QWidget *parent = nullptr);
    ~LEAppView() override;

    void setUndoManager(qova::UndoManager *undoManager) { m_undo = undoManager; }
    void displayWithParams(const QVariantMap &params);
    /// OK's check: an application is chosen (an alert says so otherwise).
    bool validate();
    void writeParams(QVariantMap &params) const;

    void setApplication(const QString &name, int eventType, bool isUndo, const QString &undoString);
    /// A running or recent application (its executable) chosen in the list.
    void modifyApplicationFromMenu(const QString &path);
    /// "Other…": the chooser, starting at the shown application.
    void modifyAppApplication();

    ApplicationMenuButton *applicationButton() const { return m_appButton; }
    QComboBox *eventButton() const { return m_eventButton; }
    QString application() const { return m_lastApplication; }

private:
    void modifyAppEvent();
    void selectEvent(int event);

    qova::UndoManager *m_undo = nullptr;
    ApplicationMenuButton *m_appButton;
    QComboBox *m_eventButton;
    QString m_lastApplication;
    int m_lastEvent = 0;
};
