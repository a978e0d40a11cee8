/*
 * Pins down how text tables of refractive index n and absorption k become rows with wavelengths in
 * nanometres. Parser tests pass byte arrays straight in: the stepped parser throws on bad input,
 * while the column parser skips bad lines and counts them. The fixture tests write real files into
 * a temporary folder and check that ReadSpectralFile turns a throw into an empty table with an
 * ERROR line, and skipped lines into a kept table with one WARNING. Message texts are compared
 * exactly, so rewording one breaks a test here.
 */
#include "materials/SpectralFile.h"

#include "Exceptions.h"

#include "RecordingLog.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>

#include <gtest/gtest.h>

// A path of the clone, which the build writes (mivo_path_definitions).
extern const char MATERIALS_TEST_DATA[];

namespace {

struct sExpectedRow
{
    float wavelengthNm;
    float n;
    float k;
};

// The size check comes first and leaves this helper on a mismatch, which keeps rows[i] in range;
// the calling test itself still goes on.
void ExpectRows(const SpectralTable& rows, std::initializer_list<sExpectedRow> expected)
{
    ASSERT_EQ(rows.size(), expected.size());
    int i = 0;
    for (const sExpectedRow& row : expected) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(rows[i].wavelengthNm, row.wavelengthNm, 1e-3f);
        EXPECT_NEAR(rows[i].n, row.n, 1e-5f);
        EXPECT_NEAR(rows[i].k, row.k, 1e-5f);
        ++i;
    }
}

// The last header number counts intervals, not rows: (700 - 400) / 3 gives a step of 100 nm and
// four rows, both ends included.
TEST(SteppedIorTableTest, NanometreHeaderGivesStepsPlusOneRows)
{
    ExpectRows(ReadSteppedIorTable("4 400 700 3\n1.1 0.1\n1.2 0.2\n1.3 0.3\n1.4 0.4\n"),
               {{400, 1.1f, 0.1f}, {500, 1.2f, 0.2f}, {600, 1.3f, 0.3f}, {700, 1.4f, 0.4f}});
}

// Unit 1 is converted as 1240 / eV, so 1.24 gives 1000 nm and 2.48 gives 500 nm. The 0.001 nm
// tolerance rejects a more exact constant: 1239.84 would give 999.87. Rows keep the file's order
// and are not sorted.
TEST(SteppedIorTableTest, ElectronVoltsGiveFallingWavelengths)
{
    ExpectRows(ReadSteppedIorTable("1 1.24 2.48 1\n1.5 0\n1.6 0.5\n"), {{1000, 1.5f, 0}, {500, 1.6f, 0.5f}});
}

// Unit 2 is micrometres, so 0.7 ends at 700 nm. The spaced table sits on one line, which shows
// that row breaks carry no meaning to this parser. Both texts hold the same numbers, so exact
// equality is fair.
TEST(SteppedIorTableTest, CommasReadLikeSpaces)
{
    const SpectralTable spaced = ReadSteppedIorTable("2 0.4 0.7 3 1.1 0.1 1.2 0.2 1.3 0.3 1.4 0.4");
    const SpectralTable commas = ReadSteppedIorTable("2,0.4,0.7,3\n1.1,0.1\n1.2,0.2\n1.3,0.3\n1.4,0.4\n");
    ASSERT_EQ(commas.size(), 4u);
    ASSERT_EQ(spaced.size(), 4u);
    for (size_t i = 0; i < commas.size(); ++i) {
        EXPECT_EQ(commas[i].wavelengthNm, spaced[i].wavelengthNm);
        EXPECT_EQ(commas[i].n, spaced[i].n);
        EXPECT_EQ(commas[i].k, spaced[i].k);
    }
    EXPECT_NEAR(commas[3].wavelengthNm, 700.0f, 1e-3f);
}

