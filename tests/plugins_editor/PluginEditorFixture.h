#pragma once
// The editor halves in process: the editor's bundle of plug-ins loaded once, the real stores and
// action editor, the editor's host services over scripted prompts (every question must be
// expected, with its answer).
#include "EditorCoreFixture.h"

#include <QVEActionEditor.h>
#include <QVEPromptService.h>
#include <QVEditorAction.h>

#include <QList>
#include <QVariantMap>
#include <functional>

class QComboBox;
class QCheckBox;
class QLineEdit;

namespace qova::test {

class PluginPrompts : public PromptService
{
public:
    struct Alert
    {
        QString titlePart;
        int answer = FirstButton;
    };
    int alert(const QString &title, const QString &message, const QStringList &buttons) override;
    std::optional<QString> saveFilePath(const QString &, const QString &, const QString &, const QStringList &) override
    {
        ADD_FAILURE() << "unexpected save panel";
        return std::nullopt;
    }
    QStringList openFilePaths(const QString &title, const QString &prompt, const QString &directory,
        const QStringList &nameFilters, bool multiple) override;
    std::optional<QString> folderPath(const QString &title, const QString &directory) override;
    std::optional<QVariantMap> chooseModel(const QVariantList &) override { return std::nullopt; }

    QList<Alert> alerts;
    QStringList asked; // "title | message"
    /// Answers of open and folder panels in order; an empty text cancels.
    QStringList files;
    QList<QStringList> fileFilters;
    /// The folders the open panels started at, in order.
    QStringList directories;
};

class PluginEditorTest : public EditorCoreTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    /// A stored action of the class with that "actiondata" (and a name).
    static std::shared_ptr<QVAction> storedAction(
        const QString &className, const QVariantMap &actionData, const QString &name = QStringLiteral("Stored"));
    /// A new action of the model, as the "+" menu makes it.
    static std::shared_ptr<QVAction> newAction(const QString &className, int model);
    static QVEActionEditor *open(const std::shared_ptr<QVAction> &action);
    /// The editor's control of that accessible name (a failure when there is none or several).
    template<typename T>
    static T *control(QWidget *editor, const QString &accessibleName)
    {
        T *found = nullptr;
        for (T *widget : editor->findChildren<T *>()) {
            if (widget->accessibleName() == accessibleName) {
                EXPECT_EQ(found, nullptr) << "two controls named " << qPrintable(accessibleName);
                found = widget;
            }
        }
        EXPECT_NE(found, nullptr) << "no control named " << qPrintable(accessibleName);
        return found;
    }
    /// User gestures: typing a field's text and leaving it; choosing a pop-up item by title;
    /// clicking a check box.
    static void type(QLineEdit *field, const QString &text);
    static void choose(QComboBox *popUp, const QString &title);
    static void click(QCheckBox *box);
    static qova::UndoManager *undoOf(const std::shared_ptr<QVAction> &action);
    /// Every visible control of the window has an accessible name.
    static void expectNamedControls(QWidget *window);
    /// Saves the window's picture to test-output/plugins_editor/<name>.png.
    static void saveScreenshot(QWidget *window, const QString &name);
    static QVariantMap dataOf(const std::shared_ptr<QVAction> &action)
    {
        return action->dataValue().value_or(QVariantMap());
    }

    std::shared_ptr<PluginPrompts> m_prompts;
};

} // namespace qova::test
