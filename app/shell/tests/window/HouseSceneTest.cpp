#include "QtPrinters.h"
#include "SceneFixtures.h"

#include "IColorParameter.h"
#include "ICoreInstance.h"
#include "IEnumParameter.h"
#include "IScene.h"
#include "ISceneProperties.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// The window checks read their expectations from the written file: what they rely on must come back from the reader.
TEST(HouseScene, LoadsAsTheCubeAloneOverThePlainBackground)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("house.mivoScene");
    WriteHouseScene(path);

    EXPECT_EQ(SceneNodeNames(path), QStringList{"Cube"});
    const std::unique_ptr<ICoreInstance> document = CreateDocument();
    ASSERT_TRUE(document->LoadScene(path, sLoadingOptions{true, true}));
    ISceneProperties& properties = *document->GetScene()->GetProperties();
    EXPECT_EQ(properties.GetBackgroundModeParameter()->GetValue(), BackgroundPlain);
    const glm::vec4 background = properties.GetBackgroundColorParameter()->GetValue() * 255.0f;
    EXPECT_EQ(qRgb(qRound(background.r), qRound(background.g), qRound(background.b)), HouseBackgroundColor);
}