TEST(SteppedIorTableTest, BadHeadersAndShortRowsThrowTheirMessages)
{
    struct sCase
    {
        const char* name;
        QByteArray data;
        QString error;
    };
    // Order matters in several cases. The 20000-step header has no rows after it, so the limit
    // must be tested before rows are read, or a row error would come instead. Row numbers in
    // messages start at 1 after the header: three pairs of four fail at #4. The electron-volt case
    // passes through 1, 0 and -1, so its middle row has no wavelength although both ends do.
    const sCase cases[] = {
        {"unit0", "0 400 700 3\n1 0\n1 0\n1 0\n1 0\n", "Invalid spectral unit in header: 0"},
        {"unit5", "5 400 700 1\n1 0\n1 0\n", "Invalid spectral unit in header: 5"},
        {"steps0", "4 400 700 0\n1 0\n", "Negative steps number in header"},
        {"stepsNegative", "4 400 700 -2\n1 0\n", "Negative steps number in header"},
        {"steps20000", "4 400 700 20000\n", "The number of steps is a way too large to be true"},
        // Steps are checked before the unit.
        {"steps0Unit0", "0 400 700 0\n", "Negative steps number in header"},
        {"empty", "", "Can't read header"},
        {"shortHeader", "4 400 700", "Can't read header"},
        // No wavelength at zero electron-volts or wavenumbers, nor for a range beyond float.
        {"electronvoltsThroughZero", "1 1 -1 2\n1 0\n1 0\n1 0\n", "Can't read header"},
        {"wavenumbersFromZero", "3 0 20000 1\n1 0\n1 0\n", "Can't read header"},
        {"startBeyondFloat", "4 1e39 700 1\n1 0\n1 0\n", "Can't read header"},
        {"endNotANumber", "4 400 nan 1\n1 0\n1 0\n", "Can't read header"},
        {"threePairsOfFour", "4 400 700 3\n1 0\n1 0\n1 0\n", "Error reading line #4"},
        {"textInRow2", "4 400 700 3\n1 0\n1 x\n1 0\n1 0\n", "Error reading line #2"},
    };
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ErrorText([&] { ReadSteppedIorTable(row.data); }), row.error);
    }
}

