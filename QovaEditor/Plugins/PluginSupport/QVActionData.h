#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <VariantTypes.h>

/// Typed reading of a family's "actiondata": a missing key reads as the empty value of its type,
/// and so does a value of the wrong type, which is also noted in problems so that the caller can
/// log it (the action stays usable).
class QVActionData
{
public:
    QVActionData(const QVariantMap &data, QStringList *problems)
        : m_data(data)
        , m_problems(problems)
    {
    }

    /// Whether the data holds the key at all (families whose missing keys read as YES).
    bool contains(const QString &key) const { return m_data.contains(key); }

    QString string(const QString &key) const
    {
        const QVariant v = m_data.value(key);
        if (!v.isValid())
            return QString();
        if (v.typeId() == QMetaType::QString)
            return v.toString();
        wrongType(key, "a string", v);
        return QString();
    }

    qint64 integer(const QString &key) const
    {
        const QVariant v = m_data.value(key);
        if (!v.isValid())
            return 0;
        if (qova::isIntegerVariant(v) || v.typeId() == QMetaType::Bool)
            return v.toLongLong();
        if (v.typeId() == QMetaType::Double)
            return qint64(v.toDouble());
        wrongType(key, "an integer", v);
        return 0;
    }

    double real(const QString &key) const
    {
        const QVariant v = m_data.value(key);
        if (!v.isValid())
            return 0.0;
        if (qova::isIntegerVariant(v) || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
            return v.toDouble();
        wrongType(key, "a number", v);
        return 0.0;
    }

    bool boolean(const QString &key) const
    {
        const QVariant v = m_data.value(key);
        if (!v.isValid())
            return false;
        if (v.typeId() == QMetaType::Bool || qova::isIntegerVariant(v))
            return v.toLongLong() != 0;
        wrongType(key, "a boolean", v);
        return false;
    }

    QByteArray data(const QString &key) const
    {
        const QVariant v = m_data.value(key);
        if (!v.isValid())
            return QByteArray();
        if (v.typeId() == QMetaType::QByteArray)
            return v.toByteArray();
        wrongType(key, "data", v);
        return QByteArray();
    }

    /// An array of dictionaries; elements that are not dictionaries are left out (and noted).
    QVariantList dictionaries(const QString &key) const
    {
        const QVariant v = m_data.value(key);
        QVariantList list;
        if (!v.isValid())
            return list;
        if (v.typeId() != QMetaType::QVariantList) {
            wrongType(key, "an array", v);
            return list;
        }
        for (const QVariant &element : v.toList()) {
            if (element.typeId() == QMetaType::QVariantMap)
                list.append(element);
            else
                wrongType(key, "an array of dictionaries", element);
        }
        return list;
    }

private:
    void wrongType(const QString &key, const char *expected, const QVariant &v) const
    {
        if (m_problems)
            m_problems->append(QStringLiteral("\"%1\" should be %2, not %3")
                                   .arg(key, QString::fromLatin1(expected), QString::fromLatin1(v.typeName())));
    }

    QVariantMap m_data;
    QStringList *m_problems;
};
