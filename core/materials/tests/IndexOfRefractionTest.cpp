/*
 * Checks that IndexOfRefractionImpl keeps its type, n, k and file name parameters consistent and
 * turns a wavelength into the right pair of n and k. The fixture builds scalar, complex or
 * measured indices through the undoable setters, so the RecordingOwner collects both the
 * notifications and the undo steps. Measured cases write a small table into a temporary folder,
 * pass its path to the file name parameter and read back the spectral table, interpolated values
 * or absorption. The XML cases send the same state through WriteXml and ReadXml, where the folder
 * in the context turns file names into relative ones and back.
 */
#include "materials/IndexOfRefractionImpl.h"

#include "LogCapture.h"
#include "RecordingOwner.h"
#include "TestDocument.h"
#include "TestFiles.h"

#include "IEnumParameter.h"
#include "IFileNameParameter.h"
#include "IModelLoader.h"
#include "IModelSaver.h"
#include "IScalarParameter.h"

#include <QDomDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The id belongs to the index as a whole: the owner is told 190 whether the type or k was edited.
constexpr int SpecularIndexId = 190;

// The expected enabled state of the four parameters. The tests fill it by position, so the order
// of the fields matters: {true, true, false, false} means type and n are enabled while k and file
// are not.
struct sFlags
{
    bool type;
    bool n;
    bool k;
    bool file;
};

// The checks are non-fatal, so one call reports every wrong flag. A failure shows a line in here
// and not the caller's, which matters in tests that call this more than once.
void ExpectEnabled(IndexOfRefractionImpl& index, sFlags expected)
{
    EXPECT_EQ(index.GetTypeParameter()->IsEnabled(), expected.type);
    EXPECT_EQ(index.GetNParameter()->IsEnabled(), expected.n);
    EXPECT_EQ(index.GetKParameter()->IsEnabled(), expected.k);
    EXPECT_EQ(index.GetFileNameParameter()->IsEnabled(), expected.file);
}

class IndexOfRefractionTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no index is built without
    // the application context.
    void SetUp() override { ASSERT_TRUE(TestApplicationContext()); }

    // A vendor table of "nm n k" rows.
    QString WriteTable(const QString& name, const QByteArray& rows)
    {
        const QString path = m_folder.filePath(name);
        // The header line is added here, so callers pass data rows alone, separated by tabs and
        // each ending in a newline.
        WriteFile(path, "Wavelength(nm)\tn\tk\n" + rows);
        return path;
    }

    // Uses the undoable SetValue, so a type change reaches the owner and its undo stack. Tests
    // that count ids or undo steps have to include these calls.
    void SetType(IndexOfRefractionImpl& index, int type) { index.GetTypeParameter()->SetValue(type); }

    // The file need not exist: several tests pass a path that was never written and work with the
    // empty table that results.
    std::unique_ptr<IndexOfRefractionImpl> Measured(const QString& path)
    {
        auto index = std::make_unique<IndexOfRefractionImpl>(SpecularIndexId, &m_owner);
        SetType(*index, IndexOfRefractionImpl::TypeMeasured);
        index->GetFileNameParameter()->SetValue(path);
        return index;
    }

    // k is set for a scalar too, although its parameter is disabled then. The Equals cases need
    // such a leftover k.
    std::unique_ptr<IndexOfRefractionImpl> Numeric(int type, float n, float k)
    {
        auto index = std::make_unique<IndexOfRefractionImpl>(SpecularIndexId, &m_owner);
        SetType(*index, type);
        index->GetNParameter()->SetValue(n);
        index->GetKParameter()->SetValue(k);
        return index;
    }

    QTemporaryDir m_folder;
    // A fixture member, so it outlives the indices created in the test bodies, which are given a
    // pointer to it. GoogleTest makes a new fixture for each test, so the recorded ids start out
    // empty.
    RecordingOwner m_owner;
};

