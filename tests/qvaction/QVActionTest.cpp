// The action framework through real plug-in bundles: actions made by class name, written back
// unchanged, numbered, linked, and run by the engine side with exactly one report.
#include <Bundle.h>
#include <ClassRegistry.h>
#include <PropertyList.h>
#include <QVAction.h>
#include <QVActionClass.h>
#include <QVActionRunner.h>

#include <QDir>
#include <QSemaphore>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {

// Loads two plug-in bundles, makes actions from stored dictionaries as the editor or the engine
// would, and compares what they write back as property list text. User plays an object that holds
// and links an action, which decides whether the action counts as used. FakeRunner takes the
// report of a run and hands it to the test through a semaphore. The action ID counter and the
// installed host services are shared by the whole process, so tests that depend on them set them
// first.
QString fixturePlugins()
{
    return QStringLiteral(QOVA_FIXTURE_PLUGINS);
}

QVariantList storedActions()
{
    bool ok = false;
    QString error;
    const QVariantMap file
        = qova::PropertyList::readDictionaryFile(QStringLiteral(QOVA_TEST_DATA_DIR "/Actions.plist"), &ok, &error);
    // A failed read is recorded here but does not stop the test; the caller's check of the list
    // size does that.
    EXPECT_TRUE(ok) << qPrintable(error);
    return file.value(QStringLiteral("actionsarray")).toList();
}

// Type-exact comparison: the XML text of both values.
QByteArray xmlOf(const QVariant &value)
{
    return qova::PropertyList::toData(value);
}

// GoogleTest prints a std::string readably, so a mismatch shows the differing XML.
std::string xmlText(const QVariant &value)
{
    return xmlOf(value).toStdString();
}

// Loads the bundles once per suite, before any test looks up a class by name. The classes have to
// stay registered after the local bundle pointer is gone. RunCases inherits this setup, so with
// both suites in one process the same bundles are asked to load again, and that has to succeed.
class Plugins : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        for (const QString &name : {QStringLiteral("TestAlphaShortcut"), QStringLiteral("TestBetaShortcut")}) {
            QString error;
            auto bundle = qova::Bundle::bundleWithPath(fixturePlugins() + QLatin1Char('/') + name + ".bundle");
            ASSERT_TRUE(bundle->load(&error)) << qPrintable(error);
        }
    }
};

// An owner of actions that can agree or refuse to give them up. It keeps a shared reference and a
// link side by side: the reference keeps the action alive, and the link makes the action count as
// used and lets it ask this object to let go.
struct User : QVLinkingObject
{
    std::vector<std::shared_ptr<QVAction>> actions;
    bool editing = false;
    int asked = 0;
    void use(const std::shared_ptr<QVAction> &action)
    {
        actions.push_back(action);
        action->addLinkedObject(this);
    }
    void removeAuxObjects(const QList<QVAuxObject *> &objects) override
    {
        // Counted before the refusal below, so a test can tell a user that refused from one that
        // was never asked.
        ++asked;
        // With an editor open both the reference and the link stay, so the action remains in use.
        if (editing)
            return;
        for (QVAuxObject *object : objects) {
            // The caller must hold a reference of its own: this may drop the last one kept here,
            // and the next line still uses the object.
            std::erase_if(actions, [object](const auto &a) { return a.get() == object; });
            static_cast<QVAction *>(object)->removeLinkedObject(this);
        }
    }
};

// Records what an action reports and answers canGoRunning from a budget.
class FakeRunner : public QVActionRunner
{
public:
    // The budget is the number of canGoRunning calls answered with yes. The default of 1000 is far
    // more than the few steps run here.
    explicit FakeRunner(int runningBudget = 1000)
        : m_budget(runningBudget)
    {
    }
    void setActionTerminatesWithoutError(const std::shared_ptr<QVAction> &action) override
    {
        report(QString(), action);
    }
    void setErrorWhenRunning(const QString &error, const std::shared_ptr<QVAction> &action) override
    {
        // Success is stored as an empty text, so an empty error gets a marker to keep the two
        // apart.
        report(error.isEmpty() ? QStringLiteral("<empty error>") : error, action);
    }
    bool canGoRunning() override
    {
        ++canGoRunningCalls;
        // The value is compared before it is lowered: a budget of 2 answers yes, yes, no. It then
        // goes below zero, so later answers stay no.
        return m_budget-- > 0;
    }
    bool canGoRunningAfterError(const QString &) override { return false; }

