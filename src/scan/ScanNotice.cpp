#include "scan/ScanNotice.h"

QString ScanNotice::text(const QString &firstName, qsizetype count)
{
    if (count <= 1)
        return QStringLiteral("Adware Found: %1").arg(firstName);
    return QStringLiteral("Adware Found: %1 and %2 more").arg(firstName).arg(count - 1);
}

void ScanNotice::start(quint64 scanNumber)
{
    m_tag = QStringLiteral("scan-%1").arg(scanNumber);
    m_firstName.clear();
    m_count = 0;
}

void ScanNotice::add(const QString &name)
{
    if (m_count == 0)
        m_firstName = name;
    ++m_count;
}