TEST_F(IndexOfRefractionTest, ANewIndexIsAScalarOfOnePointFive)
{
    IndexOfRefractionImpl index(SpecularIndexId, &m_owner);
    EXPECT_EQ(index.GetTypeParameter()->GetValue(), 0);
    EXPECT_EQ(index.GetTypeParameter()->GetItemText(2), "Measured data");
    EXPECT_EQ(index.GetNParameter()->GetValue(), 1.5f);
    EXPECT_EQ(index.GetKParameter()->GetValue(), 0.0f);
    ExpectEnabled(index, {true, true, false, false});
    const sComplexIndex nk = index.GetNK(550.0f);
    EXPECT_EQ(nk.n, 1.5f);
    EXPECT_EQ(nk.k, 0.0f);
    // Setting up the defaults must not count as an edit, or later tests would find extra ids in
    // the list.
    EXPECT_TRUE(m_owner.ChangedIds().empty());
}

TEST_F(IndexOfRefractionTest, ParametersHaveTheirIdsRangesAndDecimals)
{
    IndexOfRefractionImpl index(SpecularIndexId, &m_owner);
    IScalarParameter* n = index.GetNParameter();
    IScalarParameter* k = index.GetKParameter();
    EXPECT_EQ(n->GetMin(), 0.01f);
    EXPECT_EQ(n->GetMax(), 100.0f);
    EXPECT_EQ(n->GetPrecision(), 3);
    EXPECT_EQ(k->GetMin(), 0.0f);
    EXPECT_EQ(k->GetMax(), 100.0f);
    EXPECT_EQ(k->GetPrecision(), 3);
    const QVector<sFileFilter> filters = index.GetFileNameParameter()->GetFileFilters();
    ASSERT_EQ(filters.size(), 4);
    EXPECT_EQ(filters[0].extensions, (QStringList{"txt", "csv", "yml"}));
    EXPECT_EQ(filters[1].extensions, QStringList{"txt"});
    EXPECT_EQ(filters[2].description, "Maxwell IOR files");
    EXPECT_EQ(filters[2].extensions, QStringList{"ior"});
    EXPECT_EQ(filters[3].description, "SOPRA IOR files");
    EXPECT_EQ(filters[3].extensions, QStringList{"nk"});
}

TEST_F(IndexOfRefractionTest, TheTypeDecidesWhichParametersAreEnabledAndTheOwnerHearsTheIndexId)
{
    IndexOfRefractionImpl index(SpecularIndexId, &m_owner);
    SetType(index, IndexOfRefractionImpl::TypeComplex);
    ExpectEnabled(index, {true, true, true, false});
    SetType(index, IndexOfRefractionImpl::TypeMeasured);
    ExpectEnabled(index, {true, false, false, true});
    index.GetKParameter()->SetValue(0.5f);
    // Two type edits and one k edit make three notifications. k is disabled at this point, yet
    // SetValue still changes it and tells the owner.
    EXPECT_EQ(m_owner.ChangedIds(), (std::vector<int>{SpecularIndexId, SpecularIndexId, SpecularIndexId}));
    // The two type edits merged into one step.
    m_owner.Stack().undo();
    // The first undo took back k. This one goes from measured straight to scalar, without a stop
    // at complex.
    m_owner.Stack().undo();
    EXPECT_EQ(index.GetTypeParameter()->GetValue(), IndexOfRefractionImpl::TypeScalar);
    ExpectEnabled(index, {true, true, false, false});
}

TEST_F(IndexOfRefractionTest, ATypeChangeFollowsTheTypeParametersOwnFlags)
{
    IndexOfRefractionImpl index(SpecularIndexId, &m_owner);
    index.SetEnabled(false);
    index.SetVisible(false);
    // Complex would normally enable and show k. Here k takes over the disabled and hidden state of
    // the type parameter instead.
    SetType(index, IndexOfRefractionImpl::TypeComplex);
    ExpectEnabled(index, {false, false, false, false});
    EXPECT_FALSE(index.GetKParameter()->IsVisible());
    index.SetVisible(true);
    EXPECT_TRUE(index.GetKParameter()->IsVisible());
    // Showing the index again brings back just what the current type uses, so the file name stays
    // hidden while the type is complex.
    EXPECT_FALSE(index.GetFileNameParameter()->IsVisible());
}

