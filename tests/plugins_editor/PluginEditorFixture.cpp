/*
 * Puts the plug-ins' editors under test with nobody at the screen: dialogs are answered from
 * queues the test fills, and gestures are played on the real widgets. SetUp runs the base fixture,
 * registers the loaded action classes and installs the prompts, host and window services. A test
 * then makes or stores an action, opens its editor and acts on the controls. TearDown aborts
 * editors still open and requires that the queues are used up, so a dialog that never came fails
 * the test too.
 */
#include "PluginEditorFixture.h"

#include <BundleLoader.h>
#include <ClassRegistry.h>
#include <QVActionClass.h>
#include <QVEActionsManager.h>
#include <QVEEditingWindows.h>
#include <QVEEditorHost.h>
#include <QVEModelsManager.h>
#include <UndoManager.h>

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTest>

namespace qova::test {

namespace {

class PluginWindows : public TestWindowServices
{
public:
    std::shared_ptr<QVActionEditorController> newActionEditor() override { return QVEActionEditor::create(); }
};

// The principal classes of the editor's plug-ins, loaded once for the program.
const QStringList &loadEditorPlugins()
{
    static QStringList classes;
    static bool loaded = false;
    // A flag of its own, since an empty list is also a possible result. It is set before loading,
    // so bundles that fail are reported once, in the first test, and not tried again.
    if (loaded)
        return classes;
    loaded = true;
    const auto records = qova::BundleLoader::loadBundlesInFolder(QStringLiteral(QOVA_EDITOR_PLUGINS));
    for (const auto &record : records) {
        EXPECT_TRUE(record.ok) << qPrintable(record.path) << ": " << qPrintable(record.reason);
        if (record.ok)
            classes << record.principalClass;
    }
    return classes;
}

} // namespace

int PluginPrompts::alert(const QString &title, const QString &message, const QStringList &)
{
    asked << title + QStringLiteral(" | ") + message;
    // Only the front of the queue is compared, so alerts must come in the order the test listed
    // them. The part may lie in the title or the message, and an empty part matches any alert. A
    // mismatch leaves the queue as it was, so TearDown reports the leftover answer too.
    if (alerts.isEmpty() || !(title + message).contains(alerts.constFirst().titlePart)) {
        ADD_FAILURE() << "unexpected alert: " << qPrintable(title) << " | " << qPrintable(message);
        return FirstButton;
    }
    return alerts.takeFirst().answer;
}

QStringList PluginPrompts::openFilePaths(
    const QString &title, const QString &, const QString &directory, const QStringList &nameFilters, bool)
{
    fileFilters << nameFilters;
    directories << directory;
    if (files.isEmpty()) {
        ADD_FAILURE() << "unexpected open panel: " << qPrintable(title);
        return {};
    }
    const QString answer = files.takeFirst();
    return answer.isEmpty() ? QStringList() : QStringList {answer};
}

std::optional<QString> PluginPrompts::folderPath(const QString &title, const QString &)
{
    // Takes from the same queue as the open panels, so a test that meets both kinds lists its
    // answers in the order the panels appear.
    if (files.isEmpty()) {
        ADD_FAILURE() << "unexpected folder panel: " << qPrintable(title);
        return std::nullopt;
    }
    const QString answer = files.takeFirst();
    return answer.isEmpty() ? std::nullopt : std::optional<QString>(answer);
}

void PluginEditorTest::SetUp()
{
    EditorCoreTest::SetUp();
    for (const QString &name : loadEditorPlugins()) {
        if (const auto cls = qova::ClassRegistry::shared().classNamedAs<QVActionClass>(name))
            QVEModelsManager::sharedManager().addClass(cls);
    }
    m_prompts = std::make_shared<PluginPrompts>();
    PromptService::install(m_prompts);
    QVHostServices::install(std::make_shared<QVEEditorHost>());
    QVEWindowServices::install(std::make_shared<PluginWindows>());
    QVEEditingWindows::shared().setDontAnimate(true);
    QVAction::setSuggestNameNew(true);
    QVAction::setSuggestNameModified(true);
}

void PluginEditorTest::TearDown()
{
    // Editors go first, while the scripted prompts are still installed, so a question asked on
    // closing is answered or reported by them.
    for (QVEEditingFrame *frame : QVEEditingWindows::shared().openWindows())
        frame->abortEditing();
    EXPECT_TRUE(m_prompts->alerts.isEmpty()) << "alerts expected but not shown";
    EXPECT_TRUE(m_prompts->files.isEmpty()) << "panels expected but not shown";
    PromptService::install(nullptr);
    EditorCoreTest::TearDown();
    // processEvents alone does not deliver deferred deletions, so widgets given to deleteLater are
    // destroyed here and do not reach the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

std::shared_ptr<QVAction> PluginEditorTest::storedAction(
    const QString &className, const QVariantMap &actionData, const QString &name)
{
    const auto cls = qova::ClassRegistry::shared().classNamedAs<QVActionClass>(className);
    EXPECT_TRUE(cls) << qPrintable(className) << " is not loaded";
    if (!cls)
        return nullptr;
    QVariantMap dict = cls->newDataForClass();
    dict.insert(QStringLiteral("actiondata"), actionData);
    dict.insert(QStringLiteral("actionname"), name);
    QVEActionsManager::sharedManager().addActionObject(dict);
    return QVEActionsManager::sharedManager().actionWithID(dict.value(QStringLiteral("actionID")).toUInt());
}

std::shared_ptr<QVAction> PluginEditorTest::newAction(const QString &className, int model)
{
    QVEActionsManager::sharedManager().addActionsWithModels(
        {QVariantMap {{QStringLiteral("modelclass"), className}, {QStringLiteral("modelID"), model}}}, false);
    // The action just added is taken to have the ID one below the counter: with the counter at 8
    // afterwards, it is 7. No other action may be created between the two calls.
    return QVEActionsManager::sharedManager().actionWithID(QVAction::currentActionID() - 1);
}

QVEActionEditor *PluginEditorTest::open(const std::shared_ptr<QVAction> &action)
{
    QVEActionsManager::sharedManager().editActionsID({action->IDValue()});
    return dynamic_cast<QVEActionEditor *>(action->editor().get());
}

void PluginEditorTest::type(QLineEdit *field, const QString &text)
{
    field->setFocus();
    field->selectAll();
    // Replaces the selected old text. The field may keep the focus afterwards, so editingFinished
    // is emitted by hand.
    field->insert(text);
    Q_EMIT field->editingFinished();
    endEvent();
}

void PluginEditorTest::choose(QComboBox *popUp, const QString &title)
{
    const int index = popUp->findText(title);
    ASSERT_GE(index, 0) << qPrintable(title) << " is not in " << qPrintable(popUp->accessibleName());
    popUp->setCurrentIndex(index);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so handlers on that
    // signal need it sent here.
    Q_EMIT popUp->activated(index);
    endEvent();
}

void PluginEditorTest::click(QCheckBox *box)
{
    // click() does nothing on a disabled box, so without this check the test would go on with the
    // state unchanged.
    ASSERT_TRUE(box->isEnabled()) << qPrintable(box->accessibleName());
    box->click();
    endEvent();
}

qova::UndoManager *PluginEditorTest::undoOf(const std::shared_ptr<QVAction> &action)
{
    return action->undoManager();
}

void PluginEditorTest::expectNamedControls(QWidget *window)
{
    for (QWidget *control : window->findChildren<QWidget *>()) {
        // A spin box's own text field is part of the spin box, which carries the name.
        if (qobject_cast<QAbstractSpinBox *>(control->parentWidget()))
            continue;
        // isVisibleTo also counts controls of a window that is not itself shown, as long as
        // nothing inside hides them.
        if (control->focusPolicy() != Qt::NoFocus && control->isVisibleTo(window))
            EXPECT_FALSE(control->accessibleName().isEmpty())
                << control->metaObject()->className() << " " << qPrintable(control->objectName());
    }
}

void PluginEditorTest::saveScreenshot(QWidget *window, const QString &name)
{
    const QString folder = QStringLiteral(QOVA_BUILD_DIR "/test-output/plugins_editor");
    QDir().mkpath(folder);
    window->grab().save(folder + u'/' + name + QStringLiteral(".png"));
}

} // namespace qova::test
