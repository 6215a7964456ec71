#pragma once

#include "QVActionExport.h"

#include <ClassRegistry.h>
#include <QImage>
#include <QList>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <optional>

class QMimeData;
class QVAction;

/// The class operations of an action class: what the hosts ask of a plug-in before any of its
/// actions exists (catalogue, chooser, new actions, pasteboard import), and the factory of its
/// instances. The base answers for QVAction itself, the placeholder of actions whose plug-in is
/// not loaded; a plug-in's principal class derives from it (usually through QVActionClassOf).
class QVACTION_EXPORT QVActionClass : public qova::ClassDescriptor
{
public:
    /// The class of QVAction itself.
    QVActionClass();
    /// A class named className deriving from superclassName (a QVAction class).
    QVActionClass(const QString &className, const QString &superclassName);
    ~QVActionClass() override;

    /// The descriptor of QVAction, registered with the class registry when the framework loads.
    static std::shared_ptr<QVActionClass> baseClass();

    /// A new instance of the class, not yet initialised from a dictionary.
    virtual std::shared_ptr<QVAction> createInstance() const;

    virtual int familyID() const;
    virtual QList<int> modelsID() const;
    /// File name, with extension, of the model's image in the class's bundle.
    virtual QString nameOfImageForModelID(int model) const;
    /// The image named by nameOfImageForModelID() from the class's bundle, size x size; a null
    /// image when the bundle has no such file.
    virtual QImage imageForModelIDWithSize(int model, int size) const;
    /// The plug-in's own grouping of its models; hosts never ask it.
    virtual int categoryOfAction(int model) const;
    /// A complete new action dictionary for the model; the base gives newDataForClass().
    virtual QVariantMap newDataForAction(int model) const;
    /// The pasteboard formats the class can build actions from; nullopt when none.
    virtual std::optional<QStringList> pasteboardTypes() const;
    /// The models that can be built from what the pasteboard holds now; empty when none.
    virtual QList<int> modelsIDForPasteboard(const QMimeData *pasteboard) const;
    /// New complete action dictionaries built from the pasteboard, each with a fresh ID.
    virtual QVariantList newDatasWithPasteboardForAction(const QMimeData *pasteboard, int model) const;

    /// A new action dictionary of this class: the next action ID, the new-action name, empty
    /// "actiondata" and the zero editor frame.
    QVariantMap newDataForClass() const;
    /// The class's bundle's "ActionTitle<model>" and "ActionDescription<model>".
    QString titleOfModelID(int model) const;
    QString descriptionOfModelID(int model) const;
    /// A text of the class's bundle's string table (the framework's for QVAction itself).
    QString localizedString(const QString &key, const QString &defaultValue = {}) const;
};

/// The class of a plug-in's action type T: its name, its superclass QVAction (or another) and
/// its factory. Plug-ins derive from it to answer their class operations.
template<typename T>
class QVActionClassOf : public QVActionClass
{
public:
    explicit QVActionClassOf(const QString &className, const QString &superclassName = QStringLiteral("QVAction"))
        : QVActionClass(className, superclassName)
    {
    }
    std::shared_ptr<QVAction> createInstance() const override { return std::make_shared<T>(); }
};
