// The editor half of the key-press family: a key field that records the next key pressed while
// it has the focus (every key, Tab, Return and Escape included), and five modifier checks.
#include "KeyShortcutData.h"

#include <KeyCode.h>
#include <KeyField.h>
#include <KeyRecorder.h>
#include <PluginExport.h>
#include <QVEditorAction.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QSignalBlocker>

Q_LOGGING_CATEGORY(lcKeyEditor, "qova.plugins.key")

namespace {

const QString kKeycode = QStringLiteral("Keycode");
const QString kAsciiCode = QStringLiteral("AsciiCode");
const QString kString = QStringLiteral("String");

struct Modifier
{
    int bit;
    const char *key;
    const char *english;
};
// Super is the desktop's name of the key the value calls command.
const Modifier kModifiers[] = {{qova::KeyFlag::kCommand, "Commande", "Super"},
    {qova::KeyFlag::kOption, "Option", "Alt"}, {qova::KeyFlag::kControl, "Controle", "Ctrl"},
    {qova::KeyFlag::kShift, "Majuscule", "Shift"}, {qova::KeyFlag::kCapsLock, "VerrMaj", "Caps Lock"}};

class KeyShortcut : public QVEditorAction
{
public:
    KeyShortcut()
        : QVEditorAction(lcKeyEditor())
    {
    }
    ~KeyShortcut() override { releaseHotKeys(); }

protected:
    QVariantMap readStoredValues(const QVActionData &data, int) const override
    {
        return {{kKeycode, quint32(data.integer(kKeycode))}, {kAsciiCode, int(data.integer(kAsciiCode) & 0xFF)},
            {kString, data.string(kString)}};
    }

    QWidget *makeView(QWidget *parent) override
    {
        releaseHotKeys();
        auto *view = new QWidget(parent);
        auto *form = new QFormLayout(view);
        auto *models = new QComboBox(view);
        models->setAccessibleName(text(QStringLiteral("Modele"), QStringLiteral("Kind of key press")));
        for (const int model : actionClass()->modelsID())
            models->addItem(actionClass()->titleOfModelID(model), model);
        form->addRow(models->accessibleName() + u':', models);
        bindPopUp(QStringLiteral("Action"), models, QStringLiteral("AnnulerModifierAction"),
            QStringLiteral("Change Key Press to %1"));

        m_field = new KeyField(KeyField::Role::EveryKey, view);
        m_field->setAccessibleName(text(QStringLiteral("Touche"), QStringLiteral("Key")));
        m_field->setPlaceholderText(
            text(QStringLiteral("TapezTouche"), QStringLiteral("Click here, then press the key")));
        form->addRow(m_field->accessibleName() + u':', m_field);
        // The view may outlive this object (its window closes later): every connection that calls
        // back into it goes with m_receiver.
        QObject::connect(m_field, &KeyField::keyRecorded, &m_receiver, [this](int keycode) { keyRecorded(keycode); });
        // While the field records, the engine's hot keys are off, so that a grabbed combination
        // reaches the field instead of running its shortcut.
        QObject::connect(m_field, &KeyField::recordingChanged, &m_receiver, [this](bool recording) {
            if (recording)
                holdHotKeys();
            else
                releaseHotKeys();
        });
        QObject::connect(m_field, &QObject::destroyed, &m_receiver, [this] { releaseHotKeys(); });

        auto *checks = new QHBoxLayout;
        m_checks.clear();
        for (const Modifier &modifier : kModifiers) {
            auto *box
                = new QCheckBox(text(QString::fromLatin1(modifier.key), QString::fromLatin1(modifier.english)), view);
            box->setAccessibleName(box->text());
            checks->addWidget(box);
            m_checks.append({box, modifier.bit});
            QObject::connect(
                box, &QCheckBox::clicked, &m_receiver, [this, box](bool checked) { modifierClicked(box, checked); });
        }
        form->addRow(text(QStringLiteral("Modificateurs"), QStringLiteral("Modifiers")) + u':', checks);
        showKey();
        return view;
    }

    void valuesShown(const QStringList &) override { showKey(); }

    std::optional<QString> suggestedName(const QVariantMap &values) const override
    {
        return static_cast<const KeyShortcutClass &>(*actionClass())
            .nameForAction(values.value(QStringLiteral("Action")).toInt(), values.value(kKeycode).toUInt(),
                values.value(kString).toString());
    }

private:
    void holdHotKeys()
    {
        if (m_holding)
            return;
        m_holding = true;
        host()->deactivateKeyCombo();
    }

    void releaseHotKeys()
    {
        if (!m_holding)
            return;
        m_holding = false;
        host()->activateKeyCombo();
    }

    void showKey()
    {
        if (!m_field)
            return;
        m_field->setText(edited(kString).toString());
        const quint32 keycode = edited(kKeycode).toUInt();
        for (const auto &[box, bit] : std::as_const(m_checks)) {
            if (!box)
                continue;
            const QSignalBlocker blocker(box);
            box->setChecked(keycode & quint32(bit));
        }
    }

    void keyRecorded(int keycode)
    {
        if (!isEdited())
            return;
        const QString label = KeyRecorder::labelForKeycode(keycode);
        // The value 0 is also the key A: a key is the same only when its label is the same too.
        if (quint32(keycode) == edited(kKeycode).toUInt() && label == edited(kString).toString())
            return;
        const int ascii = host()->asciiForKeycode(quint32(keycode));
        modifyValues({{kKeycode, quint32(keycode)}, {kAsciiCode, ascii}, {kString, label}},
            undoTitle(QStringLiteral("AnnulerModifierTouche"), QStringLiteral("Change Key to %1"), label), true);
    }

    void modifierClicked(QCheckBox *box, bool checked)
    {
        {
            // The setter shows the new state.
            const QSignalBlocker blocker(box);
            box->setChecked(!checked);
        }
        if (!isEdited())
            return;
        quint32 bits = 0;
        for (const auto &[check, bit] : std::as_const(m_checks)) {
            const bool on = check == box ? checked : (check && check->isChecked());
            if (on)
                bits |= quint32(bit);
        }
        // The key stays; the five bits come from the boxes; numeric pad and function go.
        const quint32 keycode = bits + (edited(kKeycode).toUInt() & quint32(qova::KeyMask::kVirtualKey));
        const QString format = text(QStringLiteral("ActionName%1").arg(editedModel()), QStringLiteral("Press %1"));
        const QString title
            = (checked ? QString() : text(QStringLiteral("NePas"), QStringLiteral("Don't "))) + format.arg(box->text());
        // A click always makes a step.
        modifyValues({{kKeycode, keycode}}, title, true);
    }

    QPointer<KeyField> m_field;
    QList<std::pair<QPointer<QCheckBox>, int>> m_checks;
    bool m_holding = false;
    QObject m_receiver; // last, so that it goes first
};

} // namespace

std::shared_ptr<QVAction> KeyShortcutClass::createInstance() const
{
    return std::make_shared<KeyShortcut>();
}

QOVA_REGISTER_PLUGIN(KeyShortcut, registry, bundle)
{
    return registry.registerClass(std::make_shared<KeyShortcutClass>());
}
