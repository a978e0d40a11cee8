/*
 * Checks the free functions that convert vectors, numbers and flags to text, XML and variant maps
 * and back, and two file helpers. Input that can't be used leaves the output as it was or yields
 * the caller's fallback, so the tests begin with recognisable values such as 9 or "old" and look
 * for them afterwards. Text conversion is lossy for long numbers, and the tests pin down the exact
 * text for that reason.
 */
#include "scene/parameters/ValueConversions.h"

#include "GlmPrinters.h"
#include "QtPrinters.h"

#include <QDomDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Builds <root><tag>text</tag></root>. Returning by value is cheap, as a QDomDocument is a handle
// to shared data.
QDomDocument DocumentWith(const QString& tag, const QString& text)
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("root"));
    document.appendChild(root);
    QDomElement child = document.createElement(tag);
    child.appendChild(document.createTextNode(text));
    root.appendChild(child);
    return document;
}

} // namespace

TEST(ValueConversions, VectorTextReadsOneNumberForEveryComponentWhenTheRestIsIncomplete)
{
    // Three different components, so that a partly filled or reordered result can't pass for the
    // fallback.
    const glm::vec3 fallback(7.0f, 8.0f, 9.0f);
    struct Row
    {
        const char* name;
        const char* text;
        glm::vec3 expected;
    };
    // The count of leading numbers decides. With "1 2" the third is missing, so 1 fills the whole
    // vector; with "1 2 3 x" three were found and the rest is not looked at. The fallback is used
    // when not even the first can be read.
    const Row rows[] = {
        {"OneNumber", "2", glm::vec3(2.0f)},
        {"TwoNumbersOfThree", "1 2", glm::vec3(1.0f)},
        {"TrailingWordsIgnored", "1 2 3 x", glm::vec3(1.0f, 2.0f, 3.0f)},
        {"ExtraWhitespace", "  0.5\t-1\n 4 ", glm::vec3(0.5f, -1.0f, 4.0f)},
        {"Empty", "", fallback},
        {"NotANumber", "abc", fallback},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Vec3FromString(QString::fromLatin1(row.text), fallback), row.expected);
    }
    EXPECT_EQ(Vec2FromString(QStringLiteral("3 4"), glm::vec2(0.0f)), glm::vec2(3.0f, 4.0f));
    // Three numbers for four components: the result is the first number everywhere, not 1 2 3 with
    // a filler.
    EXPECT_EQ(Vec4FromString(QStringLiteral("1 2 3"), glm::vec4(0.0f)), glm::vec4(1.0f));
}

TEST(ValueConversions, VectorTextWritesOneNumberWhenAllComponentsAreEqual)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(Vec2ToString(glm::vec2(0.5f, 0.5f)), QStringLiteral("0.5"));
    EXPECT_EQ(Vec2ToString(glm::vec2(1.0f, 2.0f)), QStringLiteral("1 2"));
    EXPECT_EQ(Vec3ToString(glm::vec3(0.1f, 0.2f, 0.3f)), QStringLiteral("0.1 0.2 0.3"));
    // Numbers are written with six significant digits, so 1234567 loses its last one and reads
    // back as 1234570.
    EXPECT_EQ(Vec3ToString(glm::vec3(1234567.0f)), QStringLiteral("1.23457e+06"));
    EXPECT_EQ(Vec4ToString(glm::vec4(1.0f, 2.0f, 3.0f, 4.0f)), QStringLiteral("1 2 3 4"));
    // NaN is not equal to itself, so the test for equal components fails and both are written out.
    EXPECT_EQ(Vec2ToString(glm::vec2(nan, nan)), QStringLiteral("nan nan"));
}