    std::atomic<int> reports {0};
    std::atomic<int> canGoRunningCalls {0};
    QString error;
    std::thread::id reportThread;
    // Released once per report. A test that has acquired it may read error and reportThread, which
    // have no lock of their own.
    QSemaphore done;

private:
    void report(const QString &text, const std::shared_ptr<QVAction> &)
    {
        error = text;
        reportThread = std::this_thread::get_id();
        ++reports;
        // Must come last: the release is what makes the plain fields written above visible to the
        // waiting thread.
        done.release();
    }
    std::atomic<int> m_budget;
};

} // namespace

TEST_F(Plugins, ActionsAreMadeByClassNameAndWrittenBackUnchanged)
{
    const QVariantList stored = storedActions();
    ASSERT_EQ(stored.size(), 3);
    User user;
    std::vector<std::shared_ptr<QVAction>> actions;
    std::vector<bool> missing;
    for (const QVariant &dict : stored) {
        // Starts out as true, so a class that was found has to be seen writing false.
        bool classMissing = true;
        actions.push_back(QVAction::actionWithDictionaryInEditor(dict.toMap(), &classMissing));
        ASSERT_TRUE(actions.back());
        missing.push_back(classMissing);
    }
    EXPECT_EQ(missing, (std::vector<bool> {false, false, true}));
    EXPECT_FALSE(actions[0]->isPlaceholder());
    EXPECT_TRUE(actions[2]->isPlaceholder());
    EXPECT_EQ(actions[2]->className(), QStringLiteral("VanishedShortcut"));
    EXPECT_EQ(actions[1]->nameValue(), QString::fromUtf8("Beta – ünïcode"));
    EXPECT_EQ(actions[0]->IDValue(), 3u);
    EXPECT_EQ(actions[0]->editorRect(), QRectF(120, 80, 400, 300));

    // Linking the first action alone makes it the used one; the two others must write that they
    // are not used.
    user.use(actions[0]);
    const std::vector<bool> notUsed {false, true, true};
    for (size_t i = 0; i < actions.size(); ++i) {
        QVariantMap expected = stored[int(i)].toMap();
        // The flag is worked out from the links when the action is written, so the stored value is
        // replaced by the present state before comparing.
        expected.insert(QStringLiteral("actionnotused"), bool(notUsed[i]));
        EXPECT_EQ(xmlOf(actions[i]->dictValue()), xmlOf(expected)) << "action " << i;
    }
}

// A placeholder (its plug-in missing) cannot know its parameters: whatever "actiondata" holds,
// or its absence, goes back as it was read.
TEST_F(Plugins, PlaceholderWritesItsParametersBackAsRead)
{
    // The invalid first entry stands for a missing key. The others cover a text, a list, bytes, a
    // number and a dictionary, so a placeholder that forced its parameters into a dictionary would
    // fail.
    const QVariant forms[] = {QVariant(), QVariant(QStringLiteral("a text")),
        QVariant(QVariantList {1, QStringLiteral("two")}), QVariant(QByteArray("\x00\x01", 2)), QVariant(qint64(7)),
        QVariant(QVariantMap {{QStringLiteral("k"), true}})};
    for (const QVariant &data : forms) {
        SCOPED_TRACE(xmlOf(data).constData());
        QVariantMap dict {{QStringLiteral("actionclass"), QStringLiteral("VanishedShortcut")},
            {QStringLiteral("actionid"), 12}, {QStringLiteral("actionname"), QStringLiteral("gone")}};
        // Leaving the key out differs from storing an empty value, and the comparison would show
        // an added key.
        if (data.isValid())
            dict.insert(QStringLiteral("actiondata"), data);
        for (auto host : {QVAction::Host::Editor, QVAction::Host::Engine}) {
            const auto action = QVAction::actionWithDictionary(dict, host);
            ASSERT_TRUE(action && action->isPlaceholder());
            QVariantMap written = action->dictValue();
            // dictValue adds this flag itself and the input has none, so it is taken out before
            // the comparison.
            written.remove(QStringLiteral("actionnotused"));
            EXPECT_EQ(xmlOf(written), xmlOf(dict));
        }
    }
}

