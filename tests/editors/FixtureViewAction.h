/*
 * Holds an action's data in a map and lends it to a line edit while an editor is open. Opening the
 * editor builds the field from the stored text, a passed validation copies the field back into the
 * map, and aborting just lets go of the field, so the map keeps its old text. The class object
 * supplies the starting data for a new action, and the registration function makes it known to the
 * shared registry under one name.
 */
#pragma once
// An action family of the window tests whose plug-in has a view: one text field (its parameter
// "text"), a validation that refuses the text "refuse" after telling the user, and a key recorder.
#include <ClassRegistry.h>
#include <QVAction.h>
#include <QVActionClass.h>
#include <QVHostServices.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace qova::test {

inline constexpr const char *kFixtureClass = "FixtureViewShortcut";

class FixtureViewAction : public QVAction
{
public:
    bool initWithDictionaryInEditor(const QVariantMap &dictionary) override
    {
        if (!QVAction::initWithDictionaryInEditor(dictionary))
            return false;
        // Data without "actiondata" still loads: the map is then empty, the model reads as 0 and
        // the text as empty.
        m_data = dictionary.value(QStringLiteral("actiondata")).toMap();
        return true;
    }
    std::optional<QVariantMap> dataValue() const override { return m_data; }
    int modelID() const override { return m_data.value(QStringLiteral("Action")).toInt(); }
    void willEditInEditorWithAccessoryView(QVActionEditorController *editor, QWidget *accessoryView) override
    {
        QVAction::willEditInEditorWithAccessoryView(editor, accessoryView);
        auto *view = new QWidget(accessoryView);
        auto *layout = new QVBoxLayout(view);
        // The accessory view owns the field through its parents, so Qt deletes it with that view
        // and the QPointer turns null by itself.
        m_field = new QLineEdit(m_data.value(QStringLiteral("text")).toString(), view);
        m_field->setAccessibleName(QStringLiteral("Text"));
        layout->addWidget(m_field);
        view->setMinimumHeight(viewHeight);
    }
    std::optional<QVariantMap> editedDataValue() const override
    {
        if (!m_field)
            return std::nullopt;
        QVariantMap data = m_data;
        data.insert(QStringLiteral("text"), m_field->text());
        return data;
    }
    bool willValidateEditing() override
    {
        // Refusing returns before the map or the field pointer is touched, so editing can go on
        // with the text as typed.
        if (m_field && m_field->text() == QStringLiteral("refuse")) {
            QVHostServices::current()->runAlertPanel(
                QStringLiteral("Fixture refuses"), QStringLiteral("not that text"), QStringLiteral("OK"));
            return false;
        }
        if (const auto data = editedDataValue())
            m_data = *data;
        // Cleared only after the copy above, which reads through this pointer; from here on
        // editedDataValue() answers nullopt.
        m_field = nullptr;
        return QVAction::willValidateEditing();
    }
    void abortEditing() override { m_field = nullptr; }
    bool wantKeyEvent() const override { return recording; }
    void keyEvent(QKeyEvent *event) override { keys << event->key(); }

    QLineEdit *field() const { return m_field; }
    QString storedText() const { return m_data.value(QStringLiteral("text")).toString(); }

    // Shared by every instance and read when the view is built, so a test must set it before
    // opening the editor and restore it afterwards.
    static inline int viewHeight = 120;
    bool recording = false;
    QList<int> keys;

private:
    QVariantMap m_data;
    QPointer<QLineEdit> m_field;
};

class FixtureViewClass : public QVActionClassOf<FixtureViewAction>
{
public:
    FixtureViewClass()
        : QVActionClassOf(QString::fromLatin1(kFixtureClass))
    {
    }
    int familyID() const override { return 1003; }
    QList<int> modelsID() const override { return {1}; }
    QVariantMap newDataForAction(int model) const override
    {
        QVariantMap data = newDataForClass();
        // The model goes in under "Action", where modelID() looks for it: model 1 here reads back
        // as 1.
        data.insert(QStringLiteral("actiondata"), QVariantMap {{QStringLiteral("Action"), model}, {"text", "same"}});
        data.insert(QStringLiteral("actionname"), QStringLiteral("Fixture"));
        return data;
    }
    QImage imageForModelIDWithSize(int, int size) const override
    {
        QImage image(size, size, QImage::Format_ARGB32);
        image.fill(Qt::darkGreen);
        return image;
    }
};

inline void registerFixtureViewClass()
{
    // SetUp calls this before each test, so the lookup keeps a second call from registering the
    // name again.
    if (!qova::ClassRegistry::shared().classNamed(QString::fromLatin1(kFixtureClass)))
        qova::ClassRegistry::shared().registerClass(std::make_shared<FixtureViewClass>());
}

} // namespace qova::test
