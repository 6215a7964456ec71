#pragma once

#include "QVEEditingFrame.h"

#include <QVActionEditorController.h>

#include <memory>

class QLabel;
class QPushButton;
class QVAction;

/// The window that edits one action: its name (undoable), image, description and the warning
/// when several objects use it, and a box 555 px wide in which the action's plug-in puts its own
/// view; the window takes the view's height. OK looks for another stored action equal to the
/// edited one: a new action is replaced by it silently, an existing one asks first; otherwise the
/// plug-in validates (and may refuse, keeping the window open) and the name is written back.
/// Cancel drops the plug-in's edited values and deletes a new action that nothing uses. Test runs
/// the shown values in the engine. Keys reach a plug-in that records them.
class QVEActionEditor : public QVEEditingFrame, public QVActionEditorController
{
    Q_OBJECT

public:
    /// The width of the plug-in's box.
    static constexpr int kAccessoryWidth = 555;

    static std::shared_ptr<QVEActionEditor> create() { return QVEEditingFrame::create<QVEActionEditor>(); }
    ~QVEActionEditor() override;

    std::shared_ptr<QVAction> editedAction() const { return m_action; }
    QWidget *accessoryView() const { return m_accessory; }
    QLabel *imageView() const { return m_image; }
    QLabel *descriptionField() const { return m_description; }
    QLabel *usedWarningField() const { return m_warning; }
    QPushButton *testButton() const { return m_testButton; }

    // QVActionEditorController
    void displayWithAction(const std::shared_ptr<QVAction> &action) override;
    void makeFront() override;
    void abortEditing() override;
    QString possibleActionName() const override;
    void setPossibleActionName(const QString &name) override;
    void setPossibleActionImage(const QImage &image) override;
    void setPossibleActionDescription(const QString &description) override;
    bool wantKeyEvent() override;
    void keyEvent(QKeyEvent *event) override;

    // QVEEditingFrame
    void stopEditing() override;
    void showHelp() override;
    bool testEditedObject() override;

private:
    friend class QVEEditingFrame;
    QVEActionEditor();
    void showImage(const QImage &image);

    std::shared_ptr<QVAction> m_action;
    QLabel *m_image = nullptr;
    QLabel *m_description = nullptr;
    QLabel *m_warning = nullptr;
    QWidget *m_accessory = nullptr;
    QPushButton *m_testButton = nullptr;
};