// A null argument stands for vacuum, that is n 1 and k 0. For a scalar the stored k is ignored, so
// n 1.5 with a leftover k of 0.3 equals a complex 1.5 with k 0, in both directions.
TEST_F(IndexOfRefractionTest, EqualsComparesWhatEachTypeMeans)
{
    const auto scalarOne = Numeric(IndexOfRefractionImpl::TypeScalar, 1.0f, 0.0f);
    const auto complexOne = Numeric(IndexOfRefractionImpl::TypeComplex, 1.0f, 0.0f);
    const auto absorbing = Numeric(IndexOfRefractionImpl::TypeComplex, 1.0f, 0.1f);
    const auto scalarWithK = Numeric(IndexOfRefractionImpl::TypeScalar, 1.5f, 0.3f);
    const auto complexWithoutK = Numeric(IndexOfRefractionImpl::TypeComplex, 1.5f, 0.0f);
    // None of these files is written, so all three tables are empty and the file name alone makes
    // gold equal goldAgain and differ from silver. An empty table also yields n 1 and k 0 from
    // GetNK, but Equals still tells measured data from vacuum.
    const auto gold = Measured(m_folder.filePath("Gold.txt"));
    const auto goldAgain = Measured(m_folder.filePath("Gold.txt"));
    const auto silver = Measured(m_folder.filePath("Silver.txt"));
    struct sCase
    {
        const char* name;
        const IndexOfRefractionImpl* a;
        const IndexOfRefractionImpl* b;
        bool equal;
    };
    const sCase cases[] = {
        {"scalarOneIsVacuum", scalarOne.get(), nullptr, true},
        {"complexOneIsVacuum", complexOne.get(), nullptr, true},
        {"absorbingIsNotVacuum", absorbing.get(), nullptr, false},
        {"measuredIsNotVacuum", gold.get(), nullptr, false},
        {"scalarKCountsAsZero", scalarWithK.get(), complexWithoutK.get(), true},
        {"scalarKCountsAsZeroReversed", complexWithoutK.get(), scalarWithK.get(), true},
        {"differentK", absorbing.get(), complexOne.get(), false},
        {"sameFile", gold.get(), goldAgain.get(), true},
        {"otherFile", gold.get(), silver.get(), false},
        {"measuredAgainstNumeric", gold.get(), scalarOne.get(), false},
        {"itself", gold.get(), gold.get(), true},
    };
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.a->Equals(row.b), row.equal);
    }
}

TEST_F(IndexOfRefractionTest, MeasuredRowsAreInterpolatedAndExtendedLinearly)
{
    // 550 nm lies halfway between the rows, which gives n 1.0 + 0.5 * 0.6 = 1.3 and k 2.0 + 0.5 *
    // 1.2 = 2.6.
    const auto index = Measured(WriteTable("two.txt", "400\t1.0\t2.0\n700\t1.6\t3.2\n"));
    const sComplexIndex at550 = index->GetNK(550.0f);
    EXPECT_NEAR(at550.n, 1.3f, 1e-5f);
    EXPECT_NEAR(at550.k, 2.6f, 1e-5f);
    // Outside the rows the line through them goes on and is not held at the end value: 40 nm below
    // the first row, n is 1.0 - 40 / 300 * 0.6 = 0.92. At 830 nm it is 1.0 + 430 / 300 * 0.6 =
    // 1.86.
    const sComplexIndex at360 = index->GetNK(360.0f);
    EXPECT_NEAR(at360.n, 0.92f, 1e-5f);
    EXPECT_NEAR(at360.k, 1.84f, 1e-5f);
    const sComplexIndex at830 = index->GetNK(830.0f);
    EXPECT_NEAR(at830.n, 1.86f, 1e-5f);
}

TEST_F(IndexOfRefractionTest, MeasuredRowsOutsideTheSpectrumAreDropped)
{
    // The upper limit is inclusive: 830 stays and 840 goes. The dropped rows carry 9 so that they
    // would stand out if they were kept.
    const auto index = Measured(WriteTable("range.txt", "350\t9\t9\n400\t1\t0\n830\t4\t0\n840\t9\t9\n"));
    const SpectralTable& table = index->GetSpectralTable();
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table.front().wavelengthNm, 400.0f);
    EXPECT_EQ(table.back().wavelengthNm, 830.0f);
}

