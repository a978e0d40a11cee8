/*
 * Checks how a scalar or color proxy presents its texture: a map with a title, the texture proxy
 * itself and one child proxy per setting. The map from GetTexture or GetMap is also the input of
 * setTexture on another proxy, so the copying tests feed one owner's map to another and look at
 * what changed. Fake textures log their edits and show the order, while the textures of a real
 * scene show the undo steps. The last test follows the preview picture from the texture to a data
 * URL.
 */
#include "ColorParamProxy.h"
#include "ScalarParamProxy.h"
#include "TextureParamProxy.h"

#include "ParameterDoubles.h"
#include "ProxyTestSupport.h"
#include "QtPrinters.h"

#include "IColorParameter.h"
#include "IEnumParameter.h"
#include "IScalarParameter.h"
#include "ISceneProperties.h"
#include "ITexture.h"
#include "IVec2Parameter.h"

#include <QSignalSpy>
#include <QUndoStack>

namespace {

// The titles in child order. "Enabled" has to stay first, since copying leaves out exactly that
// child and the copy test drops it with mid(1).
const QStringList ChildTitles{"Enabled", "File",       "Normal Map", "Invert", "Mapping", "Filtering", "Repeat",
                              "Offset",  "Rotation",   "Left",       "Top",    "Right",   "Bottom",    "Wrap X",
                              "Wrap Y",  "Brightness", "Contrast",   "Gamma",  "Channel"};

class TextureParamProxyTest : public DocumentTest
{
protected:
    // The tests attach a texture by setting m_scalar.texture before they build the proxy on the
    // scalar.
    FakeScalar m_scalar{0.5f};
    FakeTexture m_texture;
};

} // namespace

TEST_F(TextureParamProxyTest, TheMapHoldsTheTitleEveryChildByKeyAndTheProxy)
{
    m_scalar.texture = &m_texture;
    ScalarParamProxy owner("Roughness", &m_scalar, "Roughness map");
    ASSERT_NE(owner.GetTextureProxy(), nullptr);
    const QVariantMap map = owner.GetTexture().toMap();

    // The same order as ChildTitles, so the titles gathered key by key can be compared with that
    // list as a whole.
    const QStringList keys{"enabled", "fileName",   "normalMap", "invert",  "mapping",   "filtering",  "repeat",
                           "offset",  "rotation",   "cropLeft",  "cropTop", "cropRight", "cropBottom", "wrapX",
                           "wrapY",   "brightness", "contrast",  "gamma",   "channel"};
    // Besides the 19 children the map holds "title" and "texture", 21 entries in all.
    EXPECT_EQ(map.size(), keys.size() + 2);
    EXPECT_EQ(map.value("title"), "Roughness map");
    EXPECT_EQ(map.value("texture").value<QObject*>(), owner.GetTextureProxy());
    QStringList titles;
    for (const QString& key : keys) {
        auto* child = qobject_cast<ParamProxy*>(map.value(key).value<QObject*>());
        ASSERT_NE(child, nullptr) << key.toStdString();
        titles.append(child->GetTitle());
        EXPECT_TRUE(child->IsEnabled()) << key.toStdString();
    }
    EXPECT_EQ(titles, ChildTitles);
    // The child's value is text with two decimals, not a number.
    EXPECT_EQ(map.value("gamma").value<QObject*>()->property("value"), "1.00");
}

TEST_F(TextureParamProxyTest, ScalarAndColorKeepTheirFirstTextureProxy)
{
    m_scalar.texture = &m_texture;
    ScalarParamProxy scalar("Roughness", &m_scalar);
    TextureParamProxy* first = scalar.GetTextureProxy();
    FakeTexture otherTexture;
    FakeScalar other(0.25f);
    other.texture = &otherTexture;
    // The new parameter brings a different texture, so an equal pointer below means that the proxy
    // object was kept and not that the texture stayed the same.
    scalar.SetParameter(&other);
    EXPECT_EQ(scalar.GetTextureProxy(), first);

    IColorParameter* background = Scene()->GetProperties()->GetBackgroundColorParameter();
    ColorParamProxy color("Background", background, "Background map");
    first = color.GetTextureProxy();
    ASSERT_NE(first, nullptr);
    color.SetParameter(Scene()->GetProperties()->GetEnvironmentColorParameter());
    EXPECT_EQ(color.GetTextureProxy(), first);
    EXPECT_EQ(color.GetTexture().toMap().value("title"), "Background map");
}

TEST_F(TextureParamProxyTest, SetTextureNeedsATextureAndCopiesOnlyFromATextureProxy)
{
    ColorParamProxy plain("Plain", nullptr);
    // Without a parameter there is no texture to set, and the call reports false.
    EXPECT_FALSE(plain.setTexture(QVariantMap{{"texture", QVariant::fromValue<QObject*>(&plain)}}));

    QStringList edits;
    FakeTexture texture(&edits);
    m_scalar.texture = &texture;
    ScalarParamProxy scalar("Roughness", &m_scalar);
    // A map with an object of another type, a map with a string, a bare string and an invalid
    // variant. The owner has a texture, so each call returns true, yet none of them may edit it.
    for (const QVariant& source : {QVariant(QVariantMap{{"texture", QVariant::fromValue<QObject*>(&plain)}}),
                                   QVariant(QVariantMap{{"texture", "abc"}}), QVariant("abc"), QVariant()}) {
        EXPECT_TRUE(scalar.setTexture(source));
    }
    EXPECT_EQ(edits, QStringList());
}

