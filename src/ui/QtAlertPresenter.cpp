#include "ui/QtAlertPresenter.h"

#include "platform/MainThread.h"
#include "ui/FolderChooser.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

bool QtAlertPresenter::askYesNo(const QString &informativeText, const QString &messageText)
{
    int answer = AlertSecondButtonReturn;
    MainThread::sync([&] {
        answer = createAlertForInformativeText(informativeText, messageText,
                                                                  QApplication::activeWindow());
    });
    return answer == AlertFirstButtonReturn;
}

void QtAlertPresenter::inform(const QString &informativeText, const QString &messageText, bool asSheet)
{
    MainThread::sync([&] {
        createAlertForInformativeText(informativeText, messageText, asSheet,
                                                         QApplication::activeWindow());
    });
}

int QtAlertPresenter::ask(const QString &messageText, const QString &informativeText, const QStringList &buttons,
                          int escapeButton)
{
    int answer = 0;
    MainThread::sync([&] {
        const auto alert = askAlert(messageText, informativeText, buttons, escapeButton);
        alert->exec();
        answer = askAnswer(alert.get());
    });
    return answer;
}

std::optional<QString> QtAlertPresenter::chooseFolder(const FolderRequest &request)
{
    std::optional<QString> chosen;
    MainThread::sync([&] {
        FolderChooser chooser(request, QApplication::activeWindow());
        if (chooser.exec() == QDialog::Accepted && !chooser.chosenFolder().isEmpty())
            chosen = chooser.chosenFolder();
    });
    return chosen;
}

// Qt's own dialog, never the desktop's: it asks before replacing a file.
std::optional<QString> QtAlertPresenter::chooseSaveFile(const SaveRequest &request)
{
    std::optional<QString> chosen;
    MainThread::sync([&] {
        QFileDialog chooser(QApplication::activeWindow(), request.message);
        chooser.setObjectName(QStringLiteral("saveChooser"));
        chooser.setOption(QFileDialog::DontUseNativeDialog);
        chooser.setAcceptMode(QFileDialog::AcceptSave);
        chooser.setFileMode(QFileDialog::AnyFile);
        chooser.setNameFilter(request.filter);
        chooser.setDefaultSuffix(request.suffix);
        chooser.selectFile(request.startPath);
        chooser.setAccessibleName(request.message);
        chooser.setWindowModality(Qt::ApplicationModal);
        if (chooser.exec() == QDialog::Accepted && !chooser.selectedFiles().isEmpty())
            chosen = chooser.selectedFiles().first();
    });
    return chosen;
}

std::unique_ptr<QMessageBox> QtAlertPresenter::makeAlert(const QString &name, const QString &text,
                                                          const QString &messageText, QWidget *parent)
{
    auto alert = std::make_unique<QMessageBox>(parent);
    alert->setObjectName(name);
    alert->setWindowTitle(QStringLiteral("Sweepling"));
    alert->setText(messageText);
    alert->setInformativeText(text);
    return alert;
}

std::unique_ptr<QMessageBox> QtAlertPresenter::questionAlert(const QString &text, const QString &messageText)
{
    auto alert = makeAlert(QStringLiteral("questionAlert"), text, messageText);
    QPushButton *yes = alert->addButton(QStringLiteral("Yes"), QMessageBox::YesRole);
    QPushButton *no = alert->addButton(QStringLiteral("No"), QMessageBox::NoRole);
    yes->setObjectName(QStringLiteral("alertYes"));
    no->setObjectName(QStringLiteral("alertNo"));
    alert->setDefaultButton(yes);
    alert->setEscapeButton(no);
    alert->setWindowModality(Qt::ApplicationModal);
    return alert;
}

int QtAlertPresenter::createAlertForInformativeText(const QString &text, const QString &messageText, QWidget *window)
{
    Q_UNUSED(window);
    const auto alert = questionAlert(text, messageText);
    alert->exec();
    return alert->clickedButton() == alert->defaultButton() ? AlertFirstButtonReturn : AlertSecondButtonReturn;
}

std::unique_ptr<QMessageBox> QtAlertPresenter::informationAlert(const QString &text, const QString &messageText,
                                                                 QWidget *window)
{
    auto alert = makeAlert(QStringLiteral("informationAlert"), text, messageText, window);
    alert->setStandardButtons(QMessageBox::Ok);
    return alert;
}

std::unique_ptr<QMessageBox> QtAlertPresenter::askAlert(const QString &messageText, const QString &informativeText,
                                                        const QStringList &buttons, int escapeButton)
{
    auto alert = makeAlert(QStringLiteral("askAlert"), informativeText, messageText);
    for (qsizetype index = 0; index < buttons.size(); ++index) {
        QPushButton *button = alert->addButton(buttons.at(index), QMessageBox::AcceptRole);
        button->setProperty("answerIndex", static_cast<int>(index));
        // Room around a longer title such as "Remind Me Later".
        button->setMinimumWidth(button->fontMetrics().horizontalAdvance(buttons.at(index)) + 28);
        if (index == 0)
            alert->setDefaultButton(button);
        if (index == escapeButton)
            alert->setEscapeButton(button);
    }
    alert->setWindowModality(Qt::ApplicationModal);
    return alert;
}

int QtAlertPresenter::askAnswer(const QMessageBox *alert)
{
    const QAbstractButton *clicked = alert ? alert->clickedButton() : nullptr;
    return clicked ? qMax(0, clicked->property("answerIndex").toInt()) : 0;
}

void QtAlertPresenter::createAlertForInformativeText(const QString &text, const QString &messageText, bool runModal,
                                                      QWidget *window)
{
    if (runModal && window) {
        // A sheet: modal to its window only, and nothing waits for it.
        QMessageBox *sheet = informationAlert(text, messageText, window).release();
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->setWindowModality(Qt::WindowModal);
        sheet->open();
        return;
    }
    const auto alert = informationAlert(text, messageText);
    alert->setWindowModality(Qt::ApplicationModal);
    alert->exec();
}
