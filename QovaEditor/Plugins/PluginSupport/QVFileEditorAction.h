#pragma once
// The part of an editor half whose one model keeps a file ("Path" beside its reference "FSRef",
// the file form of references): the reference read with the stored data, the file found where
// it is now, and a fresh reference written when that model is committed.

#include "QVEditorAction.h"
#include "QVFileReference.h"

class QVFileEditorAction : public QVEditorAction
{
public:
    bool initWithDictionaryInEditor(const QVariantMap &dictionary) override
    {
        if (!QVEditorAction::initWithDictionaryInEditor(dictionary))
            return false;
        m_file.read(workingData());
        return true;
    }

protected:
    /// fileModel: the model that keeps a file.
    QVFileEditorAction(const QLoggingCategory &category, int fileModel)
        : QVEditorAction(category)
        , m_file(QVFileReference::Form::File, QStringLiteral("Path"), QStringLiteral("FSRef"))
        , m_fileModel(fileModel)
    {
    }

    void committed(QVariantMap &workingData) override
    {
        if (modelID() == m_fileModel) {
            m_file.commit(workingData.value(QStringLiteral("Path")).toString(), workingData);
            m_file.read(workingData);
        }
    }

    /// Where the file is now (may renew the stored reference).
    QString bestPath() const
    {
        auto &self = const_cast<QVFileEditorAction &>(*this);
        return self.m_file.bestPath(self.workingData());
    }

private:
    QVFileReference m_file;
    int m_fileModel;
};
