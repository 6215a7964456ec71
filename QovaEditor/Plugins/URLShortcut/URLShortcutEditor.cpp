// The editor half of the address family: an address opened with the default application or a
// chosen one, or a mail with its subject and text.
#include "URLAddress.h"
#include "URLShortcutData.h"

#include <PluginExport.h>
#include <QVEditorAction.h>

#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

Q_LOGGING_CATEGORY(lcURLEditor, "qova.plugins.url")

namespace {

// The same keys name the stored data, the edited values and the undoable changes, so they must
// match those written by URLShortcutData::dataForAction().
const QString kAddress = QStringLiteral("Address");
const QString kApplication = QStringLiteral("Application");
const QString kSubject = QStringLiteral("Subject");
const QString kMessage = QStringLiteral("Message");

// The application a user chose, as the family stores it: the program's file name (a desktop
// entry's id without ".desktop").
QString applicationName(const QString &path)
{
    const QFileInfo info(path);
    // completeBaseName() cuts only the last suffix: "org.example.viewer.desktop" becomes
    // "org.example.viewer". A plain program keeps its whole file name, dots included.
    return info.suffix() == QLatin1String("desktop") ? info.completeBaseName() : info.fileName();
}

class URLShortcut : public QVEditorAction
{
public:
    URLShortcut()
        : QVEditorAction(lcURLEditor())
    {
    }

    bool isValid() const override
    {
        // Only the open model is judged by its address, and by the stored one, not the text being
        // typed. A mail is accepted with any address, even an empty one.
        return modelID() != URLShortcutData::kModelOpen || URLAddress::parses(stored(kAddress).toString());
    }

    QString notValidString() const override
    {
        // Callers can ask at any time: a valid action gives an empty text, otherwise the message
        // quotes the stored address.
        if (isValid())
            return {};
        return text(QStringLiteral("AdresseNonValide"), QStringLiteral("The address %1 is not valid."))
            .arg(stored(kAddress).toString());
    }

protected:
    QVariantMap readStoredValues(const QVActionData &data, int model) const override
    {
        // Subject and message exist only for mail, so an open action does not gain these keys when
        // its values are written back.
        QVariantMap values {{kAddress, data.string(kAddress)}, {kApplication, data.string(kApplication)}};
        if (model == URLShortcutData::kModelMail) {
            values.insert(kSubject, data.string(kSubject));
            values.insert(kMessage, data.string(kMessage));
        }
        return values;
    }

    // Lays out the address and application rows for both models and adds the subject and message
    // rows for mail. The model is read once, here, so the rows are fixed for the life of the view.
    QWidget *makeView(QWidget *parent) override
    {
        auto *view = new QWidget(parent);
        auto *form = new QFormLayout(view);
        auto *address = new QLineEdit(view);
        const QString addressLabel = text(QStringLiteral("Adresse"), QStringLiteral("Address"));
        address->setAccessibleName(addressLabel);
        form->addRow(addressLabel + u':', address);
        // The binding ties the field to its key with its own undo title; address and subject
        // therefore need no handling in showValue().
        bindLineEdit(
            kAddress, address, QStringLiteral("AnnulerModifierAdresse"), QStringLiteral("Change Address to %1"));

        m_appButton = new QPushButton(view);
        const QString appLabel = text(QStringLiteral("Application"), QStringLiteral("Open with"));
        m_appButton->setAccessibleName(appLabel);
        auto *menu = new QMenu(m_appButton);
        QAction *byDefault = menu->addAction(defaultTitle());
        QAction *other = menu->addAction(text(QStringLiteral("Autre"), QStringLiteral("Other…")));
        m_appButton->setMenu(menu);
        form->addRow(appLabel + u':', m_appButton);
        // The button is the context object, so the connections end when it is destroyed. The
        // numbers are the tags chooseApplication() tells apart: 0 for the default, 1 for a chosen
        // program.
        QObject::connect(byDefault, &QAction::triggered, m_appButton, [this] { chooseApplication(0); });
        QObject::connect(other, &QAction::triggered, m_appButton, [this] { chooseApplication(1); });
        // Needs m_appButton, and gives the button its first title and icon.
        showApplication();

        if (modelID() == URLShortcutData::kModelMail) {
            auto *subject = new QLineEdit(view);
            const QString subjectLabel = text(QStringLiteral("Sujet"), QStringLiteral("Subject"));
            subject->setAccessibleName(subjectLabel);
            form->addRow(subjectLabel + u':', subject);
            bindLineEdit(
                kSubject, subject, QStringLiteral("AnnulerModifierSujet"), QStringLiteral("Change Subject to %1"));
            m_message = new QPlainTextEdit(view);
            const QString messageLabel = text(QStringLiteral("Message"), QStringLiteral("Message"));
            m_message->setAccessibleName(messageLabel);
            // The view works with line feeds while the action stores carriage returns, so the text
            // is converted on the way in here and on the way out in valuesToCommit(). The field is
            // not bound to its key, so typing does not update the edited values.
            m_message->setPlainText(URLAddress::shownMessage(edited(kMessage).toString()));
            form->addRow(messageLabel + u':', m_message);
        }
        return view;
    }

