/*
 * Draws one scan report onto a paged device in points measured up from the page foot, which rect()
 * turns into the painter's top-down coordinates. draw() runs the title, the header facts and the
 * threat table in that order, each moving one cursor, m_y, down the page. Each table row is first
 * measured by a wrapping layout in the path column's width; when it would pass the bottom limit a
 * new page starts, and every page gets a frame round its rows and a page number. Long paths are
 * cut in the middle and the other columns elided, so no row outgrows a page.
 */
#include "reports/ReportDrawing.h"

#include "platform/Log.h"
#include "reports/PDFGenerate.h"
#include "scan/ThreatDetailsText.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

namespace {
const QColor kDarkGray(85, 85, 85);
const QString kFontFamily = QStringLiteral("DejaVu Sans");
// On 842-point pages these tops leave 20 points above the first page's title and 40 above a later
// page's rows.
constexpr int kFirstPageTop = 822;
constexpr int kNextPageTop = 802;
constexpr int kBottomLimit = 10;
constexpr qreal kFirstColumnWidth = 210;
constexpr qreal kMeasureBoxHeight = 1000;
// Vertical space added to each row's measured text height.
constexpr qreal kRowPadding = 16;
// A row never runs past a fresh page; longer text is cut in the middle.
constexpr qreal kTallestRow = kNextPageTop - kBottomLimit - 1;
// No row shows more characters than this (some 60 lines of a few dozen);
// a longer text is cut to it before any layout, so a path of megabytes
// costs no more than one of a few kilobytes.
constexpr qsizetype kMostShownChars = 4096;
// The one-line columns show a few dozen characters at most.
constexpr qsizetype kMostTruncatedChars = 512;
const QString kEllipsis = QString(QChar(0x2026));

// The first head and the last tail characters of text joined by an
// ellipsis, never splitting a surrogate pair.
QString keepEnds(const QString &text, qsizetype head, qsizetype tail)
{
    // Stepping back from a low surrogate keeps a pair whole in the head, and stepping forward
    // keeps it whole in the tail; each may drop one character more.
    if (head > 0 && head < text.size() && text.at(head).isLowSurrogate())
        --head;
    qsizetype tailStart = text.size() - tail;
    if (tailStart > 0 && tailStart < text.size() && text.at(tailStart).isLowSurrogate())
        ++tailStart;
    return text.left(head) + kEllipsis + text.mid(tailStart);
}

QString cutLongText(const QString &text, qsizetype most)
{
    if (text.size() <= most)
        return text;
    // Keeps most / 2 characters from the start and most / 2 - 1 from the end, so with the ellipsis
    // the result has at most most characters: for 4096, 2048 + 1 + 2047.
    return keepEnds(text, most / 2, most / 2 - 1);
}

QTextOption wrapOption()
{
    QTextOption option(Qt::AlignLeft);
    // Breaks at spaces where it can and anywhere otherwise, so a path without spaces still wraps
    // inside its column.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

QString mediumTimeFormat(const QLocale &locale)
{
    QString format = locale.timeFormat(QLocale::ShortFormat);
    // Seconds are added after the minutes when the locale's short format lacks them, so "h:mm AP"
    // becomes "h:mm:ss AP".
    if (!format.contains(QLatin1String("ss")))
        format.replace(QLatin1String("mm"), QLatin1String("mm:ss"));
    return format;
}
} // namespace

ReportDrawing::ReportDrawing(QPagedPaintDevice &writer, QPainter &painter, const AdwareScanReport &report,
                             const MachineFacts &facts, const QString &volumeRoot,
                             const QHash<QString, QString> &vaultStatus)
    : m_writer(writer)
    , m_painter(painter)
    , m_report(report)
    , m_facts(facts)
    , m_volumeRoot(volumeRoot)
    , m_vaultStatus(vaultStatus)
{
}

// The condensed face comes closest to the widths the column sizes were made for.
QFont ReportDrawing::titleBarFont(qreal size)
{
    QFont font(kFontFamily);
    font.setStretch(QFont::Condensed);
    font.setPointSizeF(size);
    font.setBold(true);
    return font;
}

QFont ReportDrawing::systemFont(bool bold)
{
    QFont font(kFontFamily);
    font.setStretch(QFont::Condensed);
    font.setPointSizeF(kSystemFontSize);
    font.setBold(bold);
    return font;
}

QString ReportDrawing::applicationLine()
{
    const QString version = QStringLiteral(SWEEPLING_VERSION);
    return QStringLiteral("%1 %2 (%3)").arg(QStringLiteral("Sweepling"), version, version);
}

void ReportDrawing::draw()
{
    // The cursor and page count are reset on each call; each part starts from where the one before
    // it left m_y.
    m_y = kFirstPageTop;
    m_pageNumber = 1;
    titleText();
    reportHeader();
    table();
}

QRectF ReportDrawing::rect(qreal x, qreal y, qreal width, qreal height) const
{
    // Callers give y as the box's bottom edge measured up from the page foot, while Qt's y grows
    // downward, so the top is 842 - y - height: y = 10 with height 20 gives a top of 812.
    return QRectF(x, PDFGenerate::kPageHeight - y - height, width, height);
}

void ReportDrawing::titleText()
{
    const QFont small = titleBarFont(10);
    drawText(rect(18, m_y - 15, 525, lineHeight(small)), applicationLine(), small,
             Qt::AlignLeft, kDarkGray);
    const QFont big = titleBarFont(25);
    const QString title = QStringLiteral("ADWARE REPORT");
    const qreal h = lineHeight(big);
    drawText(rect(20, m_y - h - 30, 555, h), title, big, Qt::AlignHCenter, Qt::black);
    // The cursor is kept in whole points, truncated at every step.
    m_y = int(m_y - h - 30);
    const QLocale locale = QLocale::system();
    const QDateTime date = m_report.scanDate().toLocalTime();
    const QString when = locale.toString(date.date(), QStringLiteral("MMM d, yyyy")) + QStringLiteral(", ")
                         + locale.toString(date.time(), locale.timeFormat(QLocale::ShortFormat));
    drawText(rect(463, m_y + 44, 555, lineHeight(small)), when, small, Qt::AlignLeft, kDarkGray);
}

void ReportDrawing::reportHeader()
{
    const QLocale locale = QLocale::system();
    const QDateTime date = m_report.scanDate().toLocalTime();
    const QString started = locale.toString(date.date(), QLocale::ShortFormat) + QLatin1Char(' ')
                            + locale.toString(date.time(), mediumTimeFormat(locale));
    headerLine(QStringLiteral("Mac Name : %1").arg(m_facts.computerName),
               QStringLiteral("Scan Type : %1").arg(m_report.reportType()), 10);
    headerLine(QStringLiteral("Current User : %1").arg(m_facts.loginName),
               QStringLiteral("Scan Started : %1").arg(started), 10);
    headerLine(QStringLiteral("Machine Name : %1").arg(m_facts.model),
               QStringLiteral("Scan Duration : %1").arg(m_report.scanDuration()), 10);
    // Reports made since the detection data is versioned name the data used.
    const bool versioned = !m_report.dataVersion().isEmpty();
    // Without a data version this line takes the 35-point gap before the table; with one, the gap
    // moves to the added line.
    headerLine(QStringLiteral("Machine Serial Number : %1").arg(m_facts.serialNumber),
               QStringLiteral("Infections : %1").arg(m_report.adwareCount()), versioned ? 10 : 35);
    if (versioned)
        headerLine(QString(), QStringLiteral("Detection Data : %1").arg(m_report.dataVersion()), 35);
}

void ReportDrawing::headerLine(const QString &left, const QString &right, int extraSpace)
{
    // The taller of the bold and plain faces, so both halves of a line share one box height.
    const qreal h = std::max(lineHeight(systemFont(true)), lineHeight(systemFont()));
    drawLabelled(40, m_y - h - 10, left);
    drawLabelled(337, m_y - h - 10, right);
    m_y = int(m_y - h - extraSpace);
}

// The label, up to and including its colon, is bold; the value is not.
qreal ReportDrawing::drawLabelled(qreal x, qreal y, const QString &text)
{
    // Without a colon indexOf gives -1, so the label is empty and the whole text is drawn plain.
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    const QString label = text.left(colon + 1);
    const QString value = text.mid(colon + 1);
    const QFont bold = systemFont(true);
    const QFont plain = systemFont();
    const qreal h = std::max(lineHeight(bold), lineHeight(plain));
    // The value starts where the bold label ends, measured for the device so the width matches the
    // output.
    const qreal labelWidth = QFontMetricsF(bold, &m_writer).horizontalAdvance(label);
    drawText(rect(x, y, 555, h), label, bold, Qt::AlignLeft, Qt::black);
    drawText(rect(x + labelWidth, y, 555 - labelWidth, h), value, plain, Qt::AlignLeft, Qt::black);
    return h;
}

void ReportDrawing::table()
{
    const qreal headerHeight = measure(QStringLiteral("Scan Path")) + kRowPadding;
    m_y = int(m_y - headerHeight);
    printRow(true, {QStringLiteral("Scan Path"), QStringLiteral("Infection Details"), QStringLiteral("Available"),
                    QStringLiteral("Status")},
             headerHeight);
    // m_tableHeight is the frame height on the current page, header included on the first page.
    m_tableHeight = int(headerHeight);
    const QList<AdwarePtr> threats = m_report.adwareList();
    for (const AdwarePtr &adware : threats) {
        if (!adware)
            continue;
        const QString path = adware->path();
        // What the finding was judged by reads under its path; a column too
        // tall for a page is cut in the middle.
        const QString details = ThreatDetailsText::line(adware->details());
        // Path and details form one text joined by a Unicode line separator, so the layout breaks
        // there and the pair is cut and measured together.
        const QString shown = shownPath(details.isEmpty() ? path : path + QChar(QChar::LineSeparator) + details);
        // Capped at kTallestRow, 802 - 10 - 1 = 791 points, so after a break the row fits a fresh
        // page.
        const qreal h = std::min(measure(shown) + kRowPadding, kTallestRow);
        // A row that would reach the bottom limit moves to a new page, and the break frames the
        // rows already drawn.
        if (m_y - h <= kBottomLimit)
            pageBreak();
        m_y = int(m_y - h);
        m_tableHeight = int(m_tableHeight + h);
        // The status is what the quarantine holds of the item, else the file
        // test at writing time, not the stored risk.
        const QString status = m_vaultStatus.contains(path) ? m_vaultStatus.value(path)
                               : Adware::fileExistsAtPath(path, m_volumeRoot) ? QStringLiteral("Not Quarantined")
                                                                              : QStringLiteral("Quarantined");
        // The risk fills the third column, headed "Available".
        printRow(false, {shown, adware->infections(), adware->risk(), status}, h);
    }
    frameAndPageNumber();
}

void ReportDrawing::printRow(bool isHeader, const Row &data, qreal height)
{
    const QFont font = isHeader ? titleBarFont(kSystemFontSize) : systemFont();
    // Only the path column wraps; the header's text sits 7 points down in its box, a row's 8.
    drawWrapped(rect(50, m_y - (isHeader ? 7 : 8), kFirstColumnWidth, height), data.url, font);
    if (isHeader)
        m_painter.fillRect(rect(40, m_y, 515, height), QColor::fromRgbF(0.2f, 0.2f, 0.2f, 0.1f));
    drawTruncated(rect(260, m_y - 8, 115, height), data.infection, font);
    drawTruncated(rect(380, m_y - 8, 65, height), data.available, font);
    drawTruncated(rect(450, m_y - 8, 100, height), data.status, font);
}

qreal ReportDrawing::measure(const QString &text) const
{
    // Empty text takes no height, so the row is just its padding.
    if (text.isEmpty()) {
        Log::line(QStringLiteral("empty"));
        return 0;
    }
    // Measured in the title font at the row size and wrapped at the path column's width.
    QTextLayout layout(text, titleBarFont(kSystemFontSize), &m_writer);
    layout.setTextOption(wrapOption());
    layout.beginLayout();
    qreal used = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(kFirstColumnWidth);
        // Layout stops at 1000 points, above the 791-point tallest row, so a very long text is not
        // laid out further than any caller uses.
        if (used + line.height() > kMeasureBoxHeight)
            break;
        used += line.height();
    }
    layout.endLayout();
    return used;
}