TEST(ValueConversions, VariantMapVectorNeedsExactlyItsComponentCount)
{
    QVariantMap map;
    Vec4ToVariantMap(map, QStringLiteral("four"), glm::vec4(1.0f, 2.0f, 3.0f, 4.0f));
    Vec3ToVariantMap(map, QStringLiteral("three"), glm::vec3(1.0f, 2.0f, 3.0f));
    // The right length but a word in first place, to tell a wrong count from a wrong element.
    map.insert(QStringLiteral("words"), QVariantList{QStringLiteral("x"), 2.0f, 3.0f});
    const glm::vec3 fallback(-1.0f);

    // The elements are stored as float and not widened to double.
    EXPECT_EQ(map.value(QStringLiteral("three")).toList().first().userType(), int(QMetaType::Float));
    EXPECT_EQ(Vec3FromVariantMap(map, QStringLiteral("three"), fallback), glm::vec3(1.0f, 2.0f, 3.0f));
    // A list of four is not cut down to three: any other length gives the fallback.
    EXPECT_EQ(Vec3FromVariantMap(map, QStringLiteral("four"), fallback), fallback);
    EXPECT_EQ(Vec3FromVariantMap(map, QStringLiteral("missing"), fallback), fallback);
    // The length fits, so the list is used. "x" doesn't convert to a number and becomes 0, and the
    // fallback of -1 plays no part.
    EXPECT_EQ(Vec3FromVariantMap(map, QStringLiteral("words"), fallback), glm::vec3(0.0f, 2.0f, 3.0f));
    EXPECT_EQ(Vec4FromVariantMap(map, QStringLiteral("four"), glm::vec4(0.0f)), glm::vec4(1.0f, 2.0f, 3.0f, 4.0f));

    const int ints[3] = {4, 5, 6};
    IntsToVariantMap(map, QStringLiteral("ints"), ints, 3);
    int read[3] = {0, 0, 0};
    // The list holds three numbers and two are asked for, so nothing is copied, not even the first
    // two.
    IntsFromVariantMap(map, QStringLiteral("ints"), read, 2);
    EXPECT_EQ(read[0], 0) << "a list of another length leaves the array alone";
    IntsFromVariantMap(map, QStringLiteral("ints"), read, 3);
    EXPECT_EQ(read[2], 6);
    const float floats[2] = {0.25f, 0.5f};
    FloatsToVariantMap(map, QStringLiteral("floats"), floats, 2);
    float readFloats[2] = {0.0f, 0.0f};
    FloatsFromVariantMap(map, QStringLiteral("floats"), readFloats, 2);
    EXPECT_EQ(readFloats[1], 0.5f);
}

TEST(ValueConversions, XmlFloatAppliesTheFactorOrLeavesTheOutputAlone)
{
    float value = 9.0f;
    // 50 * 0.01 = 0.5. The factor is applied to the number read. The temporary document lives
    // until the end of the full expression, so its element is valid during the call.
    EXPECT_TRUE(ReadXmlFloat(value, DocumentWith(QStringLiteral("v"), QStringLiteral("50")).documentElement(), "v",
                             0.01f));
    EXPECT_FLOAT_EQ(value, 0.5f);

    // Set back to 9 once for both failures below: text that isn't a number, and an element of
    // another name.
    value = 9.0f;
    EXPECT_FALSE(ReadXmlFloat(value, DocumentWith(QStringLiteral("v"), QStringLiteral("abc")).documentElement(), "v",
                              1.0f));
    EXPECT_FALSE(ReadXmlFloat(value, DocumentWith(QStringLiteral("w"), QStringLiteral("1")).documentElement(), "v",
                              1.0f));
    EXPECT_EQ(value, 9.0f);
}