    void showValue(const QString &key) override
    {
        // The application is shown by a button with a menu, which no binding keeps up to date, so
        // its title and icon are refreshed by hand when the value changes.
        if (key == kApplication)
            showApplication();
    }

    // The name follows the address only.
    std::optional<QString> suggestedName(const QVariantMap &values) const override
    {
        // An equal address means that something else changed, such as the application or the
        // subject, and the name is then left alone.
        if (values.value(kAddress) == edited(kAddress))
            return std::nullopt;
        return static_cast<const URLShortcutClass &>(*actionClass())
            .nameForAction(modelID(), values.value(kAddress).toString());
    }

    QVariantMap valuesToCommit() const override
    {
        // Address, application and subject are already current in the edited values; only the
        // message has to be fetched.
        QVariantMap values = editedValues();
        // The message makes no steps: it is read from its view, every line break a CR.
        if (m_message)
            values.insert(kMessage, URLAddress::storedMessage(m_message->toPlainText()));
        return values;
    }

private:
    QString defaultTitle() const
    {
        return text(QStringLiteral("ApplicationParDefaut"), QStringLiteral("Default application"));
    }

    void showApplication()
    {
        if (!m_appButton)
            return;
        // An empty name stands for the default application, in the stored data as here. It gets a
        // title of its own and no icon.
        const QString application = edited(kApplication).toString();
        m_appButton->setText(application.isEmpty() ? defaultTitle() : application);
        m_appButton->setIcon(application.isEmpty() ? QIcon() : QIcon(QPixmap::fromImage(unknownIconWithSize(16))));
    }

    // Tag 0 keeps the empty name and so returns to the default application; tag 1 asks the host
    // for a program.
    void chooseApplication(int tag)
    {
        QString application;
        QString title = defaultTitle();
        if (tag == 1) {
            const std::optional<QString> path = host()->getApplicationFromPath(QString());
            // No path means nothing was chosen. Leaving before modify() keeps the current
            // application and records no undo step.
            if (!path)
                return;
            // Only the name is stored, not the path, and the same name completes the undo title.
            application = applicationName(*path);
            title = application;
        }
        modify(kApplication, application,
            undoTitle(QStringLiteral("AnnulerModifierApplication"), QStringLiteral("Change Application to %1"), title));
    }

    // Both pointers turn null when the view is destroyed, and the methods above test them before
    // use. m_message is also null for the open model, which has no message field.
    QPointer<QPushButton> m_appButton;
    QPointer<QPlainTextEdit> m_message;
};

} // namespace

// Lives here because URLShortcut is local to this file; this is also what makes the cast in
// suggestedName() valid.
std::shared_ptr<QVAction> URLShortcutClass::createInstance() const
{
    return std::make_shared<URLShortcut>();
}

QOVA_REGISTER_PLUGIN(URLShortcut, registry, bundle)
{
    return registry.registerClass(std::make_shared<URLShortcutClass>());
}
