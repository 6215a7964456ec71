#pragma once
// The part of an editor half whose one model keeps a folder ("Path" beside its reference
// "FSRef", the folder form of references): validity, image, the folder pull-down with its
// chooser, the path edited and a fresh reference written at commit.

#include "QVEditorAction.h"
#include "QVFileReference.h"

#include <QVEPathPullDown.h>

#include <QAction>
#include <QFileInfo>
#include <QPointer>

class QVFolderEditorAction : public QVEditorAction
{
public:
    static constexpr const char *kPathKey = "Path";
    static constexpr const char *kReferenceKey = "FSRef";

    bool isValid() const override { return !keepsFolder() || QVFileReference::existsAt(currentBestPath()); }
    QString notValidString() const override
    {
        return isValid() ? QString()
                         : text(QString::fromLatin1(m_invalidKey), QStringLiteral("The folder %1 cannot be found."))
                               .arg(currentBestPath());
    }
    QImage imageValueWithSize(int size) const override
    {
        if (!keepsFolder())
            return QVEditorAction::imageValueWithSize(size);
        const QString path = currentBestPath();
        const QImage icon = QVFileReference::existsAt(path) ? host()->iconImageForPathWithSize(path, size) : QImage();
        return icon.isNull() ? unknownIconWithSize(size) : icon;
    }

protected:
    /// folderModel: the model that keeps a folder; invalidKey: the text of a lost folder.
    QVFolderEditorAction(const QLoggingCategory &category, int folderModel, const char *invalidKey)
        : QVEditorAction(category)
        , m_folderModel(folderModel)
        , m_invalidKey(invalidKey)
    {
    }

    bool keepsFolder() const { return modelID() == m_folderModel; }
    /// The name a chosen folder proposes.
    virtual QString nameForFolder(const QString &folder) const = 0;

    QVariantMap valuesToEdit() override
    {
        QVariantMap values = QVEditorAction::valuesToEdit();
        if (keepsFolder())
            values.insert(pathKey(), currentBestPath());
        return values;
    }
    QVariantMap valuesToCommit() const override
    {
        QVariantMap values = editedValues();
        if (keepsFolder()) {
            // A fresh reference of the folder shown.
            const QString path = values.value(pathKey()).toString();
            values.insert(
                QString::fromLatin1(kReferenceKey), path.isEmpty() ? QByteArray() : host()->FSRefForPath(path));
        }
        return values;
    }
    std::optional<QString> suggestedName(const QVariantMap &values) const override
    {
        // Only a chosen folder proposes a name.
        if (!m_choosingFolder)
            return std::nullopt;
        return nameForFolder(values.value(pathKey()).toString());
    }
    void showValue(const QString &key) override
    {
        if (key != pathKey() || !m_pullDown)
            return;
        const QString path = edited(pathKey()).toString();
        m_pullDown->setPath(path, true);
        if (QVFileReference::existsAt(path))
            setPossibleImageValue(host()->iconImageForPathWithSize(path, 32));
    }

    /// The folder pull-down of the view: "Choose…" and the enclosing folders open the chooser.
    QVEPathPullDown *makeFolderPullDown(QWidget *view)
    {
        m_pullDown = new QVEPathPullDown(view);
        m_pullDown->setAccessibleName(text(QStringLiteral("TitreDossier"), QStringLiteral("Folder")));
        QAction *choose = m_pullDown->addOwnerItem(text(QStringLiteral("Choisir"), QStringLiteral("Choose…")));
        m_pullDown->setPath(edited(pathKey()).toString(), true);
        const std::weak_ptr<QVAction> weak = weak_from_this();
        auto chooseFolder = [weak] {
            if (const auto self = std::static_pointer_cast<QVFolderEditorAction>(weak.lock()))
                self->modifyFolder();
        };
        QObject::connect(choose, &QAction::triggered, m_pullDown, chooseFolder);
        QObject::connect(m_pullDown, &QVEPathPullDown::folderChosen, m_pullDown, chooseFolder);
        return m_pullDown;
    }

    /// The folder chooser at the edited folder; Cancel changes nothing, any choice is a step.
    void modifyFolder()
    {
        if (!isEdited())
            return;
        const auto chosen = host()->getFolderFromPath(edited(pathKey()).toString());
        if (!chosen || chosen->isEmpty())
            return;
        m_choosingFolder = true;
        modify(pathKey(), *chosen,
            undoTitle(QStringLiteral("AnnulerModifierDossier"), QStringLiteral("Change Folder to %1"),
                QFileInfo(*chosen).fileName()),
            true);
        m_choosingFolder = false;
    }

    /// Where the folder is now; asking may renew the reference in the working data (a save
    /// then writes it).
    QString currentBestPath() const
    {
        auto *self = const_cast<QVFolderEditorAction *>(this);
        self->m_folder.read(self->workingData());
        return self->m_folder.bestPath(self->workingData());
    }

    static QString pathKey() { return QString::fromLatin1(kPathKey); }

private:
    int m_folderModel;
    const char *m_invalidKey;
    bool m_choosingFolder = false;
    QVFileReference m_folder {
        QVFileReference::Form::Folder, QString::fromLatin1(kPathKey), QString::fromLatin1(kReferenceKey)};
    QPointer<QVEPathPullDown> m_pullDown;
};
