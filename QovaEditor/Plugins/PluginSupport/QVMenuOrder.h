#pragma once

#include <QList>
#include <QString>

/// Where a title goes in a menu kept in case-insensitive order as titles are added one by one:
/// before the first title that does not come before it. Of two titles equal but for case, the
/// one added later therefore comes first.
inline qsizetype QVSortedMenuPosition(const QList<QString> &sortedTitles, const QString &title)
{
    for (qsizetype i = 0; i < sortedTitles.size(); ++i) {
        if (sortedTitles.at(i).compare(title, Qt::CaseInsensitive) >= 0)
            return i;
    }
    return sortedTitles.size();
}
