#include "ui/AboutDialog.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

const char *const kNotices[] = {"osquery-NOTICE.md", "unwanted-extensions.NOTICE", "Apache-2.0.txt"};

} // namespace

AboutDialog::AboutDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("aboutDialog"));
    setWindowTitle(QStringLiteral("About Sweepling"));
    setAccessibleName(QStringLiteral("About Sweepling"));

    auto *title = new QLabel(QStringLiteral("<b>Sweepling %1</b>").arg(QStringLiteral(SWEEPLING_VERSION)));
    title->setObjectName(QStringLiteral("aboutVersion"));
    title->setAccessibleName(title->text());
    auto *text = new QLabel(QStringLiteral(
        "Finds and removes adware, unwanted browser extensions and potentially unwanted programs.\n"
        "Detection data: the data built into this version.\n"
        "Sweepling is proprietary software. The data it ships from others is used under their licences:"));
    text->setObjectName(QStringLiteral("aboutText"));
    text->setWordWrap(true);
    text->setAccessibleName(text->text());

    m_notices = new QTextBrowser;
    m_notices->setObjectName(QStringLiteral("aboutNotices"));
    m_notices->setAccessibleName(QStringLiteral("Notices of the data Sweepling ships"));
    m_notices->setPlainText(noticesText());
    m_notices->setMinimumSize(520, 260);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addWidget(m_notices, 1);
    layout->addWidget(buttons);
}

QString AboutDialog::noticesText()
{
    QString text;
    for (const char *name : kNotices) {
        QFile file(QStringLiteral(":/notices/") + QLatin1String(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        text += QStringLiteral("── %1 ──\n\n").arg(QLatin1String(name)) + QString::fromUtf8(file.readAll()).trimmed()
                + QStringLiteral("\n\n");
    }
    return text.trimmed();
}
