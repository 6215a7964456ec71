#include "QVClassImages.h"

#include <Bundle.h>
#include <QVAction.h>
#include <QVActionClass.h>

#include <QHash>
#include <QLoggingCategory>
#include <QMutex>

#include <algorithm>

Q_LOGGING_CATEGORY(lcPluginImages, "qova.plugins.images")

QImage QVClassImages::image(const QVActionClass &cls, const QString &fileName, int size)
{
    if (fileName.isEmpty())
        return {};
    // Each size is made once too: every action of a family shows the same icon, and thousands of
    // actions each holding a scaled copy of their own were the editor's largest use of memory.
    static QMutex lock;
    static QHash<std::pair<QString, int>, QImage> cache;
    const QString key = cls.className() + u'/' + fileName;
    const QMutexLocker locker(&lock);
    const auto sized = cache.constFind({key, std::max(size, 0)});
    if (sized != cache.cend())
        return *sized;
    QImage found = cache.value({key, 0});
    if (found.isNull()) {
        const auto owner = cls.bundle();
        if (owner)
            found = QVAction::imageInBundle(*owner, fileName);
        if (found.isNull()) {
            qCWarning(lcPluginImages, "%s imageForModelID: the image \"%s\" is not in its bundle",
                qPrintable(cls.className()), qPrintable(fileName));
            return {};
        }
        cache.insert({key, 0}, found);
    }
    if (size <= 0)
        return found;
    return *cache.insert({key, size}, found.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

QImage QVClassImages::imageForModel(const QVActionClass &cls, int model, int size)
{
    return image(cls, cls.nameOfImageForModelID(model), size);
}