TEST_F(IndexOfRefractionTest, RowsOnTheSameHundredthOfANanometreKeepTheLaterOne)
{
    // A stepped file keeps its own order: 500.004 nm first, then 500.001 nm, both key 50000.
    const QString path = m_folder.filePath("close.ior");
    // The data lines follow the order of the wavelengths, so 500.004 nm has n 5 and 500.001 nm has
    // n 2. Finding 2 shows that the later row replaced the earlier one, although its wavelength is
    // smaller.
    WriteFile(path, "4 500.004 500.001 1\n5 0\n2 0\n");
    const auto index = Measured(path);
    ASSERT_EQ(index->GetSpectralTable().size(), 1u);
    EXPECT_EQ(index->GetSpectralTable()[0].n, 2.0f);
}

TEST_F(IndexOfRefractionTest, MeasuredDataWithoutRowsIsVacuum)
{
    const auto missing = Measured(m_folder.filePath("missing.txt"));
    EXPECT_TRUE(missing->GetSpectralTable().empty());
    EXPECT_EQ(missing->GetNK(550.0f).n, 1.0f);
    EXPECT_EQ(missing->GetNK(550.0f).k, 0.0f);
    EXPECT_EQ(missing->GetAbsorptionDistance(), 0.0f);
    EXPECT_EQ(missing->GetAbsorptionColor(), glm::vec3(0.0f));
    const auto single = Measured(WriteTable("one.txt", "500\t1.7\t0.2\n"));
    // A single row has no slope to extend, so its values hold unchanged 300 nm away from it.
    EXPECT_EQ(single->GetNK(800.0f).n, 1.7f);
    EXPECT_EQ(single->GetNK(800.0f).k, 0.2f);
}

TEST_F(IndexOfRefractionTest, AHardlyAbsorbingTableEndsAtTheLastDistanceNearWhite)
{
    LogCapture log;
    const auto index = Measured(WriteTable("clear.txt", "360\t1.5\t1e-14\n830\t1.5\t1e-14\n"));
    // The value is 0.1 doubled 19 times, 0.1 * 524288. With k this small hardly any light is lost
    // even there, so the search is not ended earlier by a colour below one half.
    EXPECT_FLOAT_EQ(index->GetAbsorptionDistance(), 52428.8f);
    const glm::vec3 colour = index->GetAbsorptionColor();
    EXPECT_GT(colour.r, 0.98f);
    EXPECT_GT(colour.g, 0.98f);
    EXPECT_GT(colour.b, 0.98f);
    const QString expected = QStringLiteral("INFO absorption: 52428.8 (%1 %2 %3)")
                                 .arg(double(colour.r))
                                 .arg(double(colour.g))
                                 .arg(double(colour.b));
    // Both getters have been called by now, and the line must still appear exactly once, so asking
    // for the colour after the distance may not log a second result.
    EXPECT_EQ(log.Captured().count(expected), 1) << log.Captured().join('\n').toStdString();
}

TEST_F(IndexOfRefractionTest, TheAbsorptionSearchStopsAtTheFirstDistanceBelowOneHalf)
{
    // k = 1e-4 passes about 10% at 1 mm already.
    const auto absorbing = Measured(WriteTable("dark.txt", "360\t1.5\t1e-4\n830\t1.5\t1e-4\n"));
    // About 10% is already below one half, so the first distance tried, 0.1, is the result.
    EXPECT_FLOAT_EQ(absorbing->GetAbsorptionDistance(), 0.1f);
    EXPECT_LT(absorbing->GetAbsorptionColor().g, 0.5f);
    // k is the same across the table, but absorption grows with k divided by the wavelength, so
    // blue loses more light than red.
    EXPECT_LT(absorbing->GetAbsorptionColor().b, absorbing->GetAbsorptionColor().r);
    // Opaque at 1 mm: nothing is stored.
    const auto opaque = Measured(WriteTable("opaque.txt", "360\t1.5\t1\n830\t1.5\t1\n"));
    EXPECT_EQ(opaque->GetAbsorptionDistance(), 0.0f);
    EXPECT_EQ(opaque->GetAbsorptionColor(), glm::vec3(0.0f));
}

