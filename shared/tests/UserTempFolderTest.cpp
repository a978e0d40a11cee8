/*
 * Checks that UserTempFolder gives a private folder under TMPDIR, or an empty path when something
 * unsuitable holds its place. The fixture points TMPDIR into a temporary folder of its own, and
 * each case plants an obstacle there before the call. Snapshots from lstat, taken before and
 * after, show that a refusal changed neither the obstacle nor what a link points at. The snapshot
 * must follow the planting and precede the call.
 */
#include "UserTempFolder.h"

#include "QtPrinters.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// What lstat sees at a path; the refused cases must leave it as it was.
struct sEntry
{
    bool exists = false;
    mode_t mode = 0;
    ino_t inode = 0;
    uid_t owner = 0;

    bool operator==(const sEntry& other) const
    {
        // Two missing entries are equal, since both hold the defaults. The inode tells an entry
        // left alone from one removed and made again with the same mode and owner.
        return exists == other.exists && mode == other.mode && inode == other.inode && owner == other.owner;
    }
};

sEntry EntryAt(const QString& path)
{
    struct stat status = {};
    // lstat does not follow links, so a planted link is recorded as itself, dangling or not. Any
    // failure counts as a missing entry.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return {true, status.st_mode, status.st_ino, status.st_uid};
}

// Each test points TMPDIR at a folder of its own and puts the old value back.
class UserTempFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        m_aOldTemp = qgetenv("TMPDIR");
        // qgetenv gives an empty value both for an unset and for an empty variable, so this flag
        // decides between restoring and unsetting.
        m_bHadTemp = qEnvironmentVariableIsSet("TMPDIR");
    }

    void TearDown() override
    {
        if (m_bHadTemp)
            qputenv("TMPDIR", m_aOldTemp);
        else
            qunsetenv("TMPDIR");
    }

    // Points TMPDIR at <root>/<name> and returns where the user's folder belongs.
    QString UseTemp(const QString& name)
    {
        // Only the path is built here; the caller makes the folder, or leaves it missing on
        // purpose.
        const QString temp = m_root.path() + "/" + name;
        qputenv("TMPDIR", QFile::encodeName(temp));
        return temp + "/mivo-" + QString::number(::getuid());
    }

    QTemporaryDir m_root;
    QByteArray m_aOldTemp;
    bool m_bHadTemp = false;
};

} // namespace

TEST_F(UserTempFolderTest, GivesAPrivateFolderOrRefusesWhatSitsInItsPlace)
{
    using Plant = void (*)(const QString& folder, const QString& outside);
    struct sCase
    {
        const char* name;
        bool tempExists; // false: TMPDIR names a missing folder
        Plant plant;     // what already sits at the folder's path
        bool accepted;
    };
    const sCase cases[] = {
        {"missing folder is created", true, [](const QString&, const QString&) {}, true},
        {"missing temporary folder", false, [](const QString&, const QString&) {}, false},
        {"own folder open to others is narrowed", true,
         [](const QString& folder, const QString&) { ASSERT_EQ(::mkdir(QFile::encodeName(folder), 0755), 0); }, true},
        {"link to a folder", true,
         [](const QString& folder, const QString& outside) {
             // The target is a real, empty folder, so code that followed the link would find a
             // usable directory.
             ASSERT_TRUE(QDir().mkpath(outside));
             ASSERT_TRUE(QFile::link(outside, folder));
         },
         false},
        {"dangling link", true,
         [](const QString& folder, const QString& outside) { ASSERT_TRUE(QFile::link(outside, folder)); }, false},
        {"plain file", true,
         [](const QString& folder, const QString&) {
             QFile file(folder);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("kept");
         },
         false},
    };

    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        // The row's index keeps the cases apart: the second row has index 1 and gets "temp-1",
        // with TMPDIR at "temp-1/missing".
        const QString tempName = QString("temp-%1").arg(&row - cases);
        const QString folder = UseTemp(tempName + (row.tempExists ? "" : "/missing"));
        const QString outside = m_root.path() + "/outside-" + tempName;
        // Makes the folder without the "/missing" part, so in that case the parent exists and
        // TMPDIR itself does not.
        ASSERT_TRUE(QDir().mkpath(m_root.path() + "/" + tempName));
        row.plant(folder, outside);
        const sEntry before = EntryAt(folder);
        const sEntry outsideBefore = EntryAt(outside);

        const QString result = UserTempFolder();

        if (row.accepted) {
            EXPECT_EQ(result, folder);
            const sEntry after = EntryAt(folder);
            EXPECT_TRUE(S_ISDIR(after.mode));
            // The mask drops the file type bits and keeps the permissions with the set-id and
            // sticky bits, so a folder planted as 0755 must come back as exactly 0700.
            EXPECT_EQ(after.mode & 07777, 0700u);
            EXPECT_EQ(after.owner, ::getuid());
        } else {
            EXPECT_TRUE(result.isEmpty()) << result.toStdString();
            EXPECT_TRUE(EntryAt(folder) == before);
            // For the dangling link this also shows that no target was created through it.
            EXPECT_TRUE(EntryAt(outside) == outsideBefore);
            // The snapshot does not record a folder's contents, so a file put through the link is
            // looked for separately.
            if (outsideBefore.exists) {
                EXPECT_TRUE(QDir(outside).isEmpty());
            }
        }
    }
}

TEST_F(UserTempFolderTest, RefusesAFolderOfAnotherUser)
{
    const QString folder = UseTemp(".");
    // The mode is already the private one, which leaves the owner as the reason to refuse.
    ASSERT_EQ(::mkdir(QFile::encodeName(folder), 0700), 0);
    if (::chown(QFile::encodeName(folder), 65534, 65534) != 0)
        GTEST_SKIP() << "handing a folder to another user needs root";
    // Taken after chown, so the recorded owner is the other user.
    const sEntry before = EntryAt(folder);

    EXPECT_TRUE(UserTempFolder().isEmpty());
    EXPECT_TRUE(EntryAt(folder) == before);
}
