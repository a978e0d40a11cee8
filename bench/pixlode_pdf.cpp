// The picture plug-in's PDF loader drawing a Letter page at 300 dpi (2550 x 3300) against QtPdf's render of the same
// page at that size alone, on a document already open. The loader opens the document, renders the page and lays it
// over white into a new picture; the ratio is what all that adds to the rendering. The page, written here with
// QPdfWriter, holds filled and stroked shapes, a gradient and some lines of text.

#include "RatioReporter.h"

#include "LoadTiming.h"
#include "pdf/PdfLoaders.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfDocument>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

namespace {

constexpr int PageWidth = 2550;
constexpr int PageHeight = 3300;

// In the writer's units, which are the pixels of the rendered page at 300 dpi.
void DrawPage(QPainter& painter)
{
    QLinearGradient sky(0, 0, 0, 1200);
    sky.setColorAt(0, QColor(40, 90, 180));
    sky.setColorAt(1, QColor(230, 240, 255));
    painter.fillRect(QRect(150, 150, 2250, 1200), sky);
    painter.setPen(Qt::NoPen);
    for (int row = 0; row < 6; ++row) {
        for (int column = 0; column < 9; ++column) {
            painter.setBrush(QColor::fromHsv((row * 9 + column) * 6, 160, 230, 200));
            if ((row + column) % 2)
                painter.drawEllipse(QRect(200 + column * 240, 1450 + row * 160, 200, 140));
            else
                painter.drawRect(QRect(200 + column * 240, 1450 + row * 160, 200, 140));
        }
    }
    QPainterPath curve(QPointF(200, 2500));
    for (int segment = 0; segment < 8; ++segment)
        curve.cubicTo(QPointF(300 + segment * 270, 2300), QPointF(400 + segment * 270, 2700),
                      QPointF(470 + segment * 270, 2500));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(200, 40, 40), 18, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(curve);
    painter.setPen(Qt::black);
    QFont font = painter.font();
    font.setPixelSize(48);
    painter.setFont(font);
    for (int line = 0; line < 10; ++line)
        painter.drawText(QPoint(200, 2750 + line * 50),
                         QStringLiteral("Line %1: the quick brown fox jumps over the lazy dog, 0123456789.").arg(line));
}

QByteArray MakePdf()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::Letter));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(300);
        QPainter painter(&writer);
        DrawPage(painter);
    }
    return buffer.data();
}

const QByteArray& PdfFile()
{
    static const QByteArray file = MakePdf();
    return file;
}

void PdfLoad(benchmark::State& state)
{
    FormatPDF_Loader loader;
    TimeLoad(state, loader, PdfFile(), PageWidth, PageHeight);
}

void QtPdfRender(benchmark::State& state)
{
    QByteArray file = PdfFile();
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Ready) {
        state.SkipWithError("QtPdf could not open the document");
        return;
    }
    const PageFaultCount faults;
    for (auto _ : state) {
        const QImage page = document.render(0, QSize(PageWidth, PageHeight));
        if (page.size() != QSize(PageWidth, PageHeight)) {
            state.SkipWithError("QtPdf gave no page of the asked size");
            break;
        }
        benchmark::DoNotOptimize(page.constBits());
    }
    faults.Report(state);
}

BENCHMARK(PdfLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(QtPdfRender)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // QPdfWriter needs fonts, hence a GUI application; benchmarks run without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    // The plug-in's root keeps QtPdf's library started for its life the same way, so no load starts it again.
    QPdfDocument library;
    return RunBenchmarksWithRatios(argc, argv, "PdfLoad", {{"PdfLoad", "QtPdfRender", 1.15}});
}
