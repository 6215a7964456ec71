/*
 * Alerts are answered from a queue in the order the test filled it, while the file and folder
 * panels have no queue: calling one fails the test and returns an empty result. The model chooser
 * never fails the test; it follows chosenIndex.
 */
#pragma once
// Prompts of a test: each question must have been expected (a part of its title and the answer);
// anything else fails the test and is answered with the first button.
#include "QVEPromptService.h"

#include <QList>
#include <gtest/gtest.h>

namespace qova::test {

class ScriptedPrompts : public PromptService
{
public:
    struct Expected
    {
        QString titlePart;
        int answer = FirstButton;
    };
    void expect(const QString &titlePart, int answer) { m_expected.append({titlePart, answer}); }
    // Nothing here fails the test for a question that never came, so a test has to check this at
    // its end.
    bool allAnswered() const { return m_expected.isEmpty(); }

    int alert(const QString &title, const QString &message, const QStringList &buttons) override
    {
        // Recorded before the check, so unexpected alerts are listed too and both lists keep
        // matching indexes.
        asked << title;
        askedButtons << buttons;
        // Only the head is compared: with "Save" then "Delete" expected, a "Delete" alert coming
        // first fails and leaves both queued.
        if (m_expected.isEmpty() || !title.contains(m_expected.constFirst().titlePart)) {
            ADD_FAILURE() << "unexpected alert: " << qPrintable(title) << " / " << qPrintable(message);
            return FirstButton;
        }
        return m_expected.takeFirst().answer;
    }
    std::optional<QString> saveFilePath(
        const QString &title, const QString &, const QString &, const QStringList &) override
    {
        ADD_FAILURE() << "unexpected save panel: " << qPrintable(title);
        return std::nullopt;
    }
    QStringList openFilePaths(
        const QString &title, const QString &, const QString &, const QStringList &, bool) override
    {
        ADD_FAILURE() << "unexpected open panel: " << qPrintable(title);
        return {};
    }
    std::optional<QString> folderPath(const QString &title, const QString &) override
    {
        ADD_FAILURE() << "unexpected folder panel: " << qPrintable(title);
        return std::nullopt;
    }
    std::optional<QVariantMap> chooseModel(const QVariantList &candidates) override
    {
        chooserRuns << candidates;
        // With two candidates, 0 and 1 choose; -1 or 2 gives nullopt.
        return chosenIndex >= 0 && chosenIndex < candidates.size() ? std::optional(candidates.at(chosenIndex).toMap())
                                                                   : std::nullopt;
    }

    QStringList asked;
    QList<QStringList> askedButtons;
    QList<QVariantList> chooserRuns;
    int chosenIndex = -1;

private:
    QList<Expected> m_expected;
};

} // namespace qova::test
