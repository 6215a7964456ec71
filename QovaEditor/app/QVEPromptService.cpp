/*
 * Puts questions to the user through one replaceable service. Callers take it from current(),
 * which creates the dialog version when none is installed, and get back plain values: an answer
 * number, paths or a chosen map. Each dialog is built on the stack, given a parent by
 * dialogParent() and run modally, so the call returns only once the user has answered. Cancelling
 * is told apart from a choice by nullopt or an empty list.
 */
#include "QVEPromptService.h"

#include "QVEChooserDialog.h"

#include <QVEStrings.h>

#include <QApplication>
#include <QFileDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>

PromptService::~PromptService() = default;

namespace {

// The pointer lives in a function-local static, so it is constructed at first use, whichever
// caller comes first.
std::shared_ptr<PromptService> &installed()
{
    static std::shared_ptr<PromptService> service;
    return service;
}

QWidget *dialogParent()
{
    // A modal dialog already open comes first: the new question must sit above it, since the modal
    // one blocks the other windows.
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget *active = QApplication::activeWindow())
        return active;
    // Not active yet (a question at start, a request from the engine or a second start): without
    // a parent the window manager may raise the main window over the panel, which then blocks an
    // editor whose question nobody sees.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow *>(window) && window->isVisible())
            return window;
    }
    return nullptr;
}

void nameButtons(QWidget *dialog)
{
    // Screen readers get the button text without its mnemonic mark, so "&Save" is named "Save".
    // Names that are already set are kept.
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        if (button->accessibleName().isEmpty())
            button->setAccessibleName(button->text().remove(u'&'));
    }
}

} // namespace

std::shared_ptr<PromptService> PromptService::current()
{
    // Installing a null pointer therefore brings the dialogs back at the next call.
    if (!installed())
        installed() = std::make_shared<DialogPromptService>();
    // Callers receive shared ownership, so a service replaced while its question is open lives
    // until that caller lets go of it.
    return installed();
}

void PromptService::install(std::shared_ptr<PromptService> service)
{
    installed() = std::move(service);
}

int DialogPromptService::alert(const QString &title, const QString &message, const QStringList &buttons)
{
    QMessageBox box(dialogParent());
    // A title of several lines (a list of names) reads on one line in the title bar.
    box.setWindowTitle(title.isEmpty() ? QStringLiteral("Qova Editor") : title.simplified());
    box.setAccessibleName(box.windowTitle());
    box.setText(title);
    box.setInformativeText(message);
    box.setIcon(QMessageBox::Warning);
    box.setWindowModality(Qt::ApplicationModal);
    QStringList texts = buttons;
    // Padding to three entries lets the fixed indexes 0 to 2 below be read for a shorter list;
    // entries past the third are ignored.
    while (texts.size() < 3)
        texts.append(QString());
    if (texts.at(0).isEmpty() && texts.at(1).isEmpty() && texts.at(2).isEmpty())
        texts[0] = QVEStrings::localized(QStringLiteral("OK"), QStringLiteral("OK"));
    const QMessageBox::ButtonRole roles[3]
        = {QMessageBox::AcceptRole, QMessageBox::RejectRole, QMessageBox::DestructiveRole};
    const int answers[3] = {FirstButton, SecondButton, ThirdButton};
    // Each button is stored with the answer of its position, not of its place on screen. With the
    // texts "Keep", "" and "Discard" two buttons are made, and they answer 1 and -1.
    QList<QPair<QAbstractButton *, int>> made;
    for (int i = 0; i < 3; ++i) {
        if (texts.at(i).isEmpty())
            continue;
        QPushButton *button = box.addButton(QVEStrings::asWritten(texts.at(i)), roles[i]);
        button->setAccessibleName(texts.at(i));
        made.append({button, answers[i]});
        if (i == 0)
            box.setDefaultButton(button);
        // Escape gives the second answer, which callers use for cancelling or declining.
        if (i == 1)
            box.setEscapeButton(button);
    }
    box.exec();
    for (const auto &[button, answer] : made) {
        if (box.clickedButton() == button)
            return answer;
    }
    // Closed by the window manager: the cancelling answer when there is one.
    return made.size() > 1 ? SecondButton : FirstButton;
}

std::optional<QString> DialogPromptService::saveFilePath(
    const QString &title, const QString &directory, const QString &proposedName, const QStringList &nameFilters)
{
    QFileDialog panel(dialogParent(), title, directory);
    panel.setAccessibleName(title);
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setNameFilters(nameFilters);
    panel.selectFile(proposedName);
    // Runs after the panel is set up, because the names are taken from the texts the buttons have
    // at that moment.
    nameButtons(&panel);
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return std::nullopt;
    return panel.selectedFiles().constFirst();
}

QStringList DialogPromptService::openFilePaths(const QString &title, const QString &prompt, const QString &directory,
    const QStringList &nameFilters, bool multiple)
{
    QFileDialog panel(dialogParent(), title, directory);
    panel.setAccessibleName(title);
    panel.setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    panel.setNameFilters(nameFilters);
    if (!prompt.isEmpty())
        panel.setLabelText(QFileDialog::Accept, prompt);
    // Must follow setLabelText(), or the accept button would be named after its default label and
    // not after the prompt.
    nameButtons(&panel);
    if (panel.exec() != QDialog::Accepted)
        return {};
    return panel.selectedFiles();
}

std::optional<QString> DialogPromptService::folderPath(const QString &title, const QString &directory)
{
    const QString chosen = QFileDialog::getExistingDirectory(dialogParent(), title, directory);
    // The static Qt call reports a cancelled panel as an empty string, which becomes nullopt here.
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

std::optional<QVariantMap> DialogPromptService::chooseModel(const QVariantList &candidates)
{
    if (candidates.isEmpty())
        return std::nullopt;
    QVEChooserDialog dialog(candidates, dialogParent());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.chosen();
}
