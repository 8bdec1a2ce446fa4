#pragma once

#include <QDialog>

class QTextBrowser;

// Help ▸ About Sweepling: the version, the detection data in use, the
// licence, and the notices of the data the program ships (osquery's packs,
// the extension list's sources), read from the program's resources.
class AboutDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AboutDialog(QWidget *parent = nullptr);

    // The notices as shown: each shipped notice file, under its name.
    static QString noticesText();

private:
    QTextBrowser *m_notices = nullptr;
};
