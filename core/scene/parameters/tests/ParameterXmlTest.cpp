/*
 * Checks the text the parameter classes write to an XML element and the value they hold after
 * reading one. The fixture supplies both halves: Written runs WriteXml on a throwaway document and
 * returns the element's text, and Parent builds the element that ReadXml searches. The tests
 * compare these with exact text, clamped values and the result of ReadXml. The file name tests
 * also pass a saving or loading context, whose folder is the base for relative paths.
 */
#include "scene/parameters/BooleanParameterImpl.h"
#include "scene/parameters/ColorParameterImpl.h"
#include "scene/parameters/EnumParameterImpl.h"
#include "scene/parameters/FileNameParameterImpl.h"
#include "scene/parameters/IntegerParameterImpl.h"
#include "scene/parameters/ScalarParameterImpl.h"
#include "scene/parameters/StringParameterImpl.h"
#include "scene/parameters/Vec2ParameterImpl.h"
#include "scene/parameters/Vec3ParameterImpl.h"

#include "GlmPrinters.h"
#include "QtPrinters.h"
#include "RecordingOwner.h"

#include "IApplicationContext.h"
#include "IModelLoader.h"
#include "IModelSaver.h"
#include "ParameterIds.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

class ParameterXml : public ::testing::Test
{
protected:
    // The text of the element the parameter wrote, or a null string when it wrote none.
    template <typename Parameter, typename... Context>
    QString Written(const Parameter& parameter, const Context&... context)
    {
        // A new document for each call, so a second write in the same test can't pick up the
        // element of the first.
        QDomDocument document;
        QDomElement root = document.createElement(QStringLiteral("root"));
        document.appendChild(root);
        parameter.WriteXml(document, root, "value", context...);
        const QDomElement element = root.firstChildElement(QStringLiteral("value"));
        return element.isNull() ? QString() : element.text();
    }

    // A parent holding <value>text</value>, or nothing when text is null.
    QDomElement Parent(const QString& text)
    {
        QDomElement root = m_document.createElement(QStringLiteral("root"));
        m_document.appendChild(root);
        // Null and empty differ here: QString() leaves the root childless, which is how the tests
        // stage a missing element, while an empty but non-null string would still add one.
        if (!text.isNull()) {
            QDomElement element = m_document.createElement(QStringLiteral("value"));
            element.appendChild(m_document.createTextNode(text));
            root.appendChild(element);
        }
        return root;
    }

    // A member and not a local of Parent, so that the elements handed to a test keep their
    // document until the test ends.
    QDomDocument m_document;
    // GoogleTest builds a new fixture for each test, so the recorded ids start empty in each of
    // them.
    RecordingOwner m_owner;
};

} // namespace

TEST_F(ParameterXml, ColorIsWrittenAsVectorTextAndReadKeepsAlpha)
{
    ColorParameterImpl color(glm::vec3(0.5f), ParameterIds::SceneBackgroundColor, &m_owner);
    // Three equal components collapse to one number. The alpha of 1 is not in the text; with it
    // the components would differ and four numbers would be needed.
    EXPECT_EQ(Written(color), QStringLiteral("0.5"));

    color.SetValueNoUndo(glm::vec4(1.0f, 1.0f, 1.0f, 0.25f));
    QSignalSpy changed(&color, &IParameter::changed);
    // Two numbers are too few for three components, so the first one, 0.2, fills all of them and
    // 0.4 is dropped. The text has no alpha, so the 0.25 set above stays.
    EXPECT_TRUE(color.ReadXml(Parent(QStringLiteral("0.2 0.4")), "value"));
    EXPECT_EQ(color.GetValue(), glm::vec4(0.2f, 0.2f, 0.2f, 0.25f));
    // The spy was made after SetValueNoUndo, so the count covers the read alone: reading a
    // document does not emit changed.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(color.ReadXml(Parent(QString()), "value"));
}

