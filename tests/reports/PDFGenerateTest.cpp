#include "platform/MachineFacts.h"
#include "reports/PDFGenerate.h"
#include "reports/PdfText.h"
#include "reports/ReportsFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPdfWriter>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr double kSlack = 1.5;

class PDFGenerateTest : public ::testing::Test, public ReportsFixture
{
protected:
    PDFGenerateTest()
        : facts{QStringLiteral("test-mac"), QStringLiteral("MacBookPro18,1"), QStringLiteral("C02TEST"),
                QStringLiteral("tester")}
        , pdf(out.filePath(QStringLiteral("report.pdf")))
    {
    }

    PdfText write(const QList<AdwarePtr> &threats)
    {
        EXPECT_TRUE(PDFGenerate::createPDF(pdf, *makeReport(threats), facts));
        PdfText text = PdfText::read(pdf);
        EXPECT_TRUE(text.error.isEmpty()) << text.error.toStdString();
        return text;
    }

    // A threat whose path is exactly the given text.
    static AdwarePtr listed(const QString &path, const QString &infection = QStringLiteral("Adware"))
    {
        return threatAt(path, infection);
    }

    // Darkest grey level of page 1 rendered at 72 dpi around a point.
    int darkestAround(int x, int y) const
    {
        QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-f"),
                                                      QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                                      QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf,
                                                      out.filePath(QStringLiteral("page"))});
        const QImage image(out.filePath(QStringLiteral("page.png")));
        int darkest = 255;
        for (int dx = -2; dx <= 2; ++dx)
            darkest = std::min(darkest, qGray(image.pixel(x + dx, y)));
        return darkest;
    }

    MachineFacts facts;
    QTemporaryDir out;
    QString pdf;
};

} // namespace

TEST_F(PDFGenerateTest, AReportWithoutThreatsIsOneA4PageWithTitleHeaderAndTableHead)
{
    const PdfText text = write({});
    EXPECT_EQ(text.pages(), 1);
    EXPECT_TRUE(text.info.value(QStringLiteral("Page size")).startsWith(QLatin1String("595 x 842 pts")));
    EXPECT_EQ(text.info.value(QStringLiteral("Title")), QStringLiteral("Adware Report"));
    EXPECT_EQ(text.info.value(QStringLiteral("Subject")), QStringLiteral("Adware Report"));
    EXPECT_EQ(text.info.value(QStringLiteral("Author")), QStringLiteral("Quorvane"));
    EXPECT_EQ(text.info.value(QStringLiteral("Creator")), QStringLiteral("Quorvane"));
    for (const char *word : {"test-mac", "tester", "MacBookPro18,1", "C02TEST", "Quick", "Serial", "Started",
                             "Duration", "Infections", "Details", "Available", "Status"})
        EXPECT_EQ(text.find(QString::fromLatin1(word)).page, 1) << word;

    // The title is centred on the page, 50 points from the top.
    const auto adware = text.find(QStringLiteral("ADWARE"));
    const auto report = text.find(QStringLiteral("REPORT"));
    EXPECT_NEAR((adware.xMin + report.xMax) / 2, 297.5, kSlack);
    EXPECT_NEAR(adware.yMin, 50, 2);
    // The application line and the scan time share the top line.
    const auto application = text.find(QStringLiteral("Sweepling"));
    EXPECT_NEAR(application.xMin, 18, kSlack);
    bool timeFound = false;
    for (const auto &word : text.onPage(1))
        timeFound = timeFound || (std::abs(word.xMin - 463) < kSlack && std::abs(word.yMin - application.yMin) < 1.5);
    EXPECT_TRUE(timeFound);
    EXPECT_EQ(text.find(QStringLiteral("Detection")).page, 0) << "a report made before the data was versioned";
}

