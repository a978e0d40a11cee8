// Writes the PDF target's seeds into <folder>/pdf: pages drawn with Qt's PDF writer (shapes, translucency, text in an
// embedded font, a picture with alpha, a gradient, pages of two sizes), and files written here with their drawing
// uncompressed, so that the fuzzer changes operators, page boxes and resources directly. Every page is a few points
// wide: at 300 dots per inch it stays a small picture, and the fuzzer fast.
#include "PdfPages.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>

#include <cstdio>
#include <vector>

namespace {

// One page of the entries (its boxes and rotation) and resources, drawn by the content; further objects from 5 on.
QByteArray OnePage(const QByteArray& page, const QByteArray& resources, const QByteArray& content,
                   const std::vector<QByteArray>& more = {}, bool crossReferences = true)
{
    std::vector<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R " + page + " /Resources " + resources + " /Contents 4 0 R >>",
        Stream(content),
    };
    objects.insert(objects.end(), more.begin(), more.end());
    return HandWritten(objects, crossReferences);
}

const QByteArray SmallPage = "/MediaBox [0 0 24 16]";
// A red half, a dashed blue diagonal and a green curve.
const QByteArray Paths = "1 0 0 rg 0 0 12 16 re f\n0 0 1 RG 1.5 w [2 1] 0 d 1 J 1 1 m 23 15 l S\n"
                         "0.2 0.8 0.2 rg 12 8 m 20 2 20 14 12 8 c h f\n";

struct sSeed
{
    const char* name;
    QByteArray bytes;
};

std::vector<sSeed> Seeds()
{
    QImage picture(4, 3, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixelColor(x, y, QColor(x * 60, y * 100, 200, 80 + x * 50));
    QLinearGradient gradient(0, 0, 20, 0);
    gradient.setColorAt(0, Qt::yellow);
    gradient.setColorAt(1, QColor(0, 0, 255, 100));
    // Three bytes a pixel, three by two.
    const QByteArray inlinePixels("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\x00\x80\x80\x80\x00\x00\x00", 18);

    return {
        {"writer-shapes-translucent", WritePdfPages({{24, 16}},
                                                    [](QPainter& painter, int) {
                                                        painter.fillRect(QRectF(0, 0, 12, 16), Qt::red);
                                                        painter.setPen(QPen(Qt::blue, 1.5, Qt::DashLine));
                                                        painter.setBrush(QColor(0, 160, 0, 128));
                                                        painter.drawEllipse(QRectF(8, 2, 14, 12));
                                                    })},
        {"writer-text", WritePdfPages({{30, 12}},
                                      [](QPainter& painter, int) {
                                          QFont font = painter.font();
                                          font.setPointSizeF(8);
                                          painter.setFont(font);
                                          painter.drawText(QPointF(1, 9), QStringLiteral("Mivo"));
                                      })},
        {"writer-picture-gradient", WritePdfPages({{20, 15}},
                                                  [&](QPainter& painter, int) {
                                                      painter.fillRect(QRectF(0, 0, 20, 8), gradient);
                                                      painter.drawImage(QRectF(2, 6, 16, 8), picture);
                                                  })},
        {"writer-two-pages", WritePdfPages({{16, 24}, {30, 6}},
                                           [](QPainter& painter, int page) {
                                               painter.fillRect(QRectF(0, 0, 6, 6), page == 0 ? Qt::cyan : Qt::black);
                                           })},

        {"hand-paths", OnePage(SmallPage, "<< >>", Paths)},
        {"hand-rotated-cropped", OnePage("/MediaBox [-5 -5 30 20] /CropBox [0 0 24 16] /Rotate 90", "<< >>", Paths)},
        {"hand-no-cross-references", OnePage(SmallPage, "<< >>", Paths, {}, false)},
        {"hand-text-standard-font",
         OnePage(SmallPage, "<< /Font << /F1 5 0 R >> >>",
                 "BT /F1 9 Tf 0.5 Tc 1 0 0 1 1 4 Tm (Mivo) Tj 2 Tr 0 -4 Td [(a) 120 (b)] TJ ET\n",
                 {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"})},
        {"hand-inline-picture",
         OnePage(SmallPage, "<< >>",
                 "q 20 0 0 12 2 2 cm BI /W 3 /H 2 /CS /RGB /BPC 8 ID\n" + inlinePixels + "\nEI Q\n")},
        {"hand-translucent-multiply",
         OnePage(SmallPage, "<< /ExtGState << /G1 5 0 R >> >>",
                 "0 0 1 rg 0 0 24 8 re f /G1 gs 1 0 0 rg 0 4 24 12 re f 0 0 0 RG 4 w 0 0 m 24 16 l S\n",
                 {"<< /Type /ExtGState /ca 0.5 /CA 0.25 /BM /Multiply >>"})},
        {"hand-axial-shading",
         OnePage(SmallPage, "<< /Shading << /S1 5 0 R >> >>", "q 2 2 20 12 re W n /S1 sh Q\n",
                 {"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 24 0] /Extend [true true] /Function << "
                  "/FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>"})},
    };
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_pdf_seeds <folder>\n");
        return 2;
    }
    // The fonts of the text seed.
    QGuiApplication application(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/pdf");
    if (!QDir().mkpath(folder))
        return 1;
    for (const sSeed& seed : Seeds()) {
        QFile file(folder + QLatin1Char('/') + QLatin1String(seed.name));
        if (seed.bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(seed.bytes) != seed.bytes.size()) {
            std::fprintf(stderr, "make_pdf_seeds: cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
    }
    return 0;
}
