/*
 * Tests TrayIcon's static helpers: isDark classifies panel colours, image renders the shield for a
 * panel colour, badge flag, size and optional pixel ratio, icon wraps it, and toolTip builds the
 * text. The local count helper sorts the opaque pixels of a rendered image into buckets, so the
 * tests compare colour counts rather than exact pixels.
 */
#include "ui/TrayIcon.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {
// Opaque pixels of an image that are light, dark and red.
struct Pixels
{
    int light = 0;
    int dark = 0;
    int red = 0;
};

// Rows and columns run inclusively to bottom() and right(), which for a QRect are the last pixel
// inside it, so the whole area is covered exactly once.
Pixels count(const QImage &image, const QRect &area)
{
    Pixels pixels;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor colour = QColor::fromRgba(image.pixel(x, y));
            // Pixels with alpha below 200, such as the transparent background and soft edges, are
            // left out of every bucket.
            if (colour.alpha() < 200)
                continue;
            // Red is tested first so badge pixels land there; pixels with lightness between 0.2
            // and 0.8 are counted nowhere.
            if (colour.red() > 180 && colour.green() < 90 && colour.blue() < 90)
                ++pixels.red;
            else if (colour.lightnessF() > 0.8)
                ++pixels.light;
            else if (colour.lightnessF() < 0.2)
                ++pixels.dark;
        }
    }
    return pixels;
}
} // namespace

// The icon was black on dark panels: the shield takes the colour that stands
// out on the panel behind it.
TEST(TrayIcon, TheShieldIsLightOnADarkPanelAndDarkOnALightOne)
{
    const QColor darkPanel(0x2b, 0x2b, 0x2b);
    const QColor lightPanel(0xf0, 0xf0, 0xf0);
    EXPECT_TRUE(TrayIcon::isDark(darkPanel));
    EXPECT_FALSE(TrayIcon::isDark(lightPanel));

    const QImage onDark = TrayIcon::image(darkPanel, false, 22);
    const Pixels dark = count(onDark, onDark.rect());
    EXPECT_GT(dark.light, 10);
    EXPECT_GT(dark.light, dark.dark);

    const QImage onLight = TrayIcon::image(lightPanel, false, 22);
    const Pixels light = count(onLight, onLight.rect());
    EXPECT_GT(light.dark, 10);
    EXPECT_GT(light.dark, light.light);

    // Twice the pixels at 2x, for the same size on screen.
    const QImage sharp = TrayIcon::image(darkPanel, false, 22, 2.0);
    // 22 logical pixels at ratio 2.0 gives 44 physical pixels.
    EXPECT_EQ(sharp.width(), 44);
    EXPECT_EQ(sharp.devicePixelRatio(), 2.0);
}

TEST(TrayIcon, WhileThreatsRemainTheIconCarriesARedBadge)
{
    const QColor panel(0x30, 0x30, 0x30);
    const QImage calm = TrayIcon::image(panel, false, 32);
    const QImage attention = TrayIcon::image(panel, true, 32);
    // Columns and rows 20 to 31 form the bottom-right 12 by 12 corner of the 32-pixel image.
    const QRect corner(20, 20, 12, 12);
    EXPECT_EQ(count(calm, corner).red, 0);
    EXPECT_GT(count(attention, corner).red, 20);
    EXPECT_FALSE(TrayIcon::icon(panel, true).isNull());
}

TEST(TrayIcon, TheToolTipGivesProtectionLastScanAndWhatRemains)
{
    // With zero threats the tool tip ends after the last scan line.
    EXPECT_EQ(TrayIcon::toolTip(true, QStringLiteral("Today, 10:32"), 0),
              QStringLiteral("Sweepling\nReal-time protection is on\nLast scan: Today, 10:32"));
    EXPECT_EQ(TrayIcon::toolTip(false, QStringLiteral("Not scan yet"), 2),
              QStringLiteral("Sweepling\nReal-time protection is off\nLast scan: Not scan yet\n"
                             "2 threats from the last scan are still on your Mac"));
}