QString ReportDrawing::shownPath(const QString &path) const
{
    if (path.isEmpty())
        return path;
    const qreal room = kTallestRow - kRowPadding;
    const QString bounded = cutLongText(path, kMostShownChars);
    // The path is kept whole only when it fits the row and cutLongText() cut nothing.
    if (measure(bounded) <= room && bounded.size() == path.size())
        return path;
    // The most characters kept at each end that still fit the tallest row:
    // the row shows how the path starts and how it ends.
    qsizetype fits = 0;
    // Binary search on the characters kept at each end: fits starts at 0 (the ellipsis alone) and
    // tooMany just above half the 4096 cap, and each measurement halves the gap, so about 12
    // layouts settle a long path.
    qsizetype tooMany = std::min(path.size(), kMostShownChars) / 2 + 1;
    while (tooMany - fits > 1) {
        const qsizetype keep = (fits + tooMany) / 2;
        if (measure(keepEnds(path, keep, keep)) <= room)
            fits = keep;
        else
            tooMany = keep;
    }
    return keepEnds(path, fits, fits);
}

void ReportDrawing::pageBreak()
{
    // The frame and number go on the current page before newPage(), since the painter draws onto
    // whichever page is current.
    frameAndPageNumber();
    ++m_pageNumber;
    m_writer.newPage();
    m_y = kNextPageTop;
    m_tableHeight = 0;
}

