#pragma once

#include <QString>
#include <QtGlobal>

// The one desktop notification of a scan, whatever it finds: "Adware Found:
// <name>" for the first threat announced, "Adware Found: <name> and %d more"
// once there are more, under one tag per scan so the notifier updates it in
// place. The scan driver owns one and starts it with each scan; main thread
// only.
class ScanNotice
{
public:
    static QString text(const QString &firstName, qsizetype count);

    // A new scan: a new tag, nothing counted.
    void start(quint64 scanNumber);
    // Counts one more threat announced.
    void add(const QString &name);

    qsizetype count() const { return m_count; }
    QString text() const { return text(m_firstName, m_count); }
    const QString &tag() const { return m_tag; }

private:
    QString m_tag;
    QString m_firstName;
    qsizetype m_count = 0;
};