TEST(ValueConversions, XmlValuesRoundTrip)
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("root"));
    document.appendChild(root);
    WriteXmlBool(document, root, "b", true);
    WriteXmlInt(document, root, "i", -12);
    // Checked by its text only, since six digits can't bring 1234567 back.
    WriteXmlFloat(document, root, "f", 1234567.0f);
    // Markup characters go in as plain text. The values travel through DOM nodes in memory and the
    // document is not serialised here.
    WriteXmlString(document, root, "s", QStringLiteral("a <b>"));
    WriteXmlVec2(document, root, "v2", glm::vec2(1.0f, 2.0f));
    WriteXmlVec3(document, root, "v3", glm::vec3(0.5f));
    WriteXmlVec4(document, root, "v4", glm::vec4(1.0f, 2.0f, 3.0f, 4.0f));
    // The alpha differs from the other components and from the 0 that color starts with, so the
    // comparison below shows that it is carried along.
    WriteXmlColor(document, root, "c", glm::vec4(0.25f, 0.5f, 1.0f, 0.5f));
    WriteXmlAttributeBool(root, "flag", true);

    EXPECT_EQ(root.firstChildElement(QStringLiteral("b")).text(), QStringLiteral("1"));
    EXPECT_EQ(root.firstChildElement(QStringLiteral("f")).text(), QStringLiteral("1.23457e+06"));
    EXPECT_EQ(root.firstChildElement(QStringLiteral("v3")).text(), QStringLiteral("0.5"));

    bool flag = false;
    int number = 0;
    QString text;
    glm::vec2 v2(0.0f);
    glm::vec3 v3(0.0f);
    glm::vec4 v4(0.0f);
    glm::vec4 color(0.0f);
    EXPECT_TRUE(ReadXmlBool(flag, root, "b"));
    EXPECT_TRUE(ReadXmlInt(number, root, "i"));
    EXPECT_TRUE(ReadXmlString(text, root, "s"));
    // The vector and color readers are judged by the values they fill in, which all start at 0.
    ReadXmlVec2(v2, root, "v2");
    ReadXmlVec3(v3, root, "v3");
    ReadXmlVec4(v4, root, "v4");
    ReadXmlColor(color, root, "c");
    EXPECT_TRUE(flag);
    EXPECT_EQ(number, -12);
    EXPECT_EQ(text, QStringLiteral("a <b>"));
    EXPECT_EQ(v2, glm::vec2(1.0f, 2.0f));
    EXPECT_EQ(v3, glm::vec3(0.5f));
    EXPECT_EQ(v4, glm::vec4(1.0f, 2.0f, 3.0f, 4.0f));
    EXPECT_EQ(color, glm::vec4(0.25f, 0.5f, 1.0f, 0.5f));
    EXPECT_TRUE(ReadXmlAttributeBool(root, "flag", false));
    // A missing attribute gives the default passed in. It is true here, so the result can't come
    // from a plain false.
    EXPECT_TRUE(ReadXmlAttributeBool(root, "missing", true));

    // A missing element leaves the vector as it was.
    glm::vec3 untouched(3.0f);
    ReadXmlVec3(untouched, root, "missing");
    EXPECT_EQ(untouched, glm::vec3(3.0f));
}

TEST(ValueConversions, TryReadAllFileReportsAMissingFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile file(folder.filePath(QStringLiteral("data.bin")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("abc");
    // Closing flushes the buffered bytes, which the read below depends on.
    file.close();

    QByteArray content("old");
    EXPECT_FALSE(TryReadAllFile(content, folder.filePath(QStringLiteral("missing.bin"))));
    // A failed read must not clear the caller's buffer.
    EXPECT_EQ(content, QByteArray("old"));
    EXPECT_TRUE(TryReadAllFile(content, file.fileName()));
    EXPECT_EQ(content, QByteArray("abc"));
}

TEST(ValueConversions, UniqueFileNamesNumberLaterClashesInPathOrder)
{
    struct Row
    {
        const char* name;
        // A set has no order of its own, so the numbering has to come from sorting the paths.
        QSet<QString> paths;
        QMap<QString, QString> expected;
    };
    // The first path in sorted order keeps its name and later clashes get -1, -2 and so on. Names
    // are compared without case but keep their own spelling. The number follows the part before
    // the first dot, and just the last suffix is put back: a.tar.gz becomes a-1.gz. The dot is
    // added even without a suffix, giving "README-1.". Names already given out count too: /b/x.png
    // takes x-1.png, so /c/x-1.png becomes x-1-1.png.
    const Row rows[] = {
        {"ClashIgnoresCase",
         {"/b/Wood.PNG", "/a/wood.png"},
         {{"/a/wood.png", "wood.png"}, {"/b/Wood.PNG", "Wood-1.PNG"}}},
        {"ThreeOfOneName",
         {"/c/tex.png", "/a/tex.png", "/b/tex.png"},
         {{"/a/tex.png", "tex.png"}, {"/b/tex.png", "tex-1.png"}, {"/c/tex.png", "tex-2.png"}}},
        {"SeveralDots", {"/a/a.tar.gz", "/b/a.tar.gz"}, {{"/a/a.tar.gz", "a.tar.gz"}, {"/b/a.tar.gz", "a-1.gz"}}},
        {"NoSuffix", {"/a/README", "/b/README"}, {{"/a/README", "README"}, {"/b/README", "README-1."}}},
        {"NumberTakenAlready",
         {"/a/x.png", "/b/x.png", "/c/x-1.png"},
         {{"/a/x.png", "x.png"}, {"/b/x.png", "x-1.png"}, {"/c/x-1.png", "x-1-1.png"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MakeUniqueFileNames(row.paths), row.expected);
    }
}
