/*
 * Compares pictures with baseline PNGs pixel by pixel and leaves files behind for a person to look
 * at when they do not match. MatchesBaseline rules out a null picture, a missing baseline and an
 * unreadable one in turn, then compares sizes before it lets CountDifferingPixels walk the rows.
 * That count decides the verdict and also fills the diff picture. Save writes the results, and a
 * failure to write only changes the message, as the check has failed by then.
 */
#include "ImageComparison.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <cstdlib>

// A path of the clone, which the build writes (mivo_path_definitions).
extern const char MIVO_TEST_IMAGE_FOLDER[];

namespace {

// One fixed format gives four bytes per pixel in the order red, green, blue, alpha, which the
// comparison's byte offsets rely on whatever format the picture came in.
QImage ToRgba(const QImage& image)
{
    return image.convertToFormat(QImage::Format_RGBA8888);
}

bool Differs(const uchar* a, const uchar* b)
{
    for (int channel = 0; channel < 4; ++channel) {
        // The limit itself still matches: with a tolerance of 8, channel values 200 and 208 are
        // equal and 200 and 209 differ. One channel beyond it is enough.
        if (std::abs(int(a[channel]) - int(b[channel])) > PixelTolerance)
            return true;
    }
    return false;
}

// Writes the picture into the folder, made when needed; the path written, or empty with the reason in error.
QString Save(const QImage& image, const QString& folder, const QString& fileName, QString& error)
{
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("cannot make the folder %1").arg(folder);
        return QString();
    }
    const QString path = QDir(folder).filePath(fileName);
    // The format is named, so the file name's suffix does not choose it.
    if (!image.save(path, "PNG")) {
        error = QStringLiteral("cannot write %1").arg(path);
        return QString();
    }
    return path;
}

std::string Text(const QString& text)
{
    return text.toStdString();
}

} // namespace

QString GetTestImageFolder()
{
    return QString::fromUtf8(MIVO_TEST_IMAGE_FOLDER);
}

int CountDifferingPixels(const QImage& actual, const QImage& expected, QImage* diff)
{
    // The row pointers below point into these two copies, so both must live until the loop ends.
    const QImage a = ToRgba(actual);
    const QImage b = ToRgba(expected);
    // The new image's pixels are uninitialised; the loop writes all four bytes of each one.
    if (diff)
        *diff = QImage(a.size(), QImage::Format_RGBA8888);
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* rowA = a.constScanLine(y);
        // Rows are taken by the height and width of actual, so a smaller expected picture would be
        // read past its end.
        const uchar* rowB = b.constScanLine(y);
        uchar* rowDiff = diff ? diff->scanLine(y) : nullptr;
        for (int x = 0; x < a.width(); ++x) {
            const bool differs = Differs(rowA + 4 * x, rowB + 4 * x);
            count += differs ? 1 : 0;
            if (!rowDiff)
                continue;
            uchar* out = rowDiff + 4 * x;
            if (differs) {
                out[0] = 255;
                out[1] = 0;
                out[2] = 0;
            } else {
                // A quarter of the grey level: the context stays visible without hiding the red.
                const uchar grey = uchar(qGray(rowA[4 * x], rowA[4 * x + 1], rowA[4 * x + 2]) / 4);
                // Sets red, green and blue alike: a pixel of (200, 200, 200) has grey level 200
                // and becomes (50, 50, 50).
                std::fill(out, out + 3, grey);
            }
            // The diff is opaque throughout, so a pixel that differs only in alpha still shows up
            // red.
            out[3] = 255;
        }
    }
    return count;
}

::testing::AssertionResult MatchesBaseline(const QImage& actual, const QString& baselinePath,
                                           const QString& outputFolder)
{
    if (actual.isNull())
        return ::testing::AssertionFailure() << "no picture to compare with " << Text(baselinePath);
    // Only the last suffix is removed: "chair.front.png" gives "chair.front".
    const QString name = QFileInfo(baselinePath).completeBaseName();
    QString error;
    // Tested before loading, because a QImage is null both for a missing and for an unreadable
    // file, and only a missing baseline calls for a candidate.
    if (!QFileInfo::exists(baselinePath)) {
        const QString candidate = Save(actual, outputFolder, name + QStringLiteral(".png"), error);
        if (candidate.isEmpty())
            return ::testing::AssertionFailure() << "no baseline " << Text(baselinePath) << ", and " << Text(error);
        return ::testing::AssertionFailure() << "no baseline " << Text(baselinePath) << ": the candidate is "
                                             << Text(candidate) << "; review it and copy it there";
    }
    const QImage expected(baselinePath);
    if (expected.isNull())
        return ::testing::AssertionFailure() << "the baseline " << Text(baselinePath) << " is not a readable picture";

    QImage diff;
    int differing = 0;
    const int total = actual.width() * actual.height();
    // CountDifferingPixels needs equal sizes; otherwise differing stays 0 and diff stays null, and
    // neither is used below.
    const bool sameSize = actual.size() == expected.size();
    if (sameSize) {
        differing = CountDifferingPixels(actual, expected, &diff);
        // The bound is inclusive: at a fraction of 0.005, a picture of 100 x 100 passes with 50
        // differing pixels and fails with 51. Below 200 pixels in total, a single one fails it.
        if (differing <= total * DifferingFraction)
            return ::testing::AssertionSuccess() << differing << " of " << total << " pixels differ";
    }

    ::testing::AssertionResult result = ::testing::AssertionFailure();
    if (sameSize) {
        result << differing << " of " << total << " pixels differ by more than " << PixelTolerance << "/255 from "
               << Text(baselinePath) << " (at most " << DifferingFraction * 100.0 << " % may)";
    } else {
        result << "the picture is " << actual.width() << "x" << actual.height() << ", the baseline "
               << Text(baselinePath) << " " << expected.width() << "x" << expected.height();
    }
    // The actual picture is written for a size mismatch too, where there is no diff to show.
    const QString actualPath = Save(actual, outputFolder, name + QStringLiteral("-actual.png"), error);
    // The error text is read before the next Save, which may overwrite it.
    result << (actualPath.isEmpty() ? "; " + Text(error) : "; actual: " + Text(actualPath));
    if (sameSize) {
        const QString diffPath = Save(diff, outputFolder, name + QStringLiteral("-diff.png"), error);
        result << (diffPath.isEmpty() ? "; " + Text(error) : "; diff: " + Text(diffPath));
    }
    return result;
}

::testing::AssertionResult MatchesBaseline(const QImage& actual, const QString& baselinePath)
{
    return MatchesBaseline(actual, baselinePath, GetTestImageFolder());
}
