#pragma once
// The class operations of a family whose actions are made from a path: new actions with the
// empty path, and one action per dropped item of the family's kind (its models offered when
// every dropped item is of that kind).

#include "QVDroppedFiles.h"
#include "QVNameSuggestion.h"

#include <QVAction.h>
#include <QVActionClass.h>

class QVPathFamilyClass : public QVActionClass
{
public:
    /// The "actiondata" of a new action of the model for that path (empty for a model the
    /// family does not handle).
    virtual QVariantMap dataForActionPath(int model, const QString &path) const = 0;
    /// The name suggested for it.
    virtual QString nameForActionPath(int model, const QString &path) const = 0;

    QVariantMap newDataForAction(int model) const override
    {
        QVariantMap dict = newDataForClass();
        dict.insert(QStringLiteral("actiondata"), dataForActionPath(model, QString()));
        if (QVSuggestNameForNew() && categoryOfAction(model))
            dict.insert(QStringLiteral("actionname"), nameForActionPath(model, QString()));
        return dict;
    }

    std::optional<QStringList> pasteboardTypes() const override
    {
        return QStringList {QStringLiteral("text/uri-list")};
    }
    /// The drop models when every dropped item leads to the family's kind of item.
    QList<int> modelsIDForPasteboard(const QMimeData *pasteboard) const override
    {
        const auto files = QVDroppedFiles(pasteboard);
        if (!files)
            return {};
        for (const QString &file : *files) {
            if (QVAction::host()->typeForTargetPath(file) != m_droppedType)
                return {};
        }
        return m_dropModels;
    }
    /// One action per dropped item of the family's kind, in the dropped order.
    QVariantList newDatasWithPasteboardForAction(const QMimeData *pasteboard, int model) const override
    {
        const auto files = QVDroppedFiles(pasteboard);
        if (!files || !categoryOfAction(model))
            return {};
        const bool named = QVSuggestNameForNew();
        QVariantList actions;
        for (const QString &file : *files) {
            if (QVAction::host()->typeForTargetPath(file) != m_droppedType)
                continue;
            const QString value = droppedValue(model, file);
            QVariantMap dict = newDataForClass();
            dict.insert(QStringLiteral("actiondata"), dataForActionPath(model, value));
            if (named)
                dict.insert(QStringLiteral("actionname"), nameForActionPath(model, value));
            actions << dict;
        }
        return actions;
    }

protected:
    /// droppedType: the host's type of the items taken (1 applications, 3 folders).
    QVPathFamilyClass(const QString &className, int droppedType, QList<int> dropModels)
        : QVActionClass(className, QStringLiteral("QVAction"))
        , m_droppedType(droppedType)
        , m_dropModels(std::move(dropModels))
    {
    }
    /// What a dropped item gives the model's data (the path as dropped by default).
    virtual QString droppedValue(int model, const QString &file) const
    {
        Q_UNUSED(model);
        return file;
    }

private:
    int m_droppedType;
    QList<int> m_dropModels;
};
