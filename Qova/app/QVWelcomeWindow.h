#pragma once

#include <QWidget>

class QCheckBox;
class QPushButton;

/// The welcome window of a first start (and of a start with the Option key held): what Qova
/// is, buttons to the documentation, tutorial and examples pages (their addresses are the
/// engine's user defaults kDocumentationURLKey, kTutorialURLKey and kExamplesURLKey; without a
/// valid web address there, the guide's local pages in the bundle's Resources/Help stand in: the
/// guide, the tutorial, the examples page with the exchange files of Resources/Examples; a button
/// with neither is disabled), a button that opens the editor, and
/// the "do not show again" check box.
class QVWelcomeWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr const char *kDocumentationURLKey = "QVDocumentationURL";
    static constexpr const char *kTutorialURLKey = "QVTutorialURL";
    static constexpr const char *kExamplesURLKey = "QVExamplesURL";

    explicit QVWelcomeWindow(QWidget *parent = nullptr);

    /// Shows the window above other windows and brings it to the front.
    void showInFront();
    QCheckBox *dontShowAgainCheck() const { return m_dontShowAgain; }

    void NUDocumentation();
    void NUTutorial();
    void NUExamples();
    void NUEditor();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QPushButton *addPageButton(const char *titleKey, const char *urlKey, void (QVWelcomeWindow::*slot)());
    void openPage(const char *urlKey);

    QCheckBox *m_dontShowAgain;
};