void ReportDrawing::frameAndPageNumber()
{
    m_painter.save();
    m_painter.setPen(QPen(kDarkGray, 1));
    m_painter.setBrush(Qt::NoBrush);
    // The frame rises m_tableHeight points from the cursor, so it spans exactly the rows on this
    // page.
    m_painter.drawRect(rect(40, m_y, 515, m_tableHeight));
    m_painter.restore();
    const QFont font = titleBarFont(8);
    const QString number = QString::number(m_pageNumber);
    drawText(rect(475, 8, 100, lineHeight(font)), number, font, Qt::AlignRight, kDarkGray);
}

void ReportDrawing::drawText(const QRectF &area, const QString &text, const QFont &font, Qt::Alignment alignment,
                             const QColor &colour)
{
    m_painter.save();
    m_painter.setFont(font);
    m_painter.setPen(colour);
    // Text is always one line, top-aligned in its box; text past the box width is not wrapped.
    m_painter.drawText(area, int(alignment | Qt::AlignTop | Qt::TextSingleLine), text);
    m_painter.restore();
}

void ReportDrawing::drawWrapped(const QRectF &area, const QString &text, const QFont &font)
{
    QTextLayout layout(text, font, &m_writer);
    layout.setTextOption(wrapOption());
    layout.beginLayout();
    qreal used = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(area.width());
        // Lines stack from the box's top, each below the one before it.
        line.setPosition(QPointF(0, used));
        used += line.height();
    }
    layout.endLayout();
    m_painter.save();
    m_painter.setPen(Qt::black);
    // The clip keeps wrapped lines past the row's height out of the next row.
    m_painter.setClipRect(area);
    layout.draw(&m_painter, area.topLeft());
    m_painter.restore();
}

void ReportDrawing::drawTruncated(const QRectF &area, const QString &text, const QFont &font)
{
    const QString shown =
        QFontMetricsF(font, &m_writer).elidedText(cutLongText(text, kMostTruncatedChars), Qt::ElideMiddle, area.width());
    drawText(area, shown, font, Qt::AlignLeft, Qt::black);
}

qreal ReportDrawing::lineHeight(const QFont &font) const
{
    // Metrics are taken for the device, so heights come in the same units as the drawing
    // coordinates.
    return QFontMetricsF(font, &m_writer).height();
}
