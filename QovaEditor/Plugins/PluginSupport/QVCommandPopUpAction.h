#pragma once
// The editor half of a family whose actions are one command each, chosen from a pop-up: the
// action stores nothing but its model. The families differ in the values of CommandFamily.

#include "QVEditorAction.h"
#include "QVNameSuggestion.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLoggingCategory>
#include <QWidget>

struct QVCommandFamily
{
    const char *className;
    int family;
    /// The models offered, in their menu order.
    QList<int> offered;
    /// The models the family handles (offered or not); every other has category 0.
    QList<int> handled;
    /// Models whose stored actions are not valid.
    QList<int> invalid;
    const char *image;
};

class QVCommandPopUpClass : public QVActionClass
{
public:
    explicit QVCommandPopUpClass(const QVCommandFamily &family)
        : QVActionClass(QString::fromLatin1(family.className), QStringLiteral("QVAction"))
        , m_family(family)
    {
    }

    std::shared_ptr<QVAction> createInstance() const override;
    int familyID() const override { return m_family.family; }
    QList<int> modelsID() const override { return m_family.offered; }
    int categoryOfAction(int model) const override { return m_family.handled.contains(model) ? 1 : 0; }
    QString nameOfImageForModelID(int model) const override
    {
        return categoryOfAction(model) ? QString::fromLatin1(m_family.image) : QString();
    }
    /// "ActionName<model>" of a handled model, unformatted; empty otherwise.
    QString nameForAction(int model) const
    {
        return categoryOfAction(model) ? localizedString(QStringLiteral("ActionName%1").arg(model)) : QString();
    }
    QVariantMap newDataForAction(int model) const override
    {
        QVariantMap dict = newDataForClass();
        dict.insert(QStringLiteral("actiondata"),
            categoryOfAction(model) ? QVariantMap {{QStringLiteral("Action"), model}} : QVariantMap());
        const QString name = nameForAction(model);
        if (QVSuggestNameForNew() && !name.isEmpty())
            dict.insert(QStringLiteral("actionname"), name);
        return dict;
    }
    const QVCommandFamily &family() const { return m_family; }

private:
    QVCommandFamily m_family;
};

class QVCommandPopUpAction : public QVEditorAction
{
public:
    explicit QVCommandPopUpAction(const QLoggingCategory &category)
        : QVEditorAction(category)
    {
    }

    bool isValid() const override { return !commandClass().family().invalid.contains(modelID()); }

protected:
    QVariantMap readStoredValues(const QVActionData &, int) const override { return {}; }

    std::optional<QString> suggestedName(const QVariantMap &values) const override
    {
        return commandClass().nameForAction(values.value(QString::fromLatin1(kAction)).toInt());
    }

    QWidget *makeView(QWidget *parent) override
    {
        auto *view = new QWidget(parent);
        auto *form = new QFormLayout(view);
        auto *popUp = new QComboBox(view);
        popUp->setAccessibleName(text(QStringLiteral("TitreCommande"), QStringLiteral("Command")));
        QList<int> models = commandClass().family().offered;
        // A handled model that is not offered is still shown when an action holds it.
        if (!models.contains(modelID()))
            models << modelID();
        for (int model : std::as_const(models))
            popUp->addItem(actionClass()->titleOfModelID(model), model);
        form->addRow(popUp->accessibleName() + u':', popUp);
        bindPopUp(
            QString::fromLatin1(kAction), popUp, QStringLiteral("AnnulerModifierAction"), QStringLiteral("Choose %1"));
        return view;
    }

private:
    const QVCommandPopUpClass &commandClass() const { return static_cast<const QVCommandPopUpClass &>(*actionClass()); }
};
