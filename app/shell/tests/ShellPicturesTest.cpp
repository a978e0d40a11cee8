/*
 * Checks that every picture in a table of names and logical sizes is in the program's resources,
 * once at that size and once at twice the size. ShellPictures() builds the table, partly by
 * combining states into names, and the test loads both files of each entry. A picture added to the
 * table also needs its count in the test's sum.
 */
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

namespace {

struct sShellPicture
{
    QString name; // below ":/images/", without ".png"
    QSize size;   // logical; the @2x picture is twice it
};

std::vector<sShellPicture> ShellPictures()
{
    std::vector<sShellPicture> pictures = {{"empty-view-image", {240, 160}}};
    // The toolbar's buttons from left to right.
    for (const char* button : {"materials-library", "environment-maps-library",
                               "textures-library",  "shapes-library",
                               "scene-tree",        "selection",
                               "translation",       "rotation",
                               "scaling",           "move-camera-target",
                               "create-callouts",   "create-notes",
                               "fit-to-view",       "put-on-the-floor",
                               "export-html",       "node-parameters",
                               "scene-materials",   "camera",
                               "scene-settings",    "animations",
                               "snapshots"})
        pictures.push_back({QStringLiteral("toolbar/") + button, {32, 32}});
    // Two by two by three states give twelve pictures, from "tab-close/plain-selected-normal" to
    // "tab-close/modified-unselected-pressed".
    for (const char* modified : {"plain", "modified"}) {
        for (const char* selected : {"selected", "unselected"}) {
            for (const char* mouse : {"normal", "hover", "pressed"})
                pictures.push_back({QStringLiteral("tab-close/%1-%2-%3").arg(modified, selected, mouse), {12, 12}});
        }
    }
    for (const char* status : {"good", "error"}) {
        for (const char* selected : {"selected", "unselected"})
            pictures.push_back({QStringLiteral("resource-status/%1-%2").arg(status, selected), {16, 16}});
    }
    pictures.push_back({"resource-preview-empty", {96, 96}});
    return pictures;
}

} // namespace

// The pictures Main.qml shows come from the program's resources, each at 1x and @2x.
TEST(ShellPicturesTest, ProgramResourcesHoldEveryPictureAtBothScales)
{
    const std::vector<sShellPicture> pictures = ShellPictures();
    // The parts are the empty view, the toolbar buttons, the tab close states, and the four status
    // pictures with the empty preview. The sum catches an entry lost from the table, which the
    // loop could not notice.
    EXPECT_EQ(pictures.size(), 1u + 21u + 12u + 5u);
    for (const sShellPicture& picture : pictures) {
        SCOPED_TRACE(picture.name.toStdString());
        const QString path = QStringLiteral(":/images/") + picture.name;
        // A picture that is missing or cannot be read gives a null image of size 0 x 0, so the
        // size check also proves that it exists.
        EXPECT_EQ(QImage(path + QStringLiteral(".png")).size(), picture.size);
        // QImage counts pixels: a 32 x 32 button needs a 64 x 64 picture here.
        EXPECT_EQ(QImage(path + QStringLiteral("@2x.png")).size(), picture.size * 2);
    }
}
