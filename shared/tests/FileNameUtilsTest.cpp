/*
 * Checks, with tables of inputs and exact results, the helper that takes a base name from a path
 * and the two that replace characters in file names. Paths are plain text here, and no file is
 * opened.
 */
#include "FileNameUtils.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

TEST(FileNameUtils, BaseFileNameDropsTheLastExtension)
{
    struct Row
    {
        const char* name;
        QString path;
        QString expected;
    };
    // A leading dot begins a name and not an extension, so ".hidden" stays whole. Both kinds of
    // slash end a folder.
    const Row rows[] = {
        {"twoExtensions", "/a/model.tar.gz", "model.tar"},
        {"hidden", "/a/.hidden", ".hidden"},
        {"noExtension", "/a/README", "README"},
        {"windowsPath", "C:\\a\\model.png", "model"},
        {"bareName", "model.png", "model"},
        {"dotInFolderOnly", "/a.b/model", "model"},
        {"empty", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(BaseFileNameFromFilePath(row.path), row.expected);
    }
}

TEST(FileNameUtils, SanitizeReplacesInOrder)
{
    struct Row
    {
        const char* name;
        QString (*sanitize)(const QString&, const QString&);
        QString text;
        QString replacement;
        QString expected;
    };
    // The strict variant treats two dots as one match, from the left: in "a...b" the first two
    // become "_" and the third stays, giving "a_.b". Single characters are replaced one for one,
    // so nine of them give nine dashes.
    const Row rows[] = {
        {"strictDotsThenSpace", SanitizeFilenameStrict, "my file..final.txt", "_", "my_file_final.txt"},
        {"strictDotsPairLeftToRight", SanitizeFilenameStrict, "a...b", "_", "a_.b"},
        {"strictEveryCharacter", SanitizeFilenameStrict, "/\\\"'`~|,?<>:;*^$#@ ", "", ""},
        {"strictKeepsOthers", SanitizeFilenameStrict, "a-b_c.(1)!&%+=[]{}", "_", "a-b_c.(1)!&%+=[]{}"},
        {"emptyReplacement", SanitizeFilename, "a:b?.txt", "", "ab.txt"},
        {"everyCharacter", SanitizeFilename, "\\/:*?\"<>|", "-", "---------"},
        {"keepsSpacesAndDots", SanitizeFilename, "my file..txt", "_", "my file..txt"},
        {"longReplacement", SanitizeFilename, "a/b", "--", "a--b"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.sanitize(row.text, row.replacement), row.expected);
    }
}
