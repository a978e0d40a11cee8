/*
 * Checks how the material presenter treats URLs dropped on its list, both links to materials of
 * the document and files from disk. The fixture first saves two materials of a second document to
 * a temporary folder, so that a drop has real files to import. The tests then ask canDropUrls for
 * a verdict or call dropUrls, and read the outcome from the material names, the current material,
 * the undo stack and the error lines.
 */
#include "MaterialInfoFixture.h"
#include "SceneTreeFixture.h"

#include "DroppedMaterial.h"

#include "IModelSaver.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

namespace {

QUrl FileUrl(const QString& path)
{
    return QUrl::fromLocalFile(path);
}

QUrl Link(const QString& key)
{
    // The key goes into the path, where QUrl keeps capitals; as a host, "Gold" would turn into
    // "gold".
    return QUrl("mivo://material/" + key);
}

} // namespace

// Material files for the drops, written in a folder of the test: "First.mivoMaterial" and "Second.mivoMaterial"
// hold materials of those names.
class MaterialDropTest : public MaterialInfoTest
{
protected:
    void SetUp() override
    {
        MaterialInfoTest::SetUp();
        ASSERT_TRUE(m_folder.isValid());
        // A second document makes the materials, so the one under test keeps its four names and an
        // empty undo history; it is freed when SetUp returns.
        const std::unique_ptr<ICoreInstance> source = CreateDocument();
        for (const char* name : {"First", "Second"}) {
            IMaterial* material = source->GetScene()->GetMaterialManager()->CreateMaterial(name);
            Write(QString(name) + ".mivoMaterial", material->SaveToXml(sModelSavingContext()));
        }
        Attach();
    }

    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QUrl File(const QString& name) const { return FileUrl(m_folder.filePath(name)); }

    QTemporaryDir m_folder;
};

TEST_F(MaterialDropTest, AcceptsOtherMaterialsLinksMaterialFilesAndMeasuredTables)
{
    struct sCase
    {
        const char* name;
        QList<QUrl> urls;
        bool accepted;
    };
    // The test writes no files under /tmp: the verdict has to come from the name's ending, in
    // capitals or not. A picture is passed over in favour of a later material file, whereas a link
    // settles the matter by itself, so the floor's link refuses the drop even with a usable file
    // behind it.
    const sCase cases[] = {
        {"the floor's link", {Link("Floor")}, false},
        {"a picture", {FileUrl("/tmp/x.png")}, false},
        {"nothing", {}, false},
        {"another material's link", {Link("Gold")}, true},
        {"a material file in capitals", {FileUrl("/tmp/x.MIVOMATERIAL")}, true},
        {"a measured table", {FileUrl("/tmp/x.txt")}, true},
        {"a measured table in capitals", {FileUrl("/tmp/x.IOR")}, true},
        {"a picture, then a material file", {FileUrl("/tmp/x.png"), FileUrl("/tmp/x.mivoMaterial")}, true},
        {"the first link decides alone", {Link("Floor"), FileUrl("/tmp/x.mivoMaterial")}, false},
    };
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(m_pPresenter->canDropUrls(row.urls, 2), row.accepted);
    }
}

TEST_F(MaterialDropTest, FilesGoToTheClampedIndexTheLastOneFirstAndCurrent)
{
    // First goes in at row 3, then Second at the same row, which pushes First down to row 4. Each
    // import is an undo step of its own, hence the two undos below.
    m_pPresenter->dropUrls({File("First.mivoMaterial"), File("Second.mivoMaterial")}, 3);
    EXPECT_EQ(Names(), QStringList({"Floor", "Gold", "Layered", "Second", "First", "Spare"}));
    ASSERT_NE(m_pPresenter->GetCurrentMaterial(), nullptr);
    EXPECT_EQ(m_pPresenter->GetCurrentMaterial()->GetName(), "Second");
    Undo()->undo();
    Undo()->undo();
    ASSERT_EQ(Names(), QStringList({"Floor", "Gold", "Layered", "Spare"}));

    // Row 0 stays with Floor, so 0 and -5 are raised to 1; 99 is lowered to 4, the end of the four
    // materials.
    const std::pair<int, QStringList> placements[] = {
        {0, {"Floor", "First", "Gold", "Layered", "Spare"}},
        {-5, {"Floor", "First", "Gold", "Layered", "Spare"}},
        {4, {"Floor", "Gold", "Layered", "Spare", "First"}},
        {99, {"Floor", "Gold", "Layered", "Spare", "First"}},
    };
    for (const auto& [index, names] : placements) {
        SCOPED_TRACE(index);
        m_pPresenter->dropUrls({File("First.mivoMaterial")}, index);
        EXPECT_EQ(Names(), names);
        EXPECT_EQ(m_pPresenter->GetCurrentMaterial()->GetName(), "First");
        Undo()->undo();
    }
}

TEST_F(MaterialDropTest, LinkMovesItsMaterialAboveTheDropRowAndMakesItCurrent)
{
    m_pPresenter->SetCurrentMaterial(m_pGold);
    TakeRootCalls();

    // For a link the index works differently from a file's: Spare, in row 3, lands in row 1 with
    // index 2, above Gold.
    m_pPresenter->dropUrls({Link("Spare")}, 2);

    EXPECT_EQ(Names(), QStringList({"Floor", "Spare", "Gold", "Layered"}));
    EXPECT_EQ(m_pPresenter->GetCurrentMaterial(), m_pSpare);
    // The move's rebuilds show Gold's rows first.
    const QStringList calls = TakeRootCalls();
    ASSERT_GE(calls.size(), 2);
    EXPECT_EQ(calls.mid(calls.size() - 2), QStringList({"setMaterial 1", "setMaterialLayer 1"}));
    EXPECT_EQ(Undo()->count(), 1);

    m_pPresenter->dropUrls({Link("Missing")}, 2);
    EXPECT_EQ(Names(), QStringList({"Floor", "Spare", "Gold", "Layered"}));
    EXPECT_EQ(Undo()->count(), 1);
}

TEST_F(MaterialDropTest, FilesThatCannotBeImportedAreSkippedWithAnErrorLine)
{
    const QString large = m_folder.filePath("Large.mivoMaterial");
    {
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One byte above the limit; resize sets the length without the test having to write that
        // much.
        ASSERT_TRUE(file.resize(MaxDroppedMaterialBytes + 1));
    }
    const QString foreign = Write("Scene.mivoMaterial", "<scene><material/></scene>");
    const QString missing = m_folder.filePath("Missing.mivoMaterial");
    ErrorLines errors;
    ErrorLines::Lines().clear();

    // The importable file comes last, so its import shows that the three failures before it do not
    // end the drop.
    m_pPresenter->dropUrls({FileUrl(missing), FileUrl(large), FileUrl(foreign), File("First.mivoMaterial")}, 99);

    EXPECT_EQ(Names(), QStringList({"Floor", "Gold", "Layered", "Spare", "First"}));
    EXPECT_EQ(m_pPresenter->GetCurrentMaterial()->GetName(), "First");
    const QStringList lines = ErrorLines::Lines();
    ASSERT_EQ(lines.size(), 3) << lines.join("\n").toStdString();
    EXPECT_TRUE(lines[0].contains(missing)) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains("Material file too large")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(large)) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains("Not a material file")) << lines[2].toStdString();
    EXPECT_TRUE(lines[2].contains(foreign)) << lines[2].toStdString();
}