// The engine keeps an action's values in fields rather than in its dictionary: what it writes
// back must still be the dictionary it read, key for key and type for type, whatever the shape.
TEST_F(Plugins, EngineActionsGiveBackTheDictionaryTheyRead)
{
    const QString alpha = QStringLiteral("TestAlphaShortcut");
    const QString vanished = QStringLiteral("VanishedShortcut");
    const QVariantMap alphaData {{QStringLiteral("Action"), qint64(3)}, {QStringLiteral("steps"), qint64(2)},
        {QStringLiteral("fail"), QString()}, {QStringLiteral("blob"), QByteArray("\x00\x01", 2)}};
    const auto base = [](const QString &cls) {
        return QVariantMap {{QStringLiteral("actionclass"), cls},
            {QStringLiteral("actionname"), QStringLiteral("An action")}, {QStringLiteral("actionID"), qint64(42)},
            {QStringLiteral("actioneditorrect"), QStringLiteral("{{120, 340}, {560, 420.5}}")},
            {QStringLiteral("actionnotused"), false}};
    };
    // Takes the dictionary by value and returns the changed copy, so calls can be nested. An
    // invalid value removes the key.
    const auto with = [](QVariantMap dict, const QString &key, const QVariant &value) {
        if (value.isValid())
            dict.insert(key, value);
        else
            dict.remove(key);
        return dict;
    };
    const QString data = QStringLiteral("actiondata");
    const struct
    {
        const char *name;
        QVariantMap stored;
    } cases[] = {
        {"plug-in class", with(base(alpha), data, alphaData)},
        {"plug-in class without parameters", base(alpha)},
        {"placeholder, dictionary parameters", with(base(vanished), data, alphaData)},
        {"placeholder, text parameters", with(base(vanished), data, QStringLiteral("a text"))},
        {"placeholder, list parameters", with(base(vanished), data, QVariantList {1, QStringLiteral("two")})},
        {"placeholder, no parameters", base(vanished)},
        {"unknown extra keys",
            with(with(base(alpha), data, alphaData), QStringLiteral("actioncomment"),
                QVariantMap {{QStringLiteral("by"), QStringLiteral("a newer editor")}, {QStringLiteral("n"), 1.5}})},
        {"values of other types",
            QVariantMap {{QStringLiteral("actionclass"), alpha}, {QStringLiteral("actionname"), qint64(7)},
                {QStringLiteral("actionID"), qint64(-3)},
                {QStringLiteral("actioneditorrect"), QStringLiteral("{{1,2},{3,4}}")},
                {QStringLiteral("actionnotused"), qint64(0)}, {data, alphaData}}},
        {"ID of another integer type, no name, no rectangle",
            QVariantMap {{QStringLiteral("actionclass"), alpha}, {QStringLiteral("actionID"), quint64(9)}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto action = QVAction::actionWithDictionaryInLauncher(c.stored);
        ASSERT_TRUE(action);
        EXPECT_EQ(action->className(), c.stored.value(QStringLiteral("actionclass")).toString());
        // Not being edited, the placeholder's parameters are the kept dictionary (empty when
        // "actiondata" was none); a plug-in class's are those it read.
        QVariantMap edited = c.stored;
        if (action->isPlaceholder())
            edited.insert(data, c.stored.value(data).toMap());
        // Has to come before the first dictValue call. Until then the flag is still as stored,
        // even as the integer 0 in the case with other types, while dictValue replaces it with the
        // present state.
        EXPECT_EQ(xmlText(action->editedDictValue()), xmlText(edited));
        // The expected dictionary grows in layers: the stored keys, then the plug-in's own
        // parameters, then the flag, and further down the changes made through the setters. Keys
        // no layer touches must come back as they were, extra ones included.
        QVariantMap expected = c.stored;
        // Written back, a plug-in class's "actiondata" is what it gives; an unused action says so.
        if (!action->isPlaceholder())
            expected.insert(data, action->dataValue().value_or(QVariantMap()));
        // No user is linked yet, so the action writes itself as unused whatever was stored.
        expected.insert(QStringLiteral("actionnotused"), true);
        EXPECT_EQ(xmlText(action->dictValue()), xmlText(expected));
        // A second call must give the same text, so writing may not use up or alter the kept
        // values.
        EXPECT_EQ(xmlText(action->dictValue()), xmlText(expected)) << "asked twice";
        if (!action->isPlaceholder()) {
            // After dictValue, the new flag and the plug-in's parameters show up in the edited
            // dictionary too.
            EXPECT_EQ(xmlText(action->editedDictValue()), xmlText(expected));
        }

        // Changes made in the engine are written back too.
        User user;
        // The link turns the flag back to false in the last comparison.
        user.use(action);
        action->setNameValue(QStringLiteral("Renamed"));
        // The rectangle is written as text, with whole numbers bare and fractions kept: 3.25 stays
        // 3.25 and 4 gets no decimals.
        action->setEditorRect(QRectF(1, 2, 3.25, 4));
        expected.insert(QStringLiteral("actionname"), QStringLiteral("Renamed"));
        expected.insert(QStringLiteral("actioneditorrect"), QStringLiteral("{{1, 2}, {3.25, 4}}"));
        expected.insert(QStringLiteral("actionnotused"), false);
        EXPECT_EQ(xmlText(action->dictValue()), xmlText(expected));
    }
}

TEST_F(Plugins, ClassOperationsAndFamilies)
{
    auto alpha = qova::ClassRegistry::shared().classNamedAs<QVActionClass>(QStringLiteral("TestAlphaShortcut"));
    ASSERT_TRUE(alpha);
    EXPECT_EQ(alpha->familyID(), 1014);
    EXPECT_EQ(alpha->titleOfModelID(1), QStringLiteral("Alpha one"));
    EXPECT_EQ(alpha->descriptionOfModelID(1), QStringLiteral("Runs some steps"));
    EXPECT_EQ(alpha->imageForModelIDWithSize(1, 16).size(), QSize(16, 16));
    EXPECT_TRUE(alpha->imageForModelIDWithSize(2, 16).isNull()); // no such file: silently none
    EXPECT_TRUE(
        qova::ClassRegistry::shared().isSubclassOf(QStringLiteral("TestAlphaShortcut"), QStringLiteral("QVAction")));

    // The counter belongs to the process and other tests move it, so it is set to a known value
    // first.
    QVAction::setNextActionID(40);
    const QVariantMap first = alpha->newDataForAction(3);
    const QVariantMap second = alpha->newDataForAction(3);
    EXPECT_EQ(first.value(QStringLiteral("actionID")).toUInt(), 40u);
    EXPECT_EQ(second.value(QStringLiteral("actionID")).toUInt(), 41u);
    // Each new dictionary took one ID, 40 and then 41, and the counter stands at the next free
    // one.
    EXPECT_EQ(QVAction::currentActionID(), 42u);

    const auto action = QVAction::actionWithDictionaryInEditor(first);
    ASSERT_TRUE(action);
    // The family value joins the class's family and the model asked for above: 1014 * 1000 + 3 =
    // 1014003.
    EXPECT_EQ(action->familyValue(), 1014 * 1000 + 3);
    EXPECT_EQ(action->typeValue(), action->familyValue());
    EXPECT_EQ(action->familyImageValue().size(), QSize(16, 16));
    EXPECT_EQ(action->imageValue().size(), QSize(32, 32));
    EXPECT_FALSE(action->isNew());
    EXPECT_FALSE(action->edit()); // no editor open: nothing happens
    EXPECT_FALSE(action->possibleNameValue().has_value());
}

// A single call uses up one ID: 7 goes into both the ID and the name, and the counter moves on to
// 8. The parameters are an empty dictionary and the rectangle is all zeros. The unused flag is
// absent, because writing an action is what adds it.
TEST(QVActionBase, NewDataForClass)
{
    QVAction::setNextActionID(7);
    const QVariantMap dict = QVActionClass::baseClass()->newDataForClass();
    EXPECT_EQ(dict.value(QStringLiteral("actionID")).toUInt(), 7u);
    // The name comes from a pattern filled in with the ID; the next line pins down the resulting
    // text.
    EXPECT_EQ(dict.value(QStringLiteral("actionname")).toString(), QVAction::newNameValue().arg(7));
    EXPECT_EQ(dict.value(QStringLiteral("actionname")).toString(), QStringLiteral("Action 7"));
    EXPECT_EQ(dict.value(QStringLiteral("actionclass")).toString(), QStringLiteral("QVAction"));
    EXPECT_EQ(dict.value(QStringLiteral("actiondata")).toMap(), QVariantMap());
    EXPECT_EQ(dict.value(QStringLiteral("actioneditorrect")).toString(), QStringLiteral("{{0, 0}, {0, 0}}"));
    EXPECT_FALSE(dict.contains(QStringLiteral("actionnotused")));
    EXPECT_EQ(QVAction::nextActionID(), 8u);
}

// Images exist at both ends of the range, 1000 and 1020. The neighbours 999 and 1021 and a
// negative ID give a null image rather than the unknown icon.
TEST(QVActionBase, FamilyImages)
{
    for (int family : {1000, 1009, 1020})
        EXPECT_EQ(QVAction::imageForFamilyIDWithSize(family, 16).size(), QSize(16, 16)) << family;
    for (int family : {999, 1021, -1})
        EXPECT_TRUE(QVAction::imageForFamilyIDWithSize(family, 16).isNull()) << family;
    EXPECT_EQ(QVAction::unknownIconWithSize(20).size(), QSize(20, 20));
    EXPECT_FALSE(QVAction::defaultIcon().isNull());
}

TEST(QVActionBase, LinkedObjects)
{
    const auto action
        = QVAction::actionWithDictionaryInEditor({{QStringLiteral("actionclass"), QStringLiteral("QVAction")},
            {QStringLiteral("actionname"), QStringLiteral("a")}});
    ASSERT_TRUE(action);
    User plain, editing, other;
    editing.editing = true;
    EXPECT_FALSE(action->isLinkedToObject(nullptr));
    action->removeLinkedObject(&other); // not in the list: nothing happens
    plain.use(action);
    editing.use(action);
    EXPECT_TRUE(action->isUsed());
    // Two users are linked, so the action may not be deleted yet.
    EXPECT_FALSE(action->canDeleteWithMessage(false));

    // The user that agrees removes its own link from inside this call, so the action's links
    // change while it is still asking its users. The one that refuses must be asked all the same.
    action->removeAllLinkedObject();
    // Each user was asked once; the one with an open editor keeps its reference.
    EXPECT_EQ(plain.asked, 1);
    EXPECT_EQ(editing.asked, 1);
    EXPECT_FALSE(action->isLinkedToObject(&plain));
    EXPECT_TRUE(action->isLinkedToObject(&editing));
    EXPECT_TRUE(plain.actions.empty());
}

// Nothing needs to be loaded for this: a class name that is not registered still gives an action.
// The ID is read as usual, and the missing name reads as an empty text.
TEST(QVActionBase, DictionaryOfTheWrongShapeIsKeptAsIs)
{
    // "actiondata" that is not a dictionary and a missing name: the action still exists.
    const QVariantMap stored {{QStringLiteral("actionclass"), QStringLiteral("Nowhere")},
        {QStringLiteral("actionID"), 5}, {QStringLiteral("actiondata"), QStringLiteral("text")}};
    const auto action = QVAction::actionWithDictionaryInLauncher(stored);
    ASSERT_TRUE(action);
    EXPECT_EQ(action->IDValue(), 5u);
    EXPECT_TRUE(action->nameValue().isEmpty());
}

// One run of the plug-in action: its parameters, how often the runner lets it go on, and the
// single report expected.
struct RunCase
{
    const char *name;
    QVariantMap data;
    int budget;
    QString expectedError; // empty: success
    // Includes the call that was answered with no, so a run stopped after 2 steps has asked 3
    // times.
    int expectedCanGoRunning;
};

// Joins the loaded plug-ins with a parameter, since the action under test comes from one of the
// bundles.
class RunCases : public Plugins, public ::testing::WithParamInterface<RunCase>
{
};

TEST_P(RunCases, ReportsExactlyOnceFromItsThread)
{
    const RunCase &c = GetParam();
    const auto action = QVAction::actionWithDictionaryInLauncher(
        {{QStringLiteral("actionclass"), QStringLiteral("TestAlphaShortcut")},
            {QStringLiteral("actionname"), QString::fromLatin1(c.name)}, {QStringLiteral("actionID"), 1},
            {QStringLiteral("actiondata"), c.data}});
    auto runner = std::make_shared<FakeRunner>(c.budget);
    // The lambda holds its own references, so action and runner live at least as long as the
    // thread needs them.
    std::thread thread([action, runner] { action->runActionFromObjectInThread(runner); });
    // Taken before join, because a joined std::thread no longer has the ID of the thread it ran.
    const auto runThread = thread.get_id();
    ASSERT_TRUE(runner->done.tryAcquire(1, 10000));
    thread.join();
    // Counted after join, when the thread can report nothing more, so a second report following
    // the first would be seen.
    EXPECT_EQ(runner->reports.load(), 1);
    // The report has to come from the very thread that called the run method, not from a helper
    // thread or the test's own.
    EXPECT_EQ(runner->reportThread, runThread);
    EXPECT_EQ(runner->error, c.expectedError);
    EXPECT_EQ(runner->canGoRunningCalls.load(), c.expectedCanGoRunning);
}

// With a large budget, 3 steps ask 3 times and report success. With a budget of 2 and 5 steps, the
// third question is answered with no and the error tells of 2 steps done. The thrown case has no
// steps, so it never asks; its exception has to be caught and turned into an error text, as one
// leaving the thread would end the program.
INSTANTIATE_TEST_SUITE_P(EngineSide, RunCases,
    ::testing::Values(RunCase {"success", {{QStringLiteral("steps"), 3}}, 1000, QString(), 3},
        RunCase {"error", {{QStringLiteral("steps"), 1}, {QStringLiteral("fail"), QStringLiteral("disk on fire")}},
            1000, QStringLiteral("disk on fire"), 1},
        RunCase {"stopped", {{QStringLiteral("steps"), 5}}, 2, QStringLiteral("stopped after 2"), 3},
        RunCase {"thrown", {{QStringLiteral("fail"), QStringLiteral("throw")}}, 1000,
            QStringLiteral("The action failed: thrown by the action"), 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Plugins, PlaceholderAndEditorOnlyClassesReportThatTheyCannotRun)
{
    // The first class is not registered at all, while the second comes from a loaded bundle and
    // still cannot run.
    for (const char *cls : {"VanishedShortcut", "TestBetaShortcut"}) {
        const auto action
            = QVAction::actionWithDictionaryInLauncher({{QStringLiteral("actionclass"), QString::fromLatin1(cls)},
                {QStringLiteral("actionname"), QStringLiteral("x")}});
        auto runner = std::make_shared<FakeRunner>();
        // Runs on the test's own thread, so the report is there when the call returns and no
        // waiting is needed.
        action->runActionFromObjectInThread(runner);
        EXPECT_EQ(runner->reports.load(), 1);
        // The error has to name the class, so that the message tells which action could not run.
        EXPECT_TRUE(runner->error.contains(QString::fromLatin1(cls))) << qPrintable(runner->error);
    }
}

TEST(QVHostServicesDefaults, AnswerEmptyBeforeAHostIsInstalled)
{
    // Installing null brings back the defaults: current still gives an object that can be called,
    // and it answers with zero, empty or unchanged values.
    QVHostServices::install(nullptr);
    auto host = QVHostServices::current();
    EXPECT_EQ(host->typeForPath(QStringLiteral("/")), 0);
    EXPECT_EQ(host->targetPath(QStringLiteral("/tmp/x")), QStringLiteral("/tmp/x"));
    EXPECT_TRUE(host->launchedAppPathArray().isEmpty());
    EXPECT_FALSE(host->getFolderFromPath(QStringLiteral("/")).has_value());
    EXPECT_EQ(host->runScript(QStringLiteral("beep")), QVHostServices::kScriptingUnavailable);

    // Overrides one call and inherits the default answers for the rest.
    struct Host : QVHostServices
    {
        int typeForPath(const QString &) override { return 3; }
    };
    QVHostServices::install(std::make_shared<Host>());
    // An action asks the host installed last, so the 0 from before becomes 3.
    EXPECT_EQ(QVAction::host()->typeForPath(QStringLiteral("/")), 3);
    // Puts the defaults back, because the installed host would otherwise stay in place for tests
    // that run later in this process.
    QVHostServices::install(nullptr);
}
