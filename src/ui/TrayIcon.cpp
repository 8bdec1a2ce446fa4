#include "ui/TrayIcon.h"

#include "ui/Images.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QStringList>

QColor TrayIcon::panelColour()
{
    return QGuiApplication::palette().color(QPalette::Window);
}

bool TrayIcon::isDark(const QColor &colour)
{
    // Perceived lightness (Rec. 601 weights), as a panel is seen.
    return 0.299 * colour.redF() + 0.587 * colour.greenF() + 0.114 * colour.blueF() < 0.5;
}

QColor TrayIcon::glyphColour(const QColor &panel)
{
    return isDark(panel) ? QColor(0xf2, 0xf2, 0xf2) : QColor(0x20, 0x20, 0x20);
}

QImage TrayIcon::image(const QColor &panel, bool attention, int side, qreal scale)
{
    const int pixels = qRound(side * scale);
    // The shield as a mask, then filled with one colour.
    const auto tinted = [pixels](const QColor &colour) {
        QImage mask = Images::named(QStringLiteral("icon1")).pixmap(pixels, pixels).toImage().convertToFormat(
            QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&mask);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(mask.rect(), colour);
        return mask;
    };
    const QColor glyph = glyphColour(panel);
    const QImage halo = tinted(isDark(panel) ? QColor(0, 0, 0, 150) : QColor(255, 255, 255, 170));
    QImage result(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    {
        QPainter painter(&result);
        const int step = qMax(1, qRound(scale));
        for (const QPoint offset : {QPoint(-step, 0), QPoint(step, 0), QPoint(0, -step), QPoint(0, step)})
            painter.drawImage(offset, halo);
        painter.drawImage(0, 0, tinted(glyph));
        if (attention) {
            // A red badge at the bottom right, ringed in the panel's colour.
            const qreal radius = pixels * 0.22;
            const QPointF centre(pixels - radius - 0.5, pixels - radius - 0.5);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(panel, qMax(1.0, scale)));
            painter.setBrush(QColor(0xe0, 0x30, 0x30));
            painter.drawEllipse(centre, radius, radius);
        }
    }
    result.setDevicePixelRatio(scale);
    return result;
}

QIcon TrayIcon::icon(const QColor &panel, bool attention)
{
    QIcon icon;
    // Every size a panel asks for, and twice those for a 2x screen.
    for (const int side : {16, 22, 24, 32, 44, 48, 64, 96, 128})
        icon.addPixmap(QPixmap::fromImage(image(panel, attention, side)));
    return icon;
}

QString TrayIcon::toolTip(bool realTimeOn, const QString &lastScan, qsizetype threatsOnDisk)
{
    QStringList lines{QStringLiteral("Sweepling"),
                      realTimeOn ? QStringLiteral("Real-time protection is on")
                                 : QStringLiteral("Real-time protection is off"),
                      QStringLiteral("Last scan: %1").arg(lastScan)};
    if (threatsOnDisk > 0)
        lines.append(QStringLiteral("%1 threats from the last scan are still on your Mac").arg(threatsOnDisk));
    return lines.join(QLatin1Char('\n'));
}
