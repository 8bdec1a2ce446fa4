#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QString>

// The look of the status menu's tray icon and its tooltip, as plain values
// the status menu applies. The shield ("icon1") is drawn in a colour that
// stands out on the panel behind it: light on a dark panel, dark on a light
// one, with a thin halo of the opposite colour so it stays readable where
// the guess of the panel's colour is wrong. While threats remain it carries
// a red badge (the attention state). Main thread only (it paints).
class TrayIcon
{
public:
    // The panel's colour as far as it can be known: the desktop theme's
    // window colour (the panels of the common desktops follow it).
    static QColor panelColour();
    static bool isDark(const QColor &colour);
    // The shield's colour on a panel of that colour.
    static QColor glyphColour(const QColor &panel);

    static QIcon icon(const QColor &panel, bool attention);
    // One rendering of icon() (tests look at its pixels).
    static QImage image(const QColor &panel, bool attention, int side, qreal scale = 1.0);

    // "Sweepling", the protection state, the last scan, and what remains.
    static QString toolTip(bool realTimeOn, const QString &lastScan, qsizetype threatsOnDisk);
};
