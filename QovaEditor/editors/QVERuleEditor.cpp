/*
 * Creates rules that switch off hot keys and edits their parameters in a modal panel.
 * editRuleParameters() works on a copy and returns the edited map on OK, or nothing otherwise.
 * While a one-key panel runs, m_lastKeycode holds the pending key, and each recorded key goes
 * through setOneKeyKeycode(), which also registers the way back on m_undo. The shared editor keeps
 * this state in members, so two panels must not run at once.
 */
#include "QVERuleEditor.h"

#include "QVERunParamsEditor.h"

#include "KeyField.h"
#include "KeyText.h"
#include "LauncherEditorAlerts.h"
#include "UndoManager.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace LauncherEditorAlerts;

namespace {

// Keys of a rule's map. kKeycode is one level down, in the map stored under kParams.
const QString kType = QStringLiteral("ruletype");
const QString kActive = QStringLiteral("ruleactive");
const QString kParams = QStringLiteral("ruleparams");
const QString kKeycode = QStringLiteral("ruleexcludekeycode");

} // namespace

QVERuleEditor &QVERuleEditor::sharedEditor()
{
    // Created on the first call and never deleted, so its destructor does not run at program exit.
    static QVERuleEditor *editor = new QVERuleEditor;
    return *editor;
}

QVERuleEditor::QVERuleEditor()
    : m_undo(std::make_unique<qova::UndoManager>())
{
}

QVERuleEditor::~QVERuleEditor() = default;

QVariantMap QVERuleEditor::newRuleDataForType(int type)
{
    // Keycode 0 stands for no key chosen yet; stopPanel() refuses to accept it.
    return {{kType, type}, {kActive, true}, {kParams, type == OneKey ? QVariantMap {{kKeycode, 0}} : QVariantMap()}};
}

QString QVERuleEditor::labelOfRule(const QVariantMap &rule)
{
    switch (rule.value(kType).toInt()) {
    case AllKeys:
        return text(QStringLiteral("DesactiverTousRaccourcis"));
    case OneKey:
        return format(QStringLiteral("DesactiverRaccourci"),
            {qova::KeyText::shared().keystrokeStringWithKeycode(rule.value(kParams).toMap().value(kKeycode).toInt())});
    default:
        return {};
    }
}

int QVERuleEditor::runPanel(QDialog &panel)
{
    // The panel lives on the caller's stack, so the pointer is valid only during the run and is
    // cleared right after it.
    m_current = &panel;
    const int result = QVEModalPanel::run(&panel);
    m_current = nullptr;
    return result;
}

void QVERuleEditor::setOneKeyKeycode(int keycode, bool isUndo, const QString &undoString)
{
    const int old = m_lastKeycode;
    // The step calls this same method, which registers the opposite step in turn. Going from 0 to
    // 12 stores 0; undoing calls back with 0 and stores 12, which is what redo then applies.
    m_undo->registerUndo([this, old] { setOneKeyKeycode(old, true, {}); });
    if (!isUndo)
        m_undo->setActionName(undoString);
    if (keycode != m_lastKeycode) {
        m_lastKeycode = keycode;
        if (m_keyField)
            m_keyField->showKeycode(keycode);
    }
}

void QVERuleEditor::stopPanel(QDialog &panel)
{
    // m_keyField is set only in a one-key panel, so a keycode left from earlier cannot block the
    // all-keys panel. Returning without accept() keeps the dialog open.
    if (m_keyField && m_lastKeycode == 0) {
        alert(QStringLiteral("ImpossibleChangement"), QStringLiteral("AucunRaccourci"), {QStringLiteral("OK")});
        return;
    }
    panel.accept();
}