TEST_F(TextureParamProxyTest, CopyingAppliesEverySettingButEnabledInOrder)
{
    QStringList edits;
    FakeTexture target(&edits);
    FakeTexture source;
    // The target starts enabled. If the flag were copied, it would end up false and the check
    // below would fail.
    source.enabledSetting.value = false;
    source.gamma.value = 2.2f;
    m_scalar.texture = &target;
    ScalarParamProxy owner("Roughness", &m_scalar);
    TextureParamProxy sourceProxy("Source", &source);

    EXPECT_TRUE(owner.setTexture(sourceProxy.GetMap()));

    // The log has 18 titles, from "File" to "Channel". Only gamma differs among them, so on a fake
    // texture equal settings are written as well.
    EXPECT_EQ(edits, ChildTitles.mid(1));
    EXPECT_TRUE(target.enabledSetting.value);
    EXPECT_FLOAT_EQ(target.gamma.value, 2.2f);
}

TEST_F(TextureParamProxyTest, CopyingBetweenSceneTexturesIsOneUndoStepPerChangedSetting)
{
    ISceneProperties* properties = Scene()->GetProperties();
    ColorParamProxy background("Background", properties->GetBackgroundColorParameter());
    ColorParamProxy environment("Environment", properties->GetEnvironmentColorParameter());
    ITexture* source = properties->GetEnvironmentColorParameter()->GetTexture();
    ITexture* target = properties->GetBackgroundColorParameter()->GetTexture();
    // The two flags are made to differ, so that a copied flag would show. The edits without undo
    // prepare the source only.
    source->GetEnabledParameter()->SetValueNoUndo(!target->GetEnabledParameter()->GetValue());
    source->GetWrapXParameter()->SetValueNoUndo(2);
    source->GetRepeatParameter()->SetValueNoUndo(glm::vec2(2.0f, 3.0f));
    source->GetGammaParameter()->SetValueNoUndo(2.0f);
    const bool enabled = target->GetEnabledParameter()->GetValue();
    // The two textures' defaults differ in more than the settings above.
    int differing = 0;
    // Both lists have the same child order, so index i means the same setting on either side.
    const auto sources = environment.GetTextureProxy()->GetChildren();
    const auto targets = background.GetTextureProxy()->GetChildren();
    // Index 0 is "Enabled", which is not copied and must not count.
    for (int i = 1; i < TextureParamProxy::ChildCount; ++i)
        differing += sources[i]->GetValue() != targets[i]->GetValue() ? 1 : 0;
    ASSERT_GE(differing, 3);
    QUndoStack* undo = Scene()->GetUndoStack();
    const int before = undo->count();

    EXPECT_TRUE(background.setTexture(environment.GetTexture()));

    // Settings that were already equal add no undo step. With three differing settings the count
    // grows by 3, not by 18.
    EXPECT_EQ(undo->count(), before + differing);
    EXPECT_EQ(target->GetWrapXParameter()->GetValue(), 2);
    EXPECT_EQ(target->GetRepeatParameter()->GetValue(), glm::vec2(2.0f, 3.0f));
    EXPECT_EQ(target->GetEnabledParameter()->GetValue(), enabled);
    for (int i = 1; i < TextureParamProxy::ChildCount; ++i)
        EXPECT_EQ(targets[i]->GetValue(), sources[i]->GetValue()) << targets[i]->GetTitle().toStdString();
}

TEST_F(TextureParamProxyTest, APreviewIsMadeWhenReadAndOnlyRemadeOnceRead)
{
    TextureParamProxy proxy("Map", &m_texture);
    QSignalSpy previewChanged(&proxy, &TextureParamProxy::previewChanged);

    // Nobody has read the preview yet, so the signal is passed on but the texture is not asked for
    // a picture.
    emit m_texture.previewChanged();
    EXPECT_EQ(previewChanged.count(), 1);
    EXPECT_EQ(m_texture.previewCount, 0);

    // Without a picture every read asks again.
    EXPECT_EQ(proxy.GetPreview(), "");
    EXPECT_EQ(proxy.property("preview").toString(), "");
    // The empty result is not kept: the direct call and the property read made one request each.
    EXPECT_EQ(m_texture.previewCount, 2);

    m_texture.preview = QImage(2, 1, QImage::Format_ARGB32);
    m_texture.preview.fill(Qt::red);
    const QString prefix = "data:image/png;base64,";
    const QString preview = proxy.GetPreview();
    ASSERT_TRUE(preview.startsWith(prefix));
    // Undoes the encoding: cut the prefix, decode base64, read the PNG. PNG loses nothing, so the
    // pixels equal the original once the format matches.
    const QImage decoded = QImage::fromData(QByteArray::fromBase64(preview.mid(prefix.size()).toLatin1()), "PNG");
    EXPECT_EQ(decoded.convertToFormat(QImage::Format_ARGB32), m_texture.preview);
    EXPECT_EQ(proxy.GetPreview(), preview);
    // Two reads since the picture was set, but only one more request, from 2 to 3: the second read
    // got the kept text.
    EXPECT_EQ(m_texture.previewCount, 3);

    m_texture.preview.fill(Qt::blue);
    emit m_texture.previewChanged();
    // Now that a picture has been read, the signal itself causes the fourth request, before
    // GetPreview is called again.
    EXPECT_EQ(m_texture.previewCount, 4);
    EXPECT_NE(proxy.GetPreview(), preview);
}
