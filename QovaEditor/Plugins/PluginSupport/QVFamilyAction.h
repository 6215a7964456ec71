#pragma once

#include "QVKeptActionData.h"

#include <QVAction.h>
#include <QVActionClass.h>

#include <QLoggingCategory>
#include <QStringList>
#include <QVariantMap>
#include <VariantTypes.h>

/// The engine half of an action family whose "actiondata" is read into Data
/// (Data::fromActionData(actiondata, &problems), with an int member action, the model). It
/// keeps the data as stored (packed: the engine only gives it back when asked), answers the
/// model, and reads the family's localized texts.
/// Every problem found while reading is logged under the family's name, and the action stays
/// usable.
template<typename Data>
class QVFamilyAction : public QVAction
{
public:
    void initWithDictionaryInLauncher(const QVariantMap &dictionary) override
    {
        QVAction::initWithDictionaryInLauncher(dictionary);
        // What Data keeps is its own, not a part of the file's values: those are freed once
        // every object is read, which they could not be while pieces in their midst are used.
        const QVariant stored = dictionary.value(QStringLiteral("actiondata"));
        const QVariantMap actionData = qova::ownCopy(stored).toMap();
        m_actionData.keep(actionData);
        if (stored.typeId() == QMetaType::QVariantMap)
            setDataValueIsActionDataAsRead();
        QStringList problems;
        m_data = Data::fromActionData(actionData, &problems);
        mendData(&problems);
        for (const QString &problem : problems)
            qCWarning(
                m_category, "%s initWithDictionaryInLauncher: action %u: %s", m_family, IDValue(), qPrintable(problem));
    }
    std::optional<QVariantMap> dataValue() const override { return actionData(); }
    int modelID() const override { return m_data.action; }

protected:
    QVFamilyAction(const char *family, const QLoggingCategory &category)
        : m_family(family)
        , m_category(category)
    {
    }

    /// Replaces values the family cannot run with, adding a problem for each.
    virtual void mendData(QStringList *problems) { Q_UNUSED(problems); }

    /// The family's text for key, in the user's language; english when it has none.
    QString text(const char *key, const char *english) const
    {
        return actionClass()->localizedString(QString::fromLatin1(key), QString::fromUtf8(english));
    }

    /// "actiondata" as stored.
    QVariantMap actionData() const { return m_actionData.value(); }

    Data m_data;

private:
    QVKeptActionData m_actionData;
    const char *m_family;
    const QLoggingCategory &m_category;
};