// A report names the detection data its scan used, under the infections.
TEST_F(PDFGenerateTest, AReportNamesItsDetectionDataVersion)
{
    const ReportPtr report = makeReport({});
    report->setDataVersion(QStringLiteral("2026.12.13.1"));
    ASSERT_TRUE(PDFGenerate::createPDF(pdf, *report, facts));
    const PdfText text = PdfText::read(pdf);
    const auto label = text.find(QStringLiteral("Detection"));
    const auto version = text.find(QStringLiteral("2026.12.13.1"));
    EXPECT_EQ(version.page, 1);
    EXPECT_NEAR(label.xMin, text.find(QStringLiteral("Infections")).xMin, kSlack);
    EXPECT_GT(label.yMin, text.find(QStringLiteral("Infections")).yMin);
}

TEST_F(PDFGenerateTest, HeaderLinesAndTableColumnsSitWhereTheLayoutPutsThem)
{
    const PdfText text = write({listed(QStringLiteral("/x/gone"), QStringLiteral("Genieo"))});
    const auto mac = text.find(QStringLiteral("Mac"));
    const auto user = text.find(QStringLiteral("Current"));
    const auto model = text.all(QStringLiteral("Machine"));
    ASSERT_EQ(model.size(), 2);
    EXPECT_NEAR(mac.xMin, 40, kSlack);
    const double spacing = user.yMin - mac.yMin;
    EXPECT_NEAR(model.at(0).yMin - user.yMin, spacing, 1);
    EXPECT_NEAR(model.at(1).yMin - model.at(0).yMin, spacing, 1);
    bool rightItem = false;
    for (const auto &word : text.all(QStringLiteral("Scan")))
        rightItem = rightItem || (std::abs(word.xMin - 337) < kSlack && std::abs(word.yMin - mac.yMin) < 1);
    EXPECT_TRUE(rightItem);

    // The table head starts 25 points further down than a header line would,
    // its first column one point higher than the others.
    const auto path = text.find(QStringLiteral("Path"));
    EXPECT_NEAR(path.yMin - model.at(1).yMin, spacing + 22, 1.5);
    const auto infection = text.find(QStringLiteral("Infection"));
    EXPECT_NEAR(infection.xMin, 260, kSlack);
    EXPECT_NEAR(infection.yMin - path.yMin, 1, 0.5);
    EXPECT_NEAR(text.find(QStringLiteral("Available")).xMin, 380, kSlack);
    EXPECT_NEAR(text.find(QStringLiteral("Status")).xMin, 450, kSlack);

    const auto row = text.find(QStringLiteral("/x/gone"));
    EXPECT_NEAR(row.xMin, 50, kSlack);
    EXPECT_NEAR(text.find(QStringLiteral("Genieo")).xMin, 260, kSlack);
    EXPECT_NEAR(text.find(QStringLiteral("High")).xMin, 380, kSlack);
    EXPECT_NEAR(text.find(QStringLiteral("Quarantined")).xMin, 450, kSlack);

    const auto number = text.all(QStringLiteral("1")).last();
    EXPECT_NEAR(number.xMax, 575, kSlack);
    EXPECT_NEAR(number.yMax, 834, 2);
}