TEST_F(IndexOfRefractionTest, XmlWithoutTypeTakesTheParentsAndAScalarDropsItsK)
{
    struct sCase
    {
        const char* name;
        const char* xml;
        int type;
        float k;
    };
    // In typeBesideIor the ior element has no type and takes the 2 from the enclosing layer. Type
    // 7 is above the last valid type and is clamped to 2, and k survives there because just a
    // scalar drops it.
    const sCase cases[] = {
        {"typeBesideIor", "<layer><type>2</type><ior><n>1.2</n></ior></layer>", 2, 0.3f},
        {"scalarDropsK", "<layer><ior><type>0</type><n>1.2</n><k>0.5</k></ior></layer>", 0, 0.0f},
        {"complexKeepsK", "<layer><ior><type>1</type><n>1.2</n><k>0.5</k></ior></layer>", 1, 0.5f},
        {"typeClamped", "<layer><ior><type>7</type><n>1.2</n><k>0.5</k></ior></layer>", 2, 0.5f},
    };
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        IndexOfRefractionImpl index(SpecularIndexId, &m_owner);
        // Marks the old value: typeBesideIor has no k element and must keep 0.3, while the scalar
        // case must end at 0 and not at 0.3 or 0.5. The variant without undo keeps the owner
        // silent, which the check after the loop depends on.
        index.GetKParameter()->SetValueNoUndo(0.3f);
        QDomDocument document;
        ASSERT_TRUE(document.setContent(QByteArray(row.xml)));
        index.ReadXml(document.documentElement(), sModelLoadingContext());
        EXPECT_EQ(index.GetTypeParameter()->GetValue(), row.type);
        EXPECT_EQ(index.GetNParameter()->GetValue(), 1.2f);
        EXPECT_EQ(index.GetKParameter()->GetValue(), row.k);
        EXPECT_EQ(index.GetFileNameParameter()->IsEnabled(), row.type == 2);
    }
    EXPECT_TRUE(m_owner.ChangedIds().empty());
}

TEST_F(IndexOfRefractionTest, XmlWritesFileOnlyWhenThereIsOneAndReadsBackTheTable)
{
    const QString path = WriteTable("Gold.txt", "400\t1.5\t1.9\n700\t0.2\t4.0\n");
    QDomDocument document;
    QDomElement layer = document.createElement("layer");
    document.appendChild(layer);
    // 2.25 and 0.125 are exact in binary, so their text in the XML has no rounding digits.
    const auto complex = Numeric(IndexOfRefractionImpl::TypeComplex, 2.25f, 0.125f);
    complex->WriteXml(document, layer, sModelSavingContext());
    EXPECT_EQ(document.toString(-1), "<layer><ior><type>1</type><n>2.25</n><k>0.125</k></ior></layer>");

    sModelSavingContext saving;
    saving.folder = m_folder.path();
    // Qt's DOM classes are handles to shared data. The old layer handle still belongs to the
    // previous tree, so the new document needs a layer of its own.
    document = QDomDocument();
    layer = document.createElement("layer");
    document.appendChild(layer);
    Measured(path)->WriteXml(document, layer, saving);
    // The untouched defaults of n and k are written for a measured index as well. The file is
    // stored relative to saving.folder, and reading with the same folder restores the full path.
    EXPECT_EQ(document.toString(-1), "<layer><ior><type>2</type><n>1.5</n><k>0</k><file>Gold.txt</file></ior></layer>");

    sModelLoadingContext loading;
    loading.folder = m_folder.path();
    IndexOfRefractionImpl read(SpecularIndexId, &m_owner);
    read.ReadXml(layer, loading);
    EXPECT_EQ(read.GetFileNameParameter()->GetValue(), path);
    ASSERT_EQ(read.GetSpectralTable().size(), 2u);
    EXPECT_EQ(read.GetNK(700.0f).k, 4.0f);
}

} // namespace
