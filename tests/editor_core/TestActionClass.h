/*
 * Supplies a small action family whose data can be followed from creation to reading. The class
 * takes the dictionary of newDataForClass, adds the model under "actiondata" and a name, and the
 * action's dataValue reads that same "actiondata" map back. Pasted text takes the same path: one
 * dictionary per line, with the line as its name.
 */
#pragma once

#include "QVAction.h"
#include "QVActionClass.h"

#include <QMimeData>

namespace qova::test {

// An action family of the tests: two models in family 1002, actions made from text on the
// pasteboard (one per line).
class TestStoreAction : public QVAction
{
public:
    std::optional<QVariantMap> dataValue() const override
    {
        // A stored dictionary without "actiondata" gives an empty map here, not std::nullopt.
        return storedDictionary().value(QStringLiteral("actiondata")).toMap();
    }
};

class TestStoreActionClass : public QVActionClassOf<TestStoreAction>
{
public:
    static constexpr const char *kName = "TestStoreShortcut";
    explicit TestStoreActionClass(const QString &name = QString::fromLatin1(kName), int family = 1002)
        : QVActionClassOf(name)
        , m_family(family)
    {
    }
    int familyID() const override { return m_family; }
    QList<int> modelsID() const override { return {1, 2}; }
    QVariantMap newDataForAction(int model) const override
    {
        QVariantMap data = newDataForClass();
        data.insert(QStringLiteral("actiondata"), QVariantMap {{QStringLiteral("Action"), model}});
        data.insert(QStringLiteral("actionname"), QStringLiteral("Test %1").arg(model));
        return data;
    }
    QImage imageForModelIDWithSize(int, int size) const override
    {
        QImage image(size, size, QImage::Format_ARGB32);
        image.fill(Qt::gray);
        return image;
    }
    std::optional<QStringList> pasteboardTypes() const override { return QStringList {QStringLiteral("text/plain")}; }
    QList<int> modelsIDForPasteboard(const QMimeData *pasteboard) const override
    {
        return pasteboard && pasteboard->hasText() ? QList<int> {2} : QList<int> {};
    }
    // Call this only with a pasteboard for which modelsIDForPasteboard gave a model, because the
    // pointer is used unchecked. The text "a\n\nb" with model 2 gives two dictionaries named a and
    // b: the empty line is skipped, and each line replaces the name "Test 2".
    QVariantList newDatasWithPasteboardForAction(const QMimeData *pasteboard, int model) const override
    {
        QVariantList list;
        for (const QString &line : pasteboard->text().split(u'\n', Qt::SkipEmptyParts)) {
            QVariantMap data = newDataForAction(model);
            data.insert(QStringLiteral("actionname"), line);
            list << data;
        }
        return list;
    }

private:
    int m_family;
};

// Registers the test family once per program.
void registerTestStoreActionClass();

} // namespace qova::test