TEST_F(PDFGenerateTest, StatusIsTheFileTestAtWritingTimeAndLongTextWrapsOrIsCutInTheMiddle)
{
    QTemporaryDir shortDir(QStringLiteral("/tmp/p"));
    const QString present = shortDir.filePath(QStringLiteral("a"));
    QFile(present).open(QIODevice::WriteOnly);
    // Three segments, each filling most of a line of the column.
    const QString longPath = QLatin1Char('/') + QString(30, QLatin1Char('a')) + QLatin1Char('/')
                             + QString(30, QLatin1Char('b')) + QLatin1Char('/') + QString(30, QLatin1Char('c'));
    const PdfText text = write({listed(QStringLiteral("/x/gone")), listed(present),
                                listed(longPath, QStringLiteral("An Infection Name Far Too Long For Its Column")),
                                listed(QString(), QStringLiteral("Nameless")), listed(QStringLiteral("/x/last"))});

    const auto gone = text.find(QStringLiteral("/x/gone"));
    const auto here = text.find(present);
    for (const auto &word : text.all(QStringLiteral("Quarantined"))) {
        const bool onGoneRow = std::abs(word.yMin - gone.yMin) < 1;
        const bool onPresentRow = std::abs(word.yMin - here.yMin) < 1;
        EXPECT_TRUE(onGoneRow || onPresentRow || word.yMin > here.yMin);
    }
    const auto notWord = text.find(QStringLiteral("Not"));
    EXPECT_NEAR(notWord.yMin, here.yMin, 1);
    EXPECT_EQ(text.all(QStringLiteral("Not")).size(), 1);

    // The long path wraps in its column; its row is its lines plus 16 points.
    QList<double> lineTops;
    const auto last = text.find(QStringLiteral("/x/last"));
    const auto nameless = text.find(QStringLiteral("Nameless"));
    for (const auto &word : text.onPage(1)) {
        if (word.xMin < 255 && word.yMin > here.yMin + 1 && word.yMin < nameless.yMin - 1 && !lineTops.contains(word.yMin))
            lineTops.append(word.yMin);
    }
    std::sort(lineTops.begin(), lineTops.end());
    ASSERT_EQ(lineTops.size(), 3);
    const double lineHeight = lineTops.at(1) - lineTops.at(0);
    EXPECT_NEAR(nameless.yMin - lineTops.first(), lineTops.size() * lineHeight + 16, 1.5);
    EXPECT_NEAR(here.yMin - gone.yMin, lineHeight + 16, 1.5);

    bool cut = false;
    for (const auto &word : text.onPage(1))
        cut = cut || (word.xMin > 259 && word.xMin < 380 && word.text.contains(QChar(0x2026)));
    EXPECT_TRUE(cut);
    EXPECT_NEAR(text.find(QStringLiteral("An")).xMin, 260, kSlack);

    // A threat without a path makes a row of 16 points.
    bool lastInfection = false;
    for (const auto &word : text.all(QStringLiteral("Adware")))
        lastInfection = lastInfection || std::abs(word.yMin - (nameless.yMin + 16)) < 1;
    EXPECT_TRUE(lastInfection);
    EXPECT_NEAR(last.yMin, nameless.yMin + 16, 1);
}

TEST_F(PDFGenerateTest, RowsThatDoNotFitGoToANewPageWithoutTheTableHead)
{
    QList<AdwarePtr> threats;
    for (int i = 0; i < 60; ++i)
        threats.append(listed(QStringLiteral("/t/%1").arg(i, 2, 10, QLatin1Char('0'))));
    const PdfText text = write(threats);
    ASSERT_GE(text.pages(), 2);
    EXPECT_EQ(text.all(QStringLiteral("Available")).size(), 1);
    EXPECT_EQ(text.find(QStringLiteral("Available")).page, 1);

    double lowestOnFirst = 0;
    double firstRowOnSecond = 1000;
    for (const auto &word : text.words) {
        if (!word.text.startsWith(QLatin1String("/t/")))
            continue;
        if (word.page == 1)
            lowestOnFirst = std::max(lowestOnFirst, word.yMax);
        if (word.page == 2)
            firstRowOnSecond = std::min(firstRowOnSecond, word.yMin);
    }
    EXPECT_LT(lowestOnFirst, 832 - 8 + 1);
    EXPECT_NEAR(firstRowOnSecond, 842 - 802 + 8, 1.5);
    EXPECT_EQ(text.find(QStringLiteral("2"), 2).page, 2);
    EXPECT_NEAR(text.find(QStringLiteral("2"), 2).xMax, 575, kSlack);
    EXPECT_EQ(text.all(QStringLiteral("/t/59")).size(), 1);

    // The first page's frame runs down the left edge of the table and ends
    // above the bottom margin.
    EXPECT_LT(darkestAround(40, int(text.find(QStringLiteral("/t/00")).yMin)), 200);
    EXPECT_GT(darkestAround(40, 838), 240);
}

