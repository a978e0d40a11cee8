/*
 * Checks HasCyclicPageTree, which tells from a PDF file's bytes whether its page tree loops back
 * on itself. One test runs a table of small files, nearly all put together by hand, and compares
 * each answer with the expected one. The other feeds it cut-off and unterminated input, where
 * returning at all is a large part of what is tested.
 */
#include <gtest/gtest.h>

#include "PdfFixtures.h"

#include "pdf/PdfPageTree.h"

#include <QByteArray>

#include <zlib.h>

#include <vector>

namespace {
// Names object 2 as the root of the page tree, so the rows build their trees around that number.
const QByteArray Catalog = "<< /Type /Catalog /Pages 2 0 R >>";
// The /Parent link leads back up to the root. The sound rows contain it too, so it must not count
// as a cycle.
const QByteArray Page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 24 16] >>";

// An object stream holding the objects with the numbers given, Flate-compressed or as it is.
QByteArray ObjectStream(const std::vector<std::pair<int, QByteArray>>& objects, bool compressed)
{
    QByteArray header;
    QByteArray bodies;
    // The header lists each object's number and its offset among the bodies, taken before the body
    // is added. Objects 2 and 4, the first 41 characters long plus a line break, give "2 0 4 42 ",
    // and /First is then 9.
    for (const auto& object : objects) {
        header += QByteArray::number(object.first) + " " + QByteArray::number(bodies.size()) + " ";
        bodies += object.second + "\n";
    }
    QByteArray contents = header + bodies;
    QByteArray entries =
        " /Type /ObjStm /N " + QByteArray::number(int(objects.size())) + " /First " + QByteArray::number(header.size());
    if (compressed) {
        // compressBound gives the worst case for the buffer; compress then sets size to the bytes
        // really written, and the array is cut to that. /First still counts in the uncompressed
        // contents.
        uLongf size = compressBound(uLong(contents.size()));
        QByteArray packed(int(size), '\0');
        compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(contents.constData()),
                 uLong(contents.size()));
        packed.resize(int(size));
        contents = packed;
        entries += " /Filter /FlateDecode";
    }
    return Stream(contents, entries);
}
} // namespace

// Qt's PDF module never returns from loading a file whose page tree is its own descendant, wherever the file puts
// the link; sound trees pass, pages shared by two nodes included.
TEST(PdfPageTree, CyclesAreFoundWhereverTheFileWritesTheLink)
{
    // Only a node that can be reached from itself makes a cycle, so a page met twice along
    // separate branches is sound. In /K#69ds the #69 is a hexadecimal escape for "i", which makes
    // the key /Kids. The last row has a string with nested and escaped parentheses and then a
    // comment, and the brackets in both must be skipped to find the real /Kids.
    const struct
    {
        const char* name;
        QByteArray file;
        bool cyclic;
    } rows[] = {
        {"written by Qt", PdfFixtures::WritePdf(std::vector<PdfFixtures::sPage>{{QSizeF(24, 16)}, {QSizeF(32, 16)}}),
         false},
        {"one page", HandWritten({Catalog, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", Page}), false},
        {"a page under two nodes",
         HandWritten({Catalog, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                      "<< /Type /Pages /Kids [5 0 R] /Count 1 >>", "<< /Type /Pages /Kids [5 0 R] /Count 1 >>", Page}),
         false},
        {"its own kid", HandWritten({Catalog, "<< /Type /Pages /Kids [2 0 R] /Count 1 >>", Page}), true},
        {"its own kid after a page", HandWritten({Catalog, "<< /Type /Pages /Kids [3 0 R 2 0 R] /Count 2 >>", Page}),
         true},
        {"two nodes each other's kid",
         HandWritten({Catalog, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                      "<< /Type /Pages /Kids [2 0 R] /Count 1 >>"}),
         true},
        {"kids array an object of its own",
         HandWritten({Catalog, "<< /Type /Pages /Kids 3 0 R /Count 1 >>", "[2 0 R]"}), true},
        {"key written with an escape", HandWritten({Catalog, "<< /Type /Pages /K#69ds [2 0 R] /Count 1 >>", Page}),
         true},
        {"kid written in place",
         HandWritten({Catalog, "<< /Type /Pages /Kids [<< /Type /Pages /Kids [2 0 R] >>] /Count 1 >>", Page}), true},
        {"nodes in a compressed object stream",
         HandWritten({Catalog, ObjectStream({{2, "<< /Type /Pages /Kids [4 0 R] /Count 1 >>"},
                                             {4, "<< /Type /Pages /Kids [2 0 R] /Count 1 >>"}},
                                            true)}),
         true},
        {"nodes in a plain object stream",
         HandWritten({Catalog, ObjectStream({{2, "<< /Type /Pages /Kids [2 0 R] /Count 1 >>"}}, false)}), true},
        {"sound nodes in a compressed object stream",
         HandWritten({Catalog, ObjectStream({{2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"}, {3, Page}}, true)}),
         false},
        {"strings and comments holding brackets",
         HandWritten({Catalog, "<< /Type /Pages /T (a (b) ] >> \\) c) % ]>>\n /Kids [2 0 R] /Count 1 >>", Page}), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(HasCyclicPageTree(row.file), row.cyclic);
    }
}

// Truncated and unterminated objects end the scan, never the program, and strings that never close cannot make it
// read the rest of the file once per object.
TEST(PdfPageTree, BrokenFilesEndTheScan)
{
    const QByteArray cyclic = HandWritten({Catalog, "<< /Type /Pages /Kids [2 0 R] /Count 1 >>", Page});
    // Every proper prefix is tried, the empty one included. The answers are ignored, since they
    // depend on where the cut falls.
    for (int length = 0; length < cyclic.size(); ++length)
        HasCyclicPageTree(cyclic.left(length));

    // Each string opens inside the one before and none closes, so reading every object's string to
    // its end would take time quadratic in the file's size. The expected answer is true although
    // no page tree is written here.
    QByteArray unclosed;
    for (int i = 1; i <= 20000; ++i)
        unclosed += QByteArray::number(i) + " 0 obj (";
    EXPECT_TRUE(HasCyclicPageTree(unclosed));
    // About a million nested arrays outside any object: a parser that recursed into each would run
    // out of stack.
    EXPECT_FALSE(HasCyclicPageTree(QByteArray(1 << 20, '[')));
}
