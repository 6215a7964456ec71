/*
 * Answers what a host asks about an action class before any action of it exists, through defaults
 * that a derived class can override. The default model and pasteboard answers are empty, and the
 * image lookup gives a null image until nameOfImageForModelID() is overridden. Texts come from the
 * class's bundle, or from the framework when there is none. The static initialiser at the end
 * calls baseClass() at load, which creates and registers QVAction's own descriptor.
 */
#include "QVActionClass.h"
#include "QVAction.h"
#include "QVActionLog.h"

#include <Bundle.h>
#include <TextForms.h>

QVActionClass::QVActionClass()
    : qova::ClassDescriptor(QStringLiteral("QVAction"))
{
}

QVActionClass::QVActionClass(const QString &className, const QString &superclassName)
    : qova::ClassDescriptor(className, superclassName)
{
}

QVActionClass::~QVActionClass() = default;

std::shared_ptr<QVActionClass> QVActionClass::baseClass()
{
    // The lambda runs once even when several threads call at the same time, so the registration is
    // tried once and every caller shares one descriptor. A failed registration is only logged: the
    // result is never null.
    static const auto base = [] {
        auto cls = std::make_shared<QVActionClass>();
        // The placeholder class is found by name like any other; a failure here only means a
        // test registered the name first.
        QString error;
        if (!qova::ClassRegistry::shared().registerClass(cls, &error))
            qCWarning(lcQVAction, "QVActionClass baseClass: %s", qPrintable(error));
        return cls;
    }();
    return base;
}

std::shared_ptr<QVAction> QVActionClass::createInstance() const
{
    return std::make_shared<QVAction>();
}

int QVActionClass::familyID() const
{
    return 1009;
}

QList<int> QVActionClass::modelsID() const
{
    return {};
}

QString QVActionClass::nameOfImageForModelID(int) const
{
    return QString();
}

QImage QVActionClass::imageForModelIDWithSize(int model, int size) const
{
    const QString name = nameOfImageForModelID(model);
    const auto owner = bundle();
    if (name.isEmpty() || !owner)
        return {};
    const QImage image = QVAction::imageInBundle(*owner, name);
    // A size of zero or less gives the image at its stored size. Otherwise both sides are forced
    // to size: a 64 x 32 image asked for at 32 becomes 32 x 32 and loses its proportions.
    if (image.isNull() || size <= 0)
        return image;
    return image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

int QVActionClass::categoryOfAction(int) const
{
    return 1;
}

QVariantMap QVActionClass::newDataForAction(int) const
{
    return newDataForClass();
}

std::optional<QStringList> QVActionClass::pasteboardTypes() const
{
    return std::nullopt;
}

QList<int> QVActionClass::modelsIDForPasteboard(const QMimeData *) const
{
    return {};
}

QVariantList QVActionClass::newDatasWithPasteboardForAction(const QMimeData *, int) const
{
    return {};
}

QVariantMap QVActionClass::newDataForClass() const
{
    // Taken once, so that the name and "actionID" are built from the same number.
    const quint32 id = QVAction::nextActionID();
    return {
        {QStringLiteral("actionname"), QVAction::newNameValue().arg(id)},
        {QStringLiteral("actionclass"), className()},
        {QStringLiteral("actionID"), QVariant::fromValue<quint32>(id)},
        {QStringLiteral("actiondata"), QVariantMap()},
        {QStringLiteral("actioneditorrect"), qova::stringFromRect(QRectF())},
    };
}

QString QVActionClass::titleOfModelID(int model) const
{
    return localizedString(QStringLiteral("ActionTitle%1").arg(model));
}

QString QVActionClass::descriptionOfModelID(int model) const
{
    return localizedString(QStringLiteral("ActionDescription%1").arg(model));
}

QString QVActionClass::localizedString(const QString &key, const QString &defaultValue) const
{
    const auto owner = bundle();
    if (owner)
        return owner->localizedString(key, defaultValue);
    return QVAction::frameworkString(key, defaultValue);
}

namespace {
// QVAction is registered as soon as the framework is loaded, so lookups by name find it.
const bool s_baseRegistered = (QVActionClass::baseClass(), true);
} // namespace
