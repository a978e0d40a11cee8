// A three-line callout label painted with the default style (shadow blur 4) and with blur 100, against the same Qt
// painting alone: the plate and the text path filled into an equal canvas, a copy of the text blurred through
// QGraphicsBlurEffect in a QGraphicsScene and drawn back. The difference is the layout's measuring, the image
// manager's copy of the canvas and the label texture's processing of its new picture.
//
// Then one text-colour edit of a style that 200 text callouts share, and of one that 200 notes share, against
// painting their 200 labels one by one: each label is painted once per edit, and nothing else may grow with the
// number of callouts or notes.

#include "BenchApplication.h"
#include "RatioReporter.h"
#include "TestDocument.h"

#include "app/Application.h"
#include "materials/textures/TextureImpl.h"
#include "scene/Scene.h"
#include "scene/callouts/CalloutLabel.h"
#include "scene/callouts/CalloutNode.h"
#include "scene/callouts/CalloutStyleImpl.h"
#include "scene/callouts/CalloutStyleManager.h"
#include "scene/callouts/NoteNode.h"

#include "RecordingOwner.h"

#include "IImageManager.h"
#include "ParameterIds.h"

#include <QGraphicsBlurEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QPainterPath>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

const QString LabelText = QStringLiteral("Pressure relief valve\nOpens at 8 bar\nService every 2,000 hours");

const int SharedStyleLabelCount = SmokeOr(200, 2);
constexpr int NoteStyleId = 154;
constexpr int NoteTextureId = 157;

QString CalloutText(int index)
{
    return LabelText + QStringLiteral(" (%1)").arg(index + 1);
}

struct sLabelDocument
{
    TestDocument document; // on the application's services: callouts paint through its image manager
    CalloutStyleImpl style{&document.GetSceneImpl(), QStringLiteral("Bench")};
    // Listed in the document, chosen by every callout, and by every note.
    CalloutStyleImpl* calloutStyle = nullptr;
    CalloutStyleImpl* noteStyle = nullptr;

    explicit sLabelDocument(IApplicationContext* application) : document(application)
    {
        Scene& scene = document.GetSceneImpl();
        CalloutStyleManager& styles = scene.GetCalloutStyleManagerImpl();
        calloutStyle = AppendStyle(QStringLiteral("Callouts"));
        for (int index = 0; index < SharedStyleLabelCount; ++index) {
            auto* callout = static_cast<CalloutNode*>(scene.CreateNode(QStringLiteral("Callout %1").arg(index + 1),
                                                                       SceneElementCalloutNode, true));
            scene.GetRoot().AddChild(callout, false);
            callout->GetCalloutTypeParameter()->SetValueNoUndo(CalloutTypeText);
            callout->OnParameterChanged(ParameterIds::CalloutType);
            callout->GetTextParameter()->SetValueNoUndo(CalloutText(index));
            callout->GetStyleParameter()->SetValueNoUndo(int(styles.GetStyleCount()));
            callout->OnParameterChanged(ParameterIds::CalloutStyleChoice);
        }
        noteStyle = AppendStyle(QStringLiteral("Notes"));
        for (int index = 0; index < SharedStyleLabelCount; ++index) {
            auto* note = static_cast<NoteNode*>(scene.CreateNode(QStringLiteral("Note %1").arg(index + 1),
                                                                 SceneElementNoteNode, true));
            scene.GetRoot().AddChild(note, false);
            note->GetTextParameter()->SetValueNoUndo(CalloutText(index));
            note->GetStyleParameter()->SetValueNoUndo(int(styles.GetStyleCount()));
            note->OnParameterChanged(NoteStyleId);
        }
    }

    CalloutStyleImpl* AppendStyle(const QString& name)
    {
        CalloutStyleManager& styles = document.GetSceneImpl().GetCalloutStyleManagerImpl();
        auto listed = std::make_unique<CalloutStyleImpl>(&document.GetSceneImpl(), name);
        CalloutStyleImpl* appended = listed.get();
        styles.InsertStyle(std::move(listed), styles.GetStyleCount());
        return appended;
    }
};

// The labels that share one style: the callouts' or the notes'.
struct sSharedLabels
{
    CalloutStyleImpl* sLabelDocument::*style;
    int textureId;
};

const sSharedLabels CalloutLabels{&sLabelDocument::calloutStyle, ParameterIds::CalloutLabelTexture};
const sSharedLabels NoteLabels{&sLabelDocument::noteStyle, NoteTextureId};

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

// The edit as a panel makes it; every label using the style repaints through the style manager's signal.
void EditSharedStyle(benchmark::State& state, const sSharedLabels& labels)
{
    IColorParameter* textColor = (Document().*labels.style)->GetTextColorParameter();
    const glm::vec4 colors[2] = {glm::vec4(1.0f, 0.8f, 0.2f, 1.0f), glm::vec4(0.2f, 0.8f, 1.0f, 1.0f)};
    for (auto _ : state) {
        // Always a change, also across repetitions: an unchanged value repaints nothing.
        textColor->SetValue(textColor->GetValue() == colors[0] ? colors[1] : colors[0]);
    }
}
BENCHMARK_CAPTURE(EditSharedStyle, Callouts, CalloutLabels)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(FixedIterations<3>);
BENCHMARK_CAPTURE(EditSharedStyle, Notes, NoteLabels)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(FixedIterations<3>);

void PaintLabelsOneByOne(benchmark::State& state, const sSharedLabels& labels)
{
    const CalloutStyleImpl* style = Document().*labels.style;
    RecordingOwner owner;
    std::vector<std::unique_ptr<TextureImpl>> textures;
    for (int index = 0; index < SharedStyleLabelCount; ++index)
        textures.push_back(std::make_unique<TextureImpl>(&owner, labels.textureId, TextureTypeColor));
    glm::vec2 size(0.0f);
    const auto paintAll = [&] {
        for (int index = 0; index < SharedStyleLabelCount; ++index)
            RenderCalloutText(textures[size_t(index)].get(), size, CalloutText(index), style, Images());
    };
    // Untimed: the textures hold pictures already, as the labels in the document do, so that the loop replaces
    // pictures as the edit does instead of also filling empty textures (a third slower: fresh memory).
    paintAll();
    for (auto _ : state)
        paintAll();
}
BENCHMARK_CAPTURE(PaintLabelsOneByOne, Callouts, CalloutLabels)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(FixedIterations<3>);
BENCHMARK_CAPTURE(PaintLabelsOneByOne, Notes, NoteLabels)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(FixedIterations<3>);

} // namespace

int main(int argc, char** argv)
{
    BenchApplication application(argc, argv);
    sLabelDocument document(&application);
    g_pDocument = &document;
    return RunBenchmarksWithRatios(argc, argv, "RenderLabel/Blur4",
                                   {{"RenderLabel/Blur4", "QtPaintingAlone/Blur4", 1.5},
                                    {"RenderLabel/Blur100", "QtPaintingAlone/Blur100", 1.5},
                                    {"EditSharedStyle/Callouts", "PaintLabelsOneByOne/Callouts", 1.1},
                                    {"EditSharedStyle/Notes", "PaintLabelsOneByOne/Notes", 1.1}});
}