std::optional<QVariantMap> QVERuleEditor::editRuleParameters(const QVariantMap &rule, const QString &title)
{
    const int type = rule.value(kType).toInt();
    if (type != AllKeys && type != OneKey)
        return std::nullopt;
    QVariantMap params = rule.value(kParams).toMap();
    // The history is shared by successive panels; old steps would otherwise change the key in this
    // one.
    m_undo->removeAllActions();

    QDialog panel(QApplication::activeWindow());
    panel.setWindowModality(Qt::ApplicationModal);
    panel.setObjectName(type == OneKey ? QStringLiteral("REOneKeyPanel") : QStringLiteral("REAllKeyPanel"));
    panel.setWindowTitle(title);
    panel.setAccessibleName(title);
    auto *layout = new QVBoxLayout(&panel);
    auto *titleField = new QLabel(title, &panel);
    titleField->setAccessibleName(LauncherEditorAlerts::text(QStringLiteral("TexteRule")));
    layout->addWidget(titleField);
    if (type == OneKey) {
        m_keyField = new KeyField(KeyField::Role::FirstKey, &panel);
        m_keyField->setAccessibleName(LauncherEditorAlerts::text(QStringLiteral("TexteKeyCombination")));
        m_keyField->setPlaceholderText(LauncherEditorAlerts::text(QStringLiteral("TextePressTheKeys")));
        auto *form = new QFormLayout;
        form->addRow(LauncherEditorAlerts::text(QStringLiteral("TexteHotKeySwitchedOff")), m_keyField);
        layout->addLayout(form);
        connect(m_keyField, &KeyField::keyRecorded, &panel, [this](int keycode) {
            setOneKeyKeycode(keycode, false,
                format(QStringLiteral("AnnulerModifierTouche"),
                    {qova::KeyText::shared().keystrokeStringWithKeycode(keycode)}));
        });
        connect(m_keyField, &KeyField::modifierMissing, &panel, [] {
            alert(QStringLiteral("RaccourciImpossible"), QStringLiteral("PasToucheModificatrice"),
                {QStringLiteral("OK")});
        });
        // Assigned directly rather than through setOneKeyKeycode(), so that showing the initial
        // key creates no undo step. A missing keycode reads as 0.
        m_lastKeycode = params.value(kKeycode).toInt();
        m_keyField->showKeycode(m_lastKeycode);
        m_keyField->setFocus();
    } else {
        layout->addWidget(new QLabel(text(QStringLiteral("DesactiverTousRaccourcis")), &panel));
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &panel);
    for (QAbstractButton *button : buttons->buttons())
        button->setAccessibleName(button->text().remove(u'&'));
    layout->addWidget(buttons);
    // OK goes through stopPanel(), which can refuse; Cancel closes at once.
    connect(buttons, &QDialogButtonBox::accepted, &panel, [this, &panel] { stopPanel(panel); });
    connect(buttons, &QDialogButtonBox::rejected, &panel, &QDialog::reject);
    auto *undo = new QAction(&panel);
    undo->setShortcut(QKeySequence::Undo);
    connect(undo, &QAction::triggered, m_undo.get(), [this] { m_undo->undo(); });
    panel.addAction(undo);
    auto *redo = new QAction(&panel);
    redo->setShortcut(QKeySequence::Redo);
    connect(redo, &QAction::triggered, m_undo.get(), [this] { m_undo->redo(); });
    panel.addAction(redo);

    // The engine's hot keys are off exactly while a key panel runs, whatever ends it.
    if (type == OneKey)
        m_hold.take();
    const int result = runPanel(panel);
    // Reached for both types, so release() has to accept a hold that was never taken.
    m_hold.release();
    const int keycode = m_lastKeycode;
    // The field is destroyed with the local panel on return, so the pointer and the steps that
    // could use it are cleared first.
    m_keyField = nullptr;
    m_undo->removeAllActions();
    if (result != QDialog::Accepted)
        return std::nullopt;
    if (type == OneKey)
        params.insert(kKeycode, keycode);
    // Starting from the original rule keeps its type, active flag and other entries; only the
    // parameters are replaced.
    QVariantMap edited = rule;
    edited.insert(kParams, params);
    return edited;
}
