#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

/// The printers the system lists, and the rules of the printing actions on them.
class PrinterNames
{
public:
    /// Answers the printer names in the system's order.
    using Source = std::function<QStringList()>;
    /// Milliseconds of a steady clock.
    using Clock = std::function<qint64()>;

    /// The system's printers: Qt's print support, which asks CUPS; $QOVA_PRINTER_NAMES (names
    /// separated by commas) when it is set.
    static QStringList systemPrinterNames();

    /// The process-wide list the printing views and checks read. Tests install their own source
    /// and clock; an empty source goes back to the system's.
    static PrinterNames &shared();
    void setSource(Source source);
    void setClock(Clock clock);

    /// The names as the source gives them now (a view refilling its list).
    QStringList currentNames();
    /// The names for a validity check: asked of the source at most once a second, since the
    /// editor's lists ask validity for every row they draw.
    QStringList namesForCheck();

    struct Validity
    {
        bool valid = true;
        /// The string-table key of the reason ("ImprimanteNonValide", "CheminNonValide"), and
        /// the text it is formatted with.
        QString reasonKey;
        QString reasonArgument;
        bool operator==(const Validity &) const = default;
    };
    /// Model 1 needs a listed printer; models 3 and 4 take no printer or a listed one; model 4
    /// also needs its folder (tested first); model 2 and any other are valid.
    static Validity validity(
        int model, const QString &printer, const QString &folderPath, bool folderExists, const QStringList &names);

private:
    Source m_source;
    Clock m_clock;
    QStringList m_cached;
    qint64 m_readAt = 0;
    bool m_hasRead = false;
};