// The report is written for printing in the caches folder of the user
// running the program: never on the scanned volume, which may be a backup, a
// disk under inspection, or read-only.
TEST_F(PDFGenerateTest, TheReportFileGoesInTheRunningUsersCachesAndIsReplacedEachTime)
{
    const QString cacheHome = out.filePath(QStringLiteral("cache-home"));
    const QByteArray savedCacheHome = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cacheHome));
    const auto restore = qScopeGuard([&] {
        if (savedCacheHome.isNull())
            qunsetenv("XDG_CACHE_HOME");
        else
            qputenv("XDG_CACHE_HOME", savedCacheHome);
    });
    const QString volumeCaches = mac.dir(QStringLiteral("~/Library/Caches"));
    const QString caches = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    ASSERT_TRUE(caches.startsWith(cacheHome + QLatin1Char('/')));
    ASSERT_TRUE(QDir().mkpath(caches));
    const QString target = out.filePath(QStringLiteral("elsewhere.txt"));
    QFile elsewhere(target);
    ASSERT_TRUE(elsewhere.open(QIODevice::WriteOnly));
    elsewhere.write("keep me");
    elsewhere.close();
    QFile::link(target, caches + QStringLiteral("/Report.PDF"));

    const ReportPtr report = makeReport({threat(QStringLiteral("/Library/LaunchAgents/a.plist"))});
    const QString path = PDFGenerate::createPDFFileFor(report, test.volume());
    EXPECT_EQ(path, caches + QStringLiteral("/Report.PDF"));
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(volumeCaches + QStringLiteral("/Report.PDF")));
    ASSERT_TRUE(elsewhere.open(QIODevice::ReadOnly));
    EXPECT_EQ(elsewhere.readAll(), QByteArray("keep me"));

    const qint64 firstSize = QFileInfo(path).size();
    QFile::remove(report->adwareList().first()->path());
    EXPECT_EQ(PDFGenerate::createPDFFileFor(report, test.volume()), path);
    const PdfText text = PdfText::read(path);
    EXPECT_EQ(text.pages(), 1);
    EXPECT_NEAR(text.find(QStringLiteral("Quarantined")).xMin, 450, kSlack);
    for (const auto &word : text.all(QStringLiteral("Not")))
        EXPECT_GT(std::abs(word.xMin - 450), kSlack);
    EXPECT_GT(firstSize, 0);
}

