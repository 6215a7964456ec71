/*
 * Builds the cell for a list's users column and reduces linked users to distinct objects.
 */
#include "QVEMainObject.h"

#include "QVEImages.h"

QVEMainObject::~QVEMainObject() = default;

QVEListCell QVEListCell::usersCell(bool used, bool withImage)
{
    if (!withImage)
        return {};
    const QString name = used ? QStringLiteral("usedobject") : QStringLiteral("uncheck");
    return {{}, QVEImages::imageWithName(name), {}, name};
}

QList<QVLinkingObject *> QVELinkedObjects::uniqueSnapshot() const
{
    // The quadratic search keeps first-link order; links A, B, A give A, B.
    QList<QVLinkingObject *> unique;
    for (QVLinkingObject *object : m_objects) {
        if (!unique.contains(object))
            unique.append(object);
    }
    return unique;
}