// Every input a fuzz run failed on: both readers give finite rows or the stepped reader's refusal.
TEST(SpectralFuzzInputsTest, KeptInputsGiveFiniteRowsOrARefusal)
{
    const QFileInfoList inputs =
        QDir(QString::fromUtf8(MATERIALS_TEST_DATA) + QStringLiteral("/fuzz")).entryInfoList(QDir::Files, QDir::Name);
    // A wrong path also lists as empty, and without this check the loop would pass having tested
    // nothing.
    ASSERT_FALSE(inputs.isEmpty());
    const auto expectFinite = [](const SpectralTable& rows) {
        for (const sSpectralRow& row : rows)
            EXPECT_TRUE(std::isfinite(row.wavelengthNm) && std::isfinite(row.n) && std::isfinite(row.k));
    };
    for (const QFileInfo& input : inputs) {
        SCOPED_TRACE(input.fileName().toStdString());
        QFile file(input.filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray data = file.readAll();
        // Stands outside the try block because the column parser has no permitted refusal: an
        // exception from it fails the test.
        expectFinite(ReadColumnIorTable(data));
        try {
            expectFinite(ReadSteppedIorTable(data));
        } catch (const UnsupportedFormatException&) {
        }
    }
}

// The missing k at 500 nm lies halfway between its neighbours: 2 + (4 - 2) * 100 / 200 = 3.
TEST(ColumnIorTableTest, VendorRowsWithoutKTakeItFromNeighbours)
{
    ExpectRows(ReadColumnIorTable("Wavelength(nm)\tn\tk\n400\t1.0\t2.0\n500\t1.5\n600\t2.0\t4.0\n"),
               {{400, 1.0f, 2.0f}, {500, 1.5f, 3.0f}, {600, 2.0f, 4.0f}});
}

TEST(ColumnIorTableTest, DatabaseSectionsMergeCloseWavelengthsAndInterpolateTheRest)
{
    // 0.500005 um is 0.005 nm from 0.5 um: one row. 0.45 um has no n, 0.6 um no k.
    const QByteArray data = "wl,n\n0.4,1.2\n0.5,1.4\n0.6,1.8\nwl,k\n0.45,3.0\n0.500005,4.0\n";
    // At 450 nm n is midway between 1.2 and 1.4. Outside the range of k the nearest sample is
    // held, so 400 nm takes 3.0 and 600 nm takes 4.0. The merged row keeps 500 nm from the n
    // section, not 500.005.
    ExpectRows(ReadColumnIorTable(data), {{400, 1.2f, 3.0f}, {450, 1.3f, 3.0f}, {500, 1.4f, 4.0f}, {600, 1.8f, 4.0f}});
}

// 1e36 um is 1e39 nm, above the float limit of about 3.4e38, though 1e36 itself fits. The bad
// lines are 3 and 5, counted from 1 with both headers included. One sample is left in each section
// and is held across both wavelengths.
TEST(ColumnIorTableTest, MicrometresBeyondFloatInNanometresAreMalformed)
{
    sMalformedLines malformed;
    ExpectRows(ReadColumnIorTable("wl n\n0.4 1.2\n1e36 1.3\nwl k\n1e37 0.5\n0.5 0.25\n", &malformed),
               {{400, 1.2f, 0.25f}, {500, 1.2f, 0.25f}});
    EXPECT_EQ(malformed.count, 2);
    EXPECT_EQ(malformed.firstLine, 3);
}

// The defaults are n = 1 and k = 0. A section header with no rows below it counts as a missing
// column too.
TEST(ColumnIorTableTest, AMissingColumnTakesItsDefault)
{
    ExpectRows(ReadColumnIorTable("wl n\n0.4 1.2\n0.5 1.4\n"), {{400, 1.2f, 0}, {500, 1.4f, 0}});
    ExpectRows(ReadColumnIorTable("wl n\nwl k\n0.4 2.0\n0.5 3.0\n"), {{400, 1, 2.0f}, {500, 1, 3.0f}});
}

// The header must be the very first line and match in case; otherwise the table is empty, with no
// exception.
TEST(ColumnIorTableTest, AnyOtherFirstLineGivesNoRows)
{
    EXPECT_TRUE(ReadColumnIorTable("# comment line\nWavelength(nm)\tn\tk\n400\t1\t2\n").empty());
    EXPECT_TRUE(ReadColumnIorTable("wavelength(nm)\tn\tk\n400\t1\t2\n").empty());
}

TEST(ColumnIorTableTest, IndentedLinesReadLikeUnindentedOnes)
{
    const QByteArray plain = "Wavelength(nm)\tn\tk\n400\t1.1\t2.1\n500\t1.2\t2.2\n";
    const QByteArray indented = "  Wavelength(nm)\tn\tk  \n\t400\t1.1\t2.1\n   500  1.2 2.2\r\n";
    ExpectRows(ReadColumnIorTable(plain), {{400, 1.1f, 2.1f}, {500, 1.2f, 2.2f}});
    ExpectRows(ReadColumnIorTable(indented), {{400, 1.1f, 2.1f}, {500, 1.2f, 2.2f}});
}

TEST(ColumnIorTableTest, MalformedDataLinesAreSkippedAndCounted)
{
    sMalformedLines malformed;
    const QByteArray data = "Wavelength(nm)\tn\tk\n400\t1.1\t2.1\n\n450\tabc\t2.0\n500\t1.2\t2.2\n550 1.3 nan\n";
    ExpectRows(ReadColumnIorTable(data, &malformed), {{400, 1.1f, 2.1f}, {500, 1.2f, 2.2f}});
    EXPECT_EQ(malformed.count, 2);
    EXPECT_EQ(malformed.firstLine, 4);
}

// Each test gets a new fixture, so its folder and log start empty, and the folder is deleted with
// it.
class SpectralFileTest : public ::testing::Test
{
protected:
    QString Write(const QString& name, const QByteArray& data)
    {
        const QString path = m_folder.filePath(name);
        WriteFile(path, data);
        return path;
    }

    QTemporaryDir m_folder;
    RecordingLog m_log;
};

// Row counts tell the parsers apart: one row from the column text, two from the stepped text. The
// .csv file holds valid columns yet gives nothing, because the suffix decides before the content,
// and it does so without a log line.
TEST_F(SpectralFileTest, TheSuffixPicksTheReaderWithoutRegardToCase)
{
    const QByteArray columns = "Wavelength(nm)\tn\tk\n400\t1.1\t2.1\n";
    EXPECT_EQ(ReadSpectralFile(Write("upper.TXT", columns), &m_log).size(), 1u);
    EXPECT_EQ(ReadSpectralFile(Write("stepped.Nk", "4 400 700 1\n1 0\n1 0\n"), &m_log).size(), 2u);
    EXPECT_EQ(ReadSpectralFile(Write("stepped.ior", "4 400 700 1\n1 0\n1 0\n"), &m_log).size(), 2u);
    EXPECT_TRUE(ReadSpectralFile(Write("offered.csv", columns), &m_log).empty());
    EXPECT_TRUE(m_log.Lines().isEmpty());
}

TEST_F(SpectralFileTest, AMissingFileGivesNoRowsAndNoLogLine)
{
    EXPECT_TRUE(ReadSpectralFile(m_folder.filePath("missing.txt"), &m_log).empty());
    EXPECT_TRUE(m_log.Lines().isEmpty());
}

TEST_F(SpectralFileTest, AStepperErrorIsLoggedWithThePath)
{
    const QString path = Write("broken.ior", "0 400 700 3\n");
    EXPECT_TRUE(ReadSpectralFile(path, &m_log).empty());
    EXPECT_EQ(m_log.Lines(), QStringList{"ERROR Error loading '" + path + "': Invalid spectral unit in header: 0"});
    // The log is optional: with a null one the error is dropped and the result is still an empty
    // table.
    EXPECT_TRUE(ReadSpectralFile(path, nullptr).empty());
}

TEST_F(SpectralFileTest, MalformedLinesAreReportedOnceAndTheRestIsKept)
{
    const QString path = Write("partly.txt", "Wavelength(nm) n k\n400 1 2\nx 1 2\n500 1 2\n600 y 2\n");
    EXPECT_EQ(ReadSpectralFile(path, &m_log).size(), 2u);
    EXPECT_EQ(m_log.Lines(),
              QStringList{"WARNING Error loading '" + path + "': skipped 2 malformed lines, the first is line #3"});
}

TEST_F(SpectralFileTest, AFileOverTheCapIsRefusedBeforeItIsRead)
{
    const QString path = m_folder.filePath("huge.txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Gives the file its length, one byte over the cap, without building that much data in memory.
    // Unrecognised content would also give no rows, so the log line below is what proves the size
    // check.
    ASSERT_TRUE(file.resize(MaxSpectralFileBytes + 1));
    file.close();
    EXPECT_TRUE(ReadSpectralFile(path, &m_log).empty());
    EXPECT_EQ(m_log.Lines(), QStringList{"ERROR Error loading '" + path + "': File is too large"});
}

// Narrower than the suffixes ReadSpectralFile accepts: .nk is readable but is not measured data. A
// name that is merely "txt" has no suffix. None of these paths is created here.
TEST(MeasuredDataFileTest, OnlyTxtAndIorInAnyCaseAreMeasuredData)
{
    EXPECT_TRUE(IsMeasuredDataFile("/a/Gold.txt"));
    EXPECT_TRUE(IsMeasuredDataFile("/a/Gold.TXT"));
    EXPECT_TRUE(IsMeasuredDataFile("/a/glass.Ior"));
    EXPECT_FALSE(IsMeasuredDataFile("/a/film.nk"));
    EXPECT_FALSE(IsMeasuredDataFile("/a/table.csv"));
    EXPECT_FALSE(IsMeasuredDataFile("/a/txt"));
}

} // namespace
