#include <QImage>
#include <QSize>
#include <QString>

#include <gtest/gtest.h>

// The decal handles the viewport loads from Core's resources, drawn at twice the size they are shown at.
TEST(GizmoPicturesTest, CoreHoldsTheFourDecalHandles)
{
    const struct
    {
        const char* path;
        QSize size;
    } pictures[] = {
        {":/gizmo-decal-move.png", {64, 64}},
        {":/gizmo-decal-move-active.png", {64, 64}},
        {":/gizmo-decal-rotate.png", {512, 512}},
        {":/gizmo-decal-rotate-active.png", {512, 512}},
    };
    for (const auto& picture : pictures) {
        SCOPED_TRACE(picture.path);
        const QImage image(QString::fromLatin1(picture.path));
        EXPECT_EQ(image.size(), picture.size);
        EXPECT_TRUE(image.hasAlphaChannel());
    }
}
