#pragma once

#include <QImage>
#include <QString>

class QVActionClass;

/// The images of the families' models, read once per class from the class's own bundle and
/// kept for the life of the process, at each size asked for. A file the bundle lacks is logged
/// at each request and not remembered, so a bundle mended later is read again.
class QVClassImages
{
public:
    /// The image fileName of the class's bundle at size x size (0: as stored); null when missing.
    static QImage image(const QVActionClass &cls, const QString &fileName, int size = 0);
    /// The image of a model (nameOfImageForModelID()), null for a model without one.
    static QImage imageForModel(const QVActionClass &cls, int model, int size = 0);
};
