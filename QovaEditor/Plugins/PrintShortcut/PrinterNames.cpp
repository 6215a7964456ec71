/*
 * Supplies printer names from an installed source, an environment list or Qt, and judges print
 * actions against them. The shared object keeps the last list read for a check and its time;
 * currentNames() bypasses that cache. validity() reads no state of its own: the caller passes the
 * names and whether the folder exists.
 */
#include "PrinterNames.h"

#include <QElapsedTimer>
#include <QPrinterInfo>

namespace {

constexpr qint64 kCheckInterval = 1000;

qint64 steadyMilliseconds()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

} // namespace

QStringList PrinterNames::systemPrinterNames()
{
    // A fixed list in place of the system's: machines without a print system, and tests of the
    // editor as shipped.
    if (qEnvironmentVariableIsSet("QOVA_PRINTER_NAMES"))
        return qEnvironmentVariable("QOVA_PRINTER_NAMES").split(u',', Qt::SkipEmptyParts);
    return QPrinterInfo::availablePrinterNames();
}

PrinterNames &PrinterNames::shared()
{
    static PrinterNames names;
    return names;
}

void PrinterNames::setSource(Source source)
{
    m_source = std::move(source);
    // Drops the cache, so the next check cannot answer with the old source's names.
    m_hasRead = false;
}

void PrinterNames::setClock(Clock clock)
{
    m_clock = std::move(clock);
    m_hasRead = false;
}

QStringList PrinterNames::currentNames()
{
    return m_source ? m_source() : systemPrinterNames();
}

QStringList PrinterNames::namesForCheck()
{
    const qint64 now = m_clock ? m_clock() : steadyMilliseconds();
    // After a read at 5000, a check at 5999 reuses the list and one at 6000 reads again. A clock
    // that has gone back, say to 4000, also forces a read.
    if (!m_hasRead || now - m_readAt >= kCheckInterval || now < m_readAt) {
        m_cached = currentNames();
        m_readAt = now;
        m_hasRead = true;
    }
    return m_cached;
}

PrinterNames::Validity PrinterNames::validity(
    int model, const QString &printer, const QString &folderPath, bool folderExists, const QStringList &names)
{
    const Validity badPrinter {false, QStringLiteral("ImprimanteNonValide"), printer};
    switch (model) {
    case 1:
        return names.contains(printer) ? Validity() : badPrinter;
    case 3:
        return printer.isEmpty() || names.contains(printer) ? Validity() : badPrinter;
    case 4:
        if (!folderExists)
            return {false, QStringLiteral("CheminNonValide"), folderPath};
        return printer.isEmpty() || names.contains(printer) ? Validity() : badPrinter;
    default:
        return {};
    }
}
