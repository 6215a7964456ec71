#include "QVClassImages.h"

#include <Bundle.h>
#include <QVAction.h>
#include <QVActionClass.h>

#include <QHash>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcPluginImages, "qova.plugins.images")

QImage QVClassImages::image(const QVActionClass &cls, const QString &fileName, int size)
{
    if (fileName.isEmpty())
        return {};
    static QHash<QString, QImage> cache;
    const QString key = cls.className() + u'/' + fileName;
    QImage found = cache.value(key);
    if (found.isNull()) {
        const auto owner = cls.bundle();
        if (owner)
            found = QVAction::imageInBundle(*owner, fileName);
        if (found.isNull()) {
            qCWarning(lcPluginImages, "%s imageForModelID: the image \"%s\" is not in its bundle",
                qPrintable(cls.className()), qPrintable(fileName));
            return {};
        }
        cache.insert(key, found);
    }
    if (size <= 0)
        return found;
    // Each size is scaled once and shared: every action of a model shows the same icon, and a
    // large user's list asks for it once per row.
    const QString sizedKey = key + u'@' + QString::number(size);
    QImage scaled = cache.value(sizedKey);
    if (scaled.isNull()) {
        scaled = found.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        cache.insert(sizedKey, scaled);
    }
    return scaled;
}

QImage QVClassImages::imageForModel(const QVActionClass &cls, int model, int size)
{
    return image(cls, cls.nameOfImageForModelID(model), size);
}