TEST_F(ParameterXml, ScalarIsWrittenScaledAndReadBackClamped)
{
    // The last argument is the factor from the shown value to the internal one: 50 * 0.01 = 0.5.
    // The XML holds the internal value.
    ScalarParameterImpl percent(50.0f, 0.0f, 100.0f, 1, ParameterIds::SceneBackgroundBlur, &m_owner, 0.01f);
    EXPECT_EQ(Written(percent), QStringLiteral("0.5"));

    EXPECT_TRUE(percent.ReadXml(Parent(QStringLiteral("0.25")), "value"));
    EXPECT_FLOAT_EQ(percent.GetValue(), 25.0f);
    EXPECT_FLOAT_EQ(percent.GetInternalValue(), 0.25f);

    // 3 / 0.01 is 300, which is clamped to the maximum of 100. The read still counts as a success.
    EXPECT_TRUE(percent.ReadXml(Parent(QStringLiteral("3")), "value"));
    EXPECT_FLOAT_EQ(percent.GetValue(), 100.0f);
    EXPECT_FALSE(percent.ReadXml(Parent(QStringLiteral("nothing")), "value"));
    EXPECT_FLOAT_EQ(percent.GetValue(), 100.0f);
}

TEST_F(ParameterXml, IndicesAndIntegersAreClampedEvenWhenTheElementIsMissing)
{
    static const char* const Options[] = {"A", "B", nullptr};
    // The list ends at nullptr, so the valid indices are 0 and 1. The initial 7 must have come
    // down to 1 by the time the failed read returns.
    EnumParameterImpl choice(7, Options, ParameterIds::SceneBackgroundMode, &m_owner);
    EXPECT_FALSE(choice.ReadXml(Parent(QString()), "value"));
    EXPECT_EQ(choice.GetValue(), 1);
    EXPECT_TRUE(choice.ReadXml(Parent(QStringLiteral("-4")), "value"));
    EXPECT_EQ(choice.GetValue(), 0);
    EXPECT_EQ(Written(choice), QStringLiteral("0"));

    IntegerParameterImpl number(500, 0, 100, ParameterIds::MeshNodeRenderingPriority, &m_owner);
    // Text that isn't a number makes the read fail, yet the initial 500 still ends up at the
    // maximum of 100.
    EXPECT_FALSE(number.ReadXml(Parent(QStringLiteral("many")), "value"));
    EXPECT_EQ(number.GetValue(), 100);
    EXPECT_TRUE(number.ReadXml(Parent(QStringLiteral("42")), "value"));
    EXPECT_EQ(Written(number), QStringLiteral("42"));
}

TEST_F(ParameterXml, BooleanStringAndVectors)
{
    BooleanParameterImpl flag(true, ParameterIds::SceneFloorEnabled, &m_owner);
    EXPECT_EQ(Written(flag), QStringLiteral("1"));
    EXPECT_TRUE(flag.ReadXml(Parent(QStringLiteral("0")), "value"));
    EXPECT_FALSE(flag.GetValue());
    // Only numeric text is shown to be accepted: "yes" makes the read fail and is not taken as
    // true.
    EXPECT_FALSE(flag.ReadXml(Parent(QStringLiteral("yes")), "value"));
    EXPECT_FALSE(flag.GetValue());

    StringParameterImpl name(QStringLiteral("x"), ParameterIds::NodeName, &m_owner, nullptr);
    EXPECT_TRUE(name.ReadXml(Parent(QStringLiteral("Chair")), "value"));
    EXPECT_EQ(Written(name), QStringLiteral("Chair"));

    Vec2ParameterImpl offset(glm::vec2(1.0f, 2.0f), 2, ParameterIds::CalloutOffset, &m_owner);
    EXPECT_EQ(Written(offset), QStringLiteral("1 2"));
    // One number fills both components, the reverse of writing equal components as one number.
    EXPECT_TRUE(offset.ReadXml(Parent(QStringLiteral("3")), "value"));
    EXPECT_EQ(offset.GetValue(), glm::vec2(3.0f));
}

