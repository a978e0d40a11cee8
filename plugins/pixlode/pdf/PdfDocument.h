#pragma once

#include <QBuffer>
#include <QSizeF>
#include <QString>

#include <memory>

class QByteArray;
class QPdfDocument;

// One open PDF document over Qt's PDF module, living on the stack of one load. QtPdf serialises its own library
// calls, so documents on several threads need no lock of ours.
class PdfDocument
{
public:
    PdfDocument();
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    // Closes any open document and opens the bytes, of which it keeps a copy while it stays open. False when they
    // do not give a ready document (damaged, wrong password); nothing is open then.
    bool Open(const QByteArray& data, const QString& password);
    void Close();

    // 0 without a document.
    int GetPageCount() const;
    // The page's width and height in points (1/72 inch); (0, 0) without a document or for an index outside 0 to
    // count - 1.
    QSizeF GetPageSize(int index) const;
    // Draws the page scaled to width x height pixels, without annotations, source-over onto the pixels, which hold
    // the background as R, G, B, A bytes with straight alpha, rows stride bytes apart. False without a document,
    // for an index outside 0 to count - 1 or when the page cannot be drawn; the pixels are unchanged then.
    // Requires width, height >= 1, stride >= 4 x width and pixels of stride x height bytes.
    bool RenderPage(int index, int width, int height, int stride, uchar* pixels);
    // The same onto a background of one colour (R, G, B, A bytes), rows 4 x width bytes apart, composited in bands on
    // the thread pool: every pixel is written and none read, so the pixels may hold anything before. Where the page
    // cannot be drawn the pixels take the background, and the result is false.
    bool RenderPageOver(int index, int width, int height, const uchar* background, uchar* pixels);

private:
    // Holds the copy of the bytes; declared before the document, which reads it until it is destroyed.
    QBuffer m_buffer;
    // Null when no document is open.
    std::unique_ptr<QPdfDocument> m_pDocument;
};

// Scales both sides down, keeping the shape, so that the longer one is at most the limit (integer division);
// sides within it stay. Requires width, height >= 0 and limit >= 1.
void FitWithin(int& width, int& height, int limit);
