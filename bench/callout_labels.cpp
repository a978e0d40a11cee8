// A three-line callout label painted with the default style (shadow blur 4) and with blur 100, against the same Qt
// painting alone: the plate and the text path filled into an equal canvas, a copy of the text blurred through
// QGraphicsBlurEffect in a QGraphicsScene and drawn back. The difference is the layout's measuring, the image
// manager's copy of the canvas and the label texture's processing of its new picture.

#include "RatioReporter.h"
#include "TestDocument.h"

#include "app/Application.h"
#include "materials/TextureImpl.h"
#include "scene/CalloutLabel.h"
#include "scene/CalloutStyleImpl.h"

#include "RecordingOwner.h"

#include "IImageManager.h"
#include "ParameterIds.h"

#include <QGraphicsBlurEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QPainterPath>

#include <benchmark/benchmark.h>

namespace {

const QString LabelText = QStringLiteral("Pressure relief valve\nOpens at 8 bar\nService every 2,000 hours");

struct sLabelDocument
{
    TestDocument document{nullptr};
    CalloutStyleImpl style{&document.GetSceneImpl(), QStringLiteral("Bench")};
};

// Made in main after the application object, so that it goes before it.
sLabelDocument* g_pDocument = nullptr;

sLabelDocument& Document()
{
    return *g_pDocument;
}

IImageManager* Images()
{
    return qobject_cast<Application*>(QCoreApplication::instance())->GetImageManager();
}

void RenderLabel(benchmark::State& state, float blur)
{
    CalloutStyleImpl& style = Document().style;
    style.GetShadowBlurRadiusParameter()->SetValueNoUndo(blur);
    RecordingOwner owner;
    TextureImpl texture(&owner, ParameterIds::CalloutLabelTexture, TextureTypeColor);
    glm::vec2 size(0.0f);
    for (auto _ : state) {
        RenderCalloutText(&texture, size, LabelText, &style, Images());
        benchmark::DoNotOptimize(texture.GetWorkingImage().get());
    }
}
BENCHMARK_CAPTURE(RenderLabel, Blur4, 4.0f)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(RenderLabel, Blur100, 100.0f)->Unit(benchmark::kMillisecond)->UseRealTime();

// The label's painting calls with the layout's numbers, colours as the default style has them.
void QtPaintingAlone(benchmark::State& state, float blur)
{
    const sCalloutLabelLayout layout = LayoutCalloutText(LabelText, Document().style);
    const QSize canvasSize(2 * layout.textureWidth, 2 * layout.textureHeight);
    const QTransform toCanvas = QTransform::fromScale(2.0 * layout.scaleX, 2.0 * layout.scaleY);
    const qreal inset = layout.lineWidth / 2.0 + 1.0;
    for (auto _ : state) {
        QImage canvas(canvasSize, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        painter.setWorldTransform(toCanvas);
        QPainterPath box;
        box.addRoundedRect(QRectF(inset, inset, layout.width - 2.0 * inset, layout.height - 2.0 * inset),
                           layout.cornerRadius, layout.cornerRadius);
        painter.fillPath(box, QColor(0, 0, 0, 77));
        QPainterPath text;
        for (int line = 0; line < layout.lines.size(); ++line)
            text.addText(layout.lineOrigins[size_t(line)], layout.font, layout.lines[line]);

        QImage shadow(canvasSize, QImage::Format_ARGB32_Premultiplied);
        shadow.fill(Qt::transparent);
        {
            QPainter shadowPainter(&shadow);
            shadowPainter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
            shadowPainter.setWorldTransform(toCanvas);
            shadowPainter.fillPath(text, Qt::black);
        }
        QGraphicsScene scene;
        scene.setItemIndexMethod(QGraphicsScene::NoIndex);
        QGraphicsPixmapItem* item = scene.addPixmap(QPixmap::fromImage(shadow));
        auto* effect = new QGraphicsBlurEffect;
        effect->setBlurRadius(2.0 * blur);
        item->setGraphicsEffect(effect);
        QImage blurred(canvasSize, QImage::Format_ARGB32);
        blurred.fill(Qt::transparent);
        {
            QPainter blurPainter(&blurred);
            scene.render(&blurPainter, QRectF(), QRectF(QPointF(), canvasSize), Qt::KeepAspectRatio);
        }
        painter.setClipPath(box);
        painter.resetTransform();
        painter.drawImage(QPointF(2.0, 2.0), blurred);
        painter.setWorldTransform(toCanvas);
        painter.fillPath(text, Qt::white);
        painter.setClipping(false);
        painter.strokePath(box, QPen(Qt::white, layout.lineWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.end();
        benchmark::DoNotOptimize(canvas.constBits());
    }
}
BENCHMARK_CAPTURE(QtPaintingAlone, Blur4, 4.0f)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(QtPaintingAlone, Blur100, 100.0f)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // The application object is a GUI application; benchmarks run without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application application(argc, argv);
    application.Init(LoggingModeNowhere);
    sLabelDocument document;
    g_pDocument = &document;
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"RenderLabel/Blur4", "QtPaintingAlone/Blur4", 1.5},
                                    {"RenderLabel/Blur100", "QtPaintingAlone/Blur100", 1.5}});
}
