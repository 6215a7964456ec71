#include "QVEMainObject.h"

QVEMainObject::~QVEMainObject() = default;

QList<QVLinkingObject *> QVELinkedObjects::uniqueSnapshot() const
{
    QList<QVLinkingObject *> unique;
    for (QVLinkingObject *object : m_objects) {
        if (!unique.contains(object))
            unique.append(object);
    }
    return unique;
}
