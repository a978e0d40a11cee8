/*
 * Checks how a Windows version becomes a release name, how versions compare, which architecture
 * names count as 64-bit and how the running system is described. The first three tests pass their
 * versions and names in by hand, so they don't depend on the machine. The last one asks the
 * running system and holds only on Linux.
 */
#include "OsDescription.h"

#include "QtPrinters.h"

#include <QSysInfo>

#include <gtest/gtest.h>

TEST(OsDescription, WindowsReleaseNameFollowsTheVersionDownTheList)
{
    // Versions read major, minor, service pack, build. Only the build separates 11 from 10: 22000
    // is the first "11", while 21999 and an unknown build of 0 stay "10". 5.2 still counts as XP,
    // and 5.0 lies below the last named release.
    const struct
    {
        const char* name;
        sWindowsVersion version;
        QString expected;
    } rows[] = {
        {"build22000", {10, 0, 0, 22000}, "11"},
        {"build21999", {10, 0, 0, 21999}, "10"},
        {"buildUnknown", {10, 0, 0, 0}, "10"},
        {"windows81", {6, 3, 0, 9600}, "8.1"},
        {"windows8", {6, 2, 0, 9200}, "8"},
        {"windows7", {6, 1, 0, 7601}, "7"},
        {"windows7ServicePack1", {6, 1, 1, 7601}, "7"},
        {"vista", {6, 0, 2, 6002}, "Vista"},
        {"xp", {5, 1, 3, 2600}, "XP"},
        {"xp64", {5, 2, 2, 3790}, "XP"},
        {"windows2000", {5, 0, 4, 2195}, "???"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(WindowsReleaseName(row.version), row.expected);
    }
}

TEST(OsDescription, VersionComparisonWeighsMajorThenMinorThenServicePack)
{
    // The first differing part decides: 6.0 with service pack 2 is below 6.1 because 0 < 1 in the
    // minor settles it before the service packs are compared.
    const struct
    {
        const char* name;
        sWindowsVersion running;
        bool atLeast61;
    } rows[] = {
        {"equal", {6, 1, 0}, true},
        {"higherMinorOnly", {6, 2, 0}, true},
        {"higherMajorLowerMinor", {10, 0, 0}, true},
        {"lowerMinorHigherServicePack", {6, 0, 2}, false},
        {"lowerMajor", {5, 2, 0}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(IsWindowsVersionAtLeast(row.running, 6, 1, 0), row.atLeast61);
    }
    // Major and minor are equal here, so service pack 0 against 1 decides.
    EXPECT_FALSE(IsWindowsVersionAtLeast({6, 1, 0}, 6, 1, 1));
}

TEST(OsDescription, ArchitectureBits)
{
    // sparcv9 and s390x are 64-bit without having "64" in their names. An empty name counts as not
    // 64-bit.
    const struct
    {
        const char* architecture;
        bool is64;
        // clang-format off
    } rows[] = {
        {"x86_64", true}, {"arm64", true},   {"riscv64", true}, {"sparcv9", true}, {"s390x", true},
        {"i386", false},  {"arm", false},    {"mips", false},   {"", false},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.architecture);
        EXPECT_EQ(Is64BitArchitecture(row.architecture), row.is64);
    }
}

TEST(OsDescription, DescribesThisLinuxSystem)
{
    EXPECT_EQ(GetOsName(), "Linux");
    // Off Windows the answer is false whatever version is asked for.
    EXPECT_FALSE(IsWindowsVersionOrGreater(6, 1, 0));
    const QString bits = Is64BitSystem() ? "64" : "32";
    EXPECT_EQ(GetOsVersionDescription(), QSysInfo::prettyProductName() + " (" + bits + " bit)");
}
