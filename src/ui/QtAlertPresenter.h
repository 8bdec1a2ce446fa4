#pragma once

#include "platform/AlertPresenter.h"

#include <QStringList>
#include <memory>

class QMessageBox;
class QWidget;

// The desktop's AlertPresenter: real message boxes and the folder chooser.
// Each question waits for its answer in a modal loop on the main thread; a
// caller on another thread (the scan driver choosing its root) waits for the
// main thread to show and answer it. Tests and the command line use
// ScriptedAlerts instead, so nothing there waits for a person.
//
// The factories of the application's alerts live here too, so the
// screenshots and the tests of the keys can make one without showing it.
class QtAlertPresenter : public AlertPresenter
{
public:
    // The platform's codes of an alert's first and second button.
    static constexpr int AlertFirstButtonReturn = 1000;
    static constexpr int AlertSecondButtonReturn = 1001;

    bool askYesNo(const QString &informativeText, const QString &messageText) override;
    void inform(const QString &informativeText, const QString &messageText, bool asSheet = false) override;
    int ask(const QString &messageText, const QString &informativeText, const QStringList &buttons,
            int escapeButton = -1) override;
    std::optional<QString> chooseFolder(const FolderRequest &request) override;
    std::optional<QString> chooseSaveFile(const SaveRequest &request) override;

    // "Yes" (Return) / "No" (Escape) question, application-modal; answers
    // AlertFirstButtonReturn for "Yes", AlertSecondButtonReturn for "No".
    // The window is not used.
    static int createAlertForInformativeText(const QString &text, const QString &messageText, QWidget *window);
    // Information alert with the single button "OK": a sheet on window (no
    // waiting) when runModal is true and there is a window, otherwise
    // application-modal.
    static void createAlertForInformativeText(const QString &text, const QString &messageText, bool runModal,
                                              QWidget *window);
    // An alert titled "Sweepling" with the message and informative texts and
    // no buttons yet.
    static std::unique_ptr<QMessageBox> makeAlert(const QString &name, const QString &text,
                                                  const QString &messageText, QWidget *parent = nullptr);
    // The two alerts unshown, for the screenshots and for tests of the keys.
    static std::unique_ptr<QMessageBox> questionAlert(const QString &text, const QString &messageText);
    static std::unique_ptr<QMessageBox> informationAlert(const QString &text, const QString &messageText,
                                                         QWidget *window = nullptr);
    // An alert with the given buttons, unshown: Return presses the first,
    // Escape the one at escapeButton (none when out of range).
    static std::unique_ptr<QMessageBox> askAlert(const QString &messageText, const QString &informativeText,
                                                 const QStringList &buttons, int escapeButton = -1);
    // The index of the button that closed an askAlert (0 when none did).
    static int askAnswer(const QMessageBox *alert);
};
