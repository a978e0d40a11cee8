/*
 * Photographs a window until its picture settles and judges the result against a baseline file.
 * MatchesScreenshotBaseline joins the two steps: CaptureSteadyWindow leaves the picture at a path,
 * and MatchesBaselineFile reads it from there, so the file on disk links them. Sizes are compared
 * first, then ImageMagick's compare counts differing pixels and writes the difference picture. The
 * capture and difference files are removed only on a match, so a failed check leaves its evidence
 * behind.
 */
#include "ScreenshotCheck.h"

#include "ProgramHarness.h"
#include "WindowTools.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

namespace {

constexpr int CompareTimeoutMs = 60000;

std::string Text(const QString& text)
{
    return text.toStdString();
}

// "<folder>/<name>-diff.png" for "<folder>/<name>.png".
QString DiffPath(const QString& capturePath)
{
    // Only the last suffix is dropped: "main.dark.png" gives "main.dark-diff.png".
    const QFileInfo capture(capturePath);
    return capture.dir().filePath(capture.completeBaseName() + QStringLiteral("-diff.png"));
}

::testing::AssertionResult SaveCandidate(const QString& capturePath, const QString& baselinePath)
{
    // QFile::copy refuses an existing target, so anything left at that path has to go first.
    QFile::remove(baselinePath);
    if (!QDir().mkpath(QFileInfo(baselinePath).path()) || !QFile::copy(capturePath, baselinePath))
        return ::testing::AssertionFailure() << "no baseline " << Text(baselinePath) << ", and the capture "
                                             << Text(capturePath) << " could not be copied there";
    return ::testing::AssertionFailure() << "no baseline: the capture is saved as the candidate " << Text(baselinePath)
                                         << "; look at it before committing it";
}

} // namespace

QImage CaptureSteadyWindow(const XServer& server, const QString& windowId, const QString& path, QString& error)
{
    if (!QDir().mkpath(QFileInfo(path).path())) {
        error = QStringLiteral("cannot make the folder of %1").arg(path);
        return QImage();
    }
    const QDeadlineTimer deadline(ScreenshotSteadyTimeoutMs);
    QImage previous;
    for (;;) {
        const QImage picture = CaptureWindow(server, windowId, path);
        // Two failed captures are both null and would compare equal, so a null picture must not
        // count as steady. On return the file at path holds this same picture.
        if (!picture.isNull() && picture == previous)
            return picture;
        // Tested after the capture, so at least one picture is taken and a last matching pair
        // still succeeds.
        if (deadline.hasExpired()) {
            error = previous.isNull() ? QStringLiteral("import could not capture window %1").arg(windowId)
                                      : QStringLiteral("window %1 kept changing for %2 ms; the last picture is %3")
                                            .arg(windowId)
                                            .arg(ScreenshotSteadyTimeoutMs)
                                            .arg(path);
            return QImage();
        }
        // A failed capture is stored too, which makes the next success start a new pair.
        previous = picture;
        // The spacing of the captures, not a wait for a state: a frame that stays for it counts as drawn.
        QThread::msleep(ScreenshotIntervalMs);
    }
}

::testing::AssertionResult MatchesBaselineFile(const QString& capturePath, const QString& baselinePath)
{
    const QSize captureSize = QImageReader(capturePath).size();
    if (!captureSize.isValid())
        return ::testing::AssertionFailure() << "no picture at " << Text(capturePath);
    if (!QFileInfo::exists(baselinePath))
        return SaveCandidate(capturePath, baselinePath);
    // A baseline that exists but cannot be read has the size -1x-1, so it fails the size check
    // below and is not replaced by a candidate.
    const QSize baselineSize = QImageReader(baselinePath).size();
    const QString diffPath = DiffPath(capturePath);
    // ImageMagick 6 compares pictures of two sizes over their common part, so the sizes are checked first.
    if (captureSize != baselineSize) {
        return ::testing::AssertionFailure() << "the capture " << Text(capturePath) << " is " << captureSize.width()
                                             << "x" << captureSize.height() << ", the baseline " << Text(baselinePath)
                                             << " " << baselineSize.width() << "x" << baselineSize.height();
    }

    QProcess process;
    process.start(QStringLiteral("compare"),
                  {QStringLiteral("-metric"), QStringLiteral("AE"), QStringLiteral("-fuzz"),
                   QString::fromLatin1(ScreenshotFuzz), baselinePath, capturePath, diffPath});
    // If compare is not installed, the run comes back as timed out and crashed, and is reported as
    // a failure of compare below.
    const sProgramRun run = ProgramHarness::Finish(process, CompareTimeoutMs);
    // The count goes to standard error; the exit code says only whether any pixel differs (1) or it failed (2).
    const QRegularExpressionMatch count =
        QRegularExpression(QStringLiteral("^\\s*([0-9.eE+]+)")).match(run.standardError);
    // The pattern takes exponents as well, so "1.31072e+06" reads as 1310720. When nothing
    // matches, the captured text is empty and isNumber stays false.
    bool isNumber = false;
    const double differing = count.captured(1).toDouble(&isNumber);
    if (run.crashed || run.exitCode > 1 || !isNumber) {
        return ::testing::AssertionFailure() << "compare failed on " << Text(capturePath) << " and "
                                             << Text(baselinePath) << ": " << Text(run.standardError.trimmed());
    }
    // The product is formed in floating point. A capture of 1000x800 has 800000 pixels, of which
    // 4000 may differ and 4001 may not.
    const double total = double(captureSize.width()) * captureSize.height();
    if (differing <= total * ScreenshotDifferingFraction) {
        QFile::remove(capturePath);
        QFile::remove(diffPath);
        return ::testing::AssertionSuccess() << differing << " of " << total << " pixels differ";
    }
    return ::testing::AssertionFailure() << differing << " of " << total << " pixels differ by more than "
                                         << ScreenshotFuzz << " from " << Text(baselinePath) << " (at most "
                                         << ScreenshotDifferingFraction * 100.0
                                         << " % may); capture: " << Text(capturePath)
                                         << "; difference: " << Text(diffPath);
}

::testing::AssertionResult MatchesScreenshotBaseline(const XServer& server, const QString& windowId,
                                                     const QString& baselinePath, const QString& outputFolder,
                                                     QImage* picture)
{
    // The capture takes the baseline's file name, so outputFolder must not be the baseline's own
    // folder: the capture would overwrite the baseline.
    const QString capturePath = QDir(outputFolder).filePath(QFileInfo(baselinePath).fileName());
    QString error;
    const QImage capture = CaptureSteadyWindow(server, windowId, capturePath, error);
    // Set before the check for failure, so the caller gets a null picture when the capture failed,
    // and keeps the pixels after a match removes the file.
    if (picture)
        *picture = capture;
    if (capture.isNull())
        return ::testing::AssertionFailure() << Text(error);
    return MatchesBaselineFile(capturePath, baselinePath);
}