TEST_F(ParameterXml, NonFiniteVectorAndColorTextKeepsTheValue)
{
    struct Row
    {
        const char* name;
        const char* text;
    };
    // The middle row has a finite first number. It must neither be spread over the other
    // components nor be stored on its own: one non-finite component rejects the whole text.
    const Row rows[] = {{"NaN", "nan"}, {"Infinity", "1 inf 2"}, {"MinusInfinity", "-inf"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Vec3ParameterImpl position(glm::vec3(1.0f, 2.0f, 3.0f), 2, ParameterIds::NodePosition, &m_owner);
        position.ReadXml(Parent(QString::fromLatin1(row.text)), "value");
        EXPECT_EQ(position.GetValue(), glm::vec3(1.0f, 2.0f, 3.0f));

        ColorParameterImpl color(glm::vec3(0.5f), ParameterIds::SceneBackgroundColor2, &m_owner);
        color.ReadXml(Parent(QString::fromLatin1(row.text)), "value");
        EXPECT_EQ(color.GetValue(), glm::vec4(0.5f, 0.5f, 0.5f, 1.0f));

        // The range is wide and finite on purpose for the check below: clamping minus infinity
        // would give -1000, so a value of 5 shows that the text was rejected and not clamped.
        ScalarParameterImpl scalar(5.0f, -1000.0f, 1000.0f, 1, ParameterIds::SceneEnvironmentIntensity, &m_owner);
        scalar.ReadXml(Parent(QString::fromLatin1(row.text)), "value");
        EXPECT_EQ(scalar.GetValue(), 5.0f);
    }
}

TEST_F(ParameterXml, FileNamesAreWrittenInTheFormTheSavedDocumentReadsBack)
{
    // The test program's application object must implement IApplicationContext. The assertion
    // stops the test here, before the null pointer would be used.
    auto* application = qobject_cast<IApplicationContext*>(QCoreApplication::instance());
    ASSERT_TRUE(application);
    const QString library = application->GetResourcesFolder().filePath(QStringLiteral("Library/wood.png"));

    sModelSavingContext saving;
    saving.folder = QStringLiteral("/work/scenes");
    // Maps the path of a collected resource to the name it gets beside the saved document.
    saving.resources.insert(QStringLiteral("/elsewhere/collected.png"), QStringLiteral("collected-1.png"));

    struct Row
    {
        const char* name;
        QString path;
        QString stored;
        QString written; // null: no element
    };
    // The stored form is fixed when the value is set: a path under the resources folder turns into
    // a mivo URL at once. The other choices fall at writing: a collected file takes its mapped
    // name, and a path under saving.folder loses that prefix, so /work/scenes/maps/a.png becomes
    // maps/a.png.
    const Row rows[] = {
        {"Empty", QString(), QString(), QString()},
        {"InTheResourcesFolder", library, QStringLiteral("mivo:///Library/wood.png"),
         QStringLiteral("mivo:///Library/wood.png")},
        {"Collected", QStringLiteral("/elsewhere/collected.png"), QStringLiteral("/elsewhere/collected.png"),
         QStringLiteral("collected-1.png")},
        {"BesideTheDocument", QStringLiteral("/work/scenes/maps/a.png"), QStringLiteral("/work/scenes/maps/a.png"),
         QStringLiteral("maps/a.png")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FileNameParameterImpl file({{QStringLiteral("PNG files"), {QStringLiteral("png")}}},
                                   ParameterIds::TextureFileName, &m_owner);
        file.SetValueNoUndo(row.path);
        EXPECT_EQ(file.GetValue(), row.stored);
        EXPECT_EQ(Written(file, saving), row.written);
    }
}

TEST_F(ParameterXml, FileNameIsResolvedAgainstTheFolderOfTheFileRead)
{
    sModelLoadingContext loading;
    loading.folder = QStringLiteral("/work/scenes");
    FileNameParameterImpl file({}, ParameterIds::TextureFileName, &m_owner);

    // The relative path is joined to loading.folder, which undoes the shortening done on saving.
    // The mivo URL below is kept as it is, whatever the folder.
    EXPECT_TRUE(file.ReadXml(Parent(QStringLiteral("maps/a.png")), "value", loading));
    EXPECT_EQ(file.GetValue(), QStringLiteral("/work/scenes/maps/a.png"));
    EXPECT_TRUE(file.ReadXml(Parent(QStringLiteral("mivo:///Library/wood.png")), "value", loading));
    EXPECT_EQ(file.GetValue(), QStringLiteral("mivo:///Library/wood.png"));
    // Neither read reported a change to the owner.
    EXPECT_TRUE(m_owner.ChangedIds().empty());
}