// A threat found behind one of the volume's own links is present: the status
// follows the link inside the volume, where removal would find it. A link
// written for the volume's own root ("/private/tmp") leads nowhere on this
// machine.
TEST_F(PDFGenerateTest, TheStatusFollowsTheVolumesOwnLinksInsideTheVolume)
{
    QTemporaryDir volume;
    ASSERT_TRUE(QDir(volume.path()).mkpath(QStringLiteral("private/tmp")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/private/tmp"), volume.filePath(QStringLiteral("tmp"))));
    QFile(volume.filePath(QStringLiteral("private/tmp/Codec-M.app"))).open(QIODevice::WriteOnly);
    ASSERT_FALSE(QFileInfo::exists(QStringLiteral("/private/tmp/Codec-M.app")));

    const auto report = makeReport({listed(volume.filePath(QStringLiteral("tmp/Codec-M.app")))});
    ASSERT_TRUE(PDFGenerate::createPDF(pdf, *report, facts, nullptr, volume.path()));
    const PdfText text = PdfText::read(pdf);
    ASSERT_TRUE(text.error.isEmpty()) << text.error.toStdString();
    EXPECT_EQ(text.all(QStringLiteral("Not")).size(), 1) << "the threat is still on the volume";
}

// Stored paths can be of any length (a hostile volume, a damaged store): the
// row shows how the path starts and how it ends around an ellipsis, within
// one page, and the rows after it follow.
TEST_F(PDFGenerateTest, APathTooLongForAPageShowsItsStartAndEndAroundAnEllipsis)
{
    const auto longPath = [](qsizetype length, const QString &tail) {
        QString path = QStringLiteral("/HEADMARK");
        for (int i = 0; path.size() < length - tail.size(); ++i)
            path += QStringLiteral("/segment%1").arg(i % 10000, 4, 10, QLatin1Char('0'));
        return path.left(length - tail.size()) + tail;
    };
    const QList<std::pair<qsizetype, QString>> lengths{
        {1000, QStringLiteral("/TAILMARK1K.plist")},
        {8000, QStringLiteral("/TAILMARK8K.plist")},
        {640000, QStringLiteral("/TAILMARK640K.plist")},
        {2 * 1024 * 1024, QStringLiteral("/TAILMARK2M.plist")},
    };
    for (const auto &[length, tail] : lengths) {
        SCOPED_TRACE(length);
        const PdfText text = write({listed(longPath(length, tail)), listed(QStringLiteral("/x/after"))});
        // The whole row stands on one page (the first has too little room
        // left under its header for such a row).
        int headPage = 0;
        int tailPage = 0;
        bool ellipsis = false;
        for (const auto &word : text.words) {
            if (word.text.startsWith(QLatin1String("/HEADMARK")))
                headPage = word.page;
            if (word.text.contains(tail.mid(1)))
                tailPage = word.page;
            ellipsis = ellipsis || (word.xMin < 260 && word.text.contains(QChar(0x2026)));
        }
        EXPECT_GE(headPage, 1);
        EXPECT_EQ(tailPage, headPage);
        // Cut only when it does not fit: a thousand characters are shown whole.
        EXPECT_EQ(ellipsis, length > 1000);
        // The row after it follows, on the same page or the next.
        const auto after = text.find(QStringLiteral("/x/after"));
        EXPECT_GE(after.page, headPage);
        EXPECT_LE(after.page, headPage + 1);
        EXPECT_LE(text.pages(), headPage + 1);
    }
}

TEST_F(PDFGenerateTest, AFindingsReasonBrowserAndProfileReadUnderItsPathAndOlderFindingsReadAsBefore)
{
    AdwarePtr judged = listed(QStringLiteral("/x/ext"), QStringLiteral("Unwanted Extension"));
    ThreatDetails details;
    details.reason = QStringLiteral("Known unwanted extension");
    details.browser = QStringLiteral("Brave");
    details.profile = QStringLiteral("Person 2");
    judged->setDetails(details);
    const PdfText text = write({judged, listed(QStringLiteral("/x/plain")), listed(QStringLiteral("/x/last"))});
    const auto path = text.find(QStringLiteral("/x/ext"));
    const auto reason = text.find(QStringLiteral("Known"));
    const auto profile = text.find(QStringLiteral("Person"));
    const auto plain = text.find(QStringLiteral("/x/plain"));
    const auto last = text.find(QStringLiteral("/x/last"));
    // Under the path, in its column, above the next row.
    EXPECT_NEAR(reason.xMin, path.xMin, kSlack);
    EXPECT_GT(reason.yMin, path.yMin + 1);
    EXPECT_LT(reason.xMin, 255);
    EXPECT_GE(profile.yMin, reason.yMin - 1);
    EXPECT_LT(profile.yMin, plain.yMin);
    EXPECT_FALSE(text.find(QStringLiteral("Brave")).text.isEmpty());
    // The judged row is as tall as its lines plus 16 points; a finding
    // without details keeps its one-line row.
    const double lineHeight = reason.yMin - path.yMin;
    EXPECT_NEAR(plain.yMin - path.yMin, 3 * lineHeight + 16, 1.5);
    EXPECT_NEAR(last.yMin - plain.yMin, lineHeight + 16, 1.5);
}

// Export PDF from the report detail or the File menu: the file goes where the
// user chose; a read-only file there is refused and kept, and so is the
// choice of a folder; cancelling writes nothing.
TEST_F(PDFGenerateTest, ExportWritesTheOpenReportWhereChosenAndRefusesWhatItMustNotReplace)
{
    Reports reports(test.platform());
    reports.updateReportInDefaults(makeReport({threat(QStringLiteral("/Library/LaunchAgents/com.vsearch.plist"))}));
    reports.reloadReportDates();
    EXPECT_FALSE(reports.exportPDF()); // no report open: nothing asked
    EXPECT_TRUE(test.alerts().requests().isEmpty());
    reports.openThisReport(0);

    QTemporaryDir out;
    const QString chosen = out.filePath(QStringLiteral("my report.pdf"));
    test.alerts().answer(chosen);
    ASSERT_TRUE(reports.exportPDF());
    const auto asked = test.alerts().requests();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().kind, QStringLiteral("save"));
    EXPECT_EQ(asked.first().messageText, QStringLiteral("Export PDF"));
    EXPECT_TRUE(asked.first().buttons.value(0).endsWith(QStringLiteral(".pdf")));
    QFile written(chosen);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.read(5).startsWith("%PDF-"));
    written.close();

    const QString readOnly = out.filePath(QStringLiteral("kept.pdf"));
    QFile kept(readOnly);
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("mine");
    kept.close();
    ASSERT_TRUE(kept.setPermissions(QFileDevice::ReadOwner));
    test.alerts().answer(QStringList{readOnly, out.path(), QStringLiteral("cancel")});
    EXPECT_FALSE(reports.exportPDF());
    EXPECT_FALSE(reports.exportPDF());
    EXPECT_FALSE(reports.exportPDF());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("mine"));
    QStringList told;
    for (const auto &request : test.alerts().requests()) {
        if (request.kind == QLatin1String("inform"))
            told << request.informativeText;
    }
    ASSERT_EQ(told.size(), 2);
    EXPECT_TRUE(told.at(0).startsWith(QStringLiteral("The report could not be exported: ")));
    EXPECT_TRUE(told.at(0).contains(QStringLiteral("read-only")));
    EXPECT_TRUE(told.at(1).contains(QStringLiteral("not a regular file")));
}

