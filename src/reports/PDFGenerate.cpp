/*
 * Writes the adware report as a PDF. createPDFFileFor places it in the application's cache folder.
 * createPDF draws it with ReportDrawing into a QSaveFile and commits it over the target, then adds
 * document information and restores the mode and owner of a document it replaced. drawOn draws the
 * same layout on a caller's paged device, which must work at 72 dots per inch. Pages are
 * kPageWidth by kPageHeight points, named A4, with no margins.
 */
#include "reports/PDFGenerate.h"

#include "platform/FileDescriptor.h"
#include "platform/Log.h"
#include "platform/MachineFacts.h"
#include "platform/Volume.h"
#include "reports/PdfDocumentInfo.h"
#include "reports/ReportDrawing.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString kTitle = QStringLiteral("Adware Report");
const QString kMaker = QStringLiteral("Quorvane");

// The replaced document's owner, when this process may give it, then its
// mode (a change of owner may clear some mode bits).
void keepModeAndOwner(const QString &path, const struct stat &earlier)
{
    // The warning reads errno when it runs, so it must be called right after the failing system
    // call.
    const auto warn = [&path] {
        Log::warning(QStringLiteral("Cannot keep the mode of %1: %2")
                         .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    };
    // The file is opened without following a link, so a link placed at the path after the commit
    // is not changed through.
    const FileDescriptor opened(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    const int fd = opened.get();
    struct stat now{};
    if (fd < 0 || ::fstat(fd, &now) != 0) {
        warn();
        return;
    }
    // fchown is tried only when the owner or group differ, and its failure is only logged.
    if ((now.st_uid != earlier.st_uid || now.st_gid != earlier.st_gid)
        && ::fchown(fd, earlier.st_uid, earlier.st_gid) != 0)
        Log::line(QStringLiteral("Cannot keep the owner of %1").arg(path));
    // The mode is set after the owner, so bits cleared by a change of owner are set again.
    if (::fchmod(fd, earlier.st_mode & 07777) != 0)
        warn();
}
} // namespace

QString PDFGenerate::applicationCacheDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

QString PDFGenerate::createPDFFileFor(const ReportPtr &report, const Volume &volume,
                                      const QHash<QString, QString> &vaultStatus)
{
    if (!report)
        return {};
    const QString folder = applicationCacheDirectory();
    if (!QDir().mkpath(folder)) {
        Log::warning(QStringLiteral("Cannot make the caches folder %1").arg(folder));
        return {};
    }
    // The document is written to fileName() in the cache folder; a regular file already there is
    // replaced.
    const QString path = folder + QLatin1Char('/') + fileName();
    return createPDF(path, *report, MachineFacts::read(volume.loginName()), nullptr, volume.root(), vaultStatus) ? path : QString();
}

bool PDFGenerate::createPDF(const QString &path, const AdwareScanReport &report, const MachineFacts &facts,
                            QString *error, const QString &volumeRoot,
                            const QHash<QString, QString> &vaultStatus)
{
    const auto fail = [&](const QString &reason) {
        Log::warning(QStringLiteral("Cannot write the PDF report: %1").arg(reason));
        if (error)
            *error = reason;
        return false;
    };
    if (path.isEmpty())
        return fail(QStringLiteral("no file name was given"));
    // The fail message here states that drawing needs the graphical application, so without a
    // QGuiApplication instance nothing is started.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return fail(QStringLiteral("%1: drawing needs the graphical application").arg(path));
    std::optional<struct stat> earlier;
    // lstat looks at the path itself. A regular file must be writable by its owner, and its stat
    // is kept. A link is removed so the new document replaces the link, not its target. Anything
    // else is refused, and a missing path goes straight on.
    if (struct stat st{}; ::lstat(QFile::encodeName(path).constData(), &st) == 0) {
        if (S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR))
            return fail(QStringLiteral("%1 is read-only").arg(path));
        if (S_ISREG(st.st_mode))
            earlier = st;
        else if (!S_ISLNK(st.st_mode))
            return fail(QStringLiteral("%1 is not a regular file").arg(path));
        else if (!QFile::remove(path))
            return fail(QStringLiteral("cannot replace the link %1").arg(path));
    }
    // Drawn beside the target and renamed over it: a failed drawing leaves
    // the earlier document as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("%1: %2").arg(path, file.errorString()));
    {
        QPdfWriter writer(&file);
        // At 72 dots per inch one device unit is one point, the unit the layout measures in.
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QSizeF(kPageWidth, kPageHeight), QPageSize::Point, QStringLiteral("A4"),
                                     QPageSize::ExactMatch));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setTitle(kTitle);
        writer.setCreator(kMaker);
        QPainter painter;
        // Returning here leaves the file uncommitted, so QSaveFile discards the partial document.
        if (!painter.begin(&writer))
            return fail(QStringLiteral("%1: the document could not be started").arg(path));
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setRenderHint(QPainter::Antialiasing);
        ReportDrawing drawing(writer, painter, report, facts, volumeRoot, vaultStatus);
        drawing.draw();
        // The painter is ended and the writer leaves scope before the commit, so the PDF is
        // complete when it is renamed into place.
        painter.end();
    }
    if (!file.commit())
        return fail(QStringLiteral("%1: %2").arg(path, file.errorString()));
    QString infoError;
    // Document information is added to the committed file; a failure there is only logged, and the
    // report still counts as written.
    if (!PdfDocumentInfo::append(path, {{"Title", kTitle}, {"Subject", kTitle}, {"Author", kMaker},
                                        {"Creator", kMaker}, {"Producer", QStringLiteral("Qt " QT_VERSION_STR)}},
                                 &infoError))
        Log::warning(QStringLiteral("The PDF report has no document information: %1").arg(infoError));
    // Only a replaced regular file has its mode and owner restored; a new document keeps the mode
    // QSaveFile gave it.
    if (earlier)
        keepModeAndOwner(path, *earlier);
    return true;
}

bool PDFGenerate::drawOn(QPagedPaintDevice &device, const AdwareScanReport &report, const MachineFacts &facts,
                         const QString &volumeRoot)
{
    // The page and margins are the same as in createPDF. Drawing is refused unless the device's
    // logical resolution is 72 on both axes.
    device.setPageSize(QPageSize(QSizeF(kPageWidth, kPageHeight), QPageSize::Point, QStringLiteral("A4"),
                                 QPageSize::ExactMatch));
    device.setPageMargins(QMarginsF(0, 0, 0, 0));
    // The layout measures text on the device in points.
    if (device.logicalDpiX() != 72 || device.logicalDpiY() != 72) {
        Log::warning(QStringLiteral("The report is drawn only at 72 dots per inch, not %1").arg(device.logicalDpiX()));
        return false;
    }
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    // No vault status is passed here, unlike in createPDF.
    ReportDrawing drawing(device, painter, report, facts, volumeRoot);
    drawing.draw();
    painter.end();
    return true;
}

QString PDFGenerate::machineModel()
{
    // The machine facts are read with an empty login name.
    return MachineFacts::read(QString()).model;
}

QString PDFGenerate::serialNumber()
{
    return MachineFacts::read(QString()).serialNumber;
}