// The print preview draws with the same layout onto its printer: the same
// pages and words as the file, at 72 dots per inch only.
TEST_F(PDFGenerateTest, ThePreviewDrawingIsTheDocumentsLayout)
{
    QList<AdwarePtr> threats;
    for (int i = 0; i < 60; ++i)
        threats.append(listed(QStringLiteral("/t/%1").arg(i, 2, 10, QLatin1Char('0'))));
    const ReportPtr report = makeReport(threats);
    const PdfText file = write(threats);

    const QString drawn = out.filePath(QStringLiteral("drawn.pdf"));
    {
        QPdfWriter writer(drawn);
        writer.setResolution(72);
        ASSERT_TRUE(PDFGenerate::drawOn(writer, *report, facts));
    }
    const PdfText preview = PdfText::read(drawn);
    ASSERT_TRUE(preview.error.isEmpty()) << preview.error.toStdString();
    EXPECT_EQ(preview.pages(), file.pages());
    EXPECT_NEAR(preview.find(QStringLiteral("/t/59")).yMin, file.find(QStringLiteral("/t/59")).yMin, 0.5);
    EXPECT_EQ(preview.find(QStringLiteral("/t/59")).page, file.find(QStringLiteral("/t/59")).page);

    QPdfWriter fine(out.filePath(QStringLiteral("fine.pdf")));
    fine.setResolution(300);
    EXPECT_FALSE(PDFGenerate::drawOn(fine, *report, facts));
}
