/*
 * Exercises ExportProxy from its construction, where it reads the scene's metadata, to its
 * destruction, where it writes the settings back. The tests reach the parameters, templates and
 * textures through the QML context, as a page would, and set them as Qt properties. Many tests
 * therefore follow one order: make template folders, set metadata, create the proxy, change
 * values, destroy it and look at the metadata. After a cancel the end of the proxy stores nothing.
 * Template folders lie in the data location shared by all tests, so the fixture clears them before
 * and after each one.
 */
#include "ExportProxy.h"

#include "ProxyTestSupport.h"

#include "IColorParameter.h"
#include "IFileNameParameter.h"
#include "IMaterial.h"
#include "IMaterialLayer.h"
#include "IMaterialManager.h"
#include "ISceneProperties.h"
#include "ITexture.h"
#include "StandardLocations.h"

#include <QDir>
#include <QFile>
#include <QMetaMethod>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// The first test pairs these keys with its list of titles by index, so both must keep the same
// order.
const QStringList ParamKeys = {"htmlTitle",        "sceneTitle",     "useSceneName", "noScript", "createZip",
                               "useLowResolution", "imageSizeLimit", "viewportMode", "openHtml", "openFolder"};

// Owns its document, so a test can replace it with a reloaded one; Scene() then returns the new
// document's scene. Tests keep the proxy in a local variable, so it ends before the engine and the
// document that its destructor still uses.
class ExportProxyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(m_pDocument, nullptr);
        // Removing a folder that doesn't exist counts as success, so this fails only when
        // leftovers can't be deleted. Leftover templates would shift the template indexes the
        // tests expect.
        ASSERT_TRUE(QDir(TemplatesRoot()).removeRecursively());
    }
    void TearDown() override { QDir(TemplatesRoot()).removeRecursively(); }

    static QString TemplatesRoot() { return StandartDataLocation() + "/Templates"; }

    // The assertions leave only this helper, not the test that calls it. A failed template is
    // reported, but the test goes on without it.
    static void MakeTemplate(const QString& folder)
    {
        ASSERT_TRUE(QDir().mkpath(TemplatesRoot() + "/" + folder));
        QFile readme(TemplatesRoot() + "/" + folder + "/_readme.txt");
        ASSERT_TRUE(readme.open(QIODevice::WriteOnly));
        readme.write(folder.toUtf8() + "\nAbout " + folder.toUtf8());
    }

    IScene* Scene() const { return m_pDocument->GetScene(); }
    std::unique_ptr<ExportProxy> Make()
    {
        // The spaces around the name are deliberate: GetTitle() is expected to return "Chair"
        // without them.
        return std::make_unique<ExportProxy>(m_pDocument.get(), Scene(), m_engine.rootContext(), "  Chair ");
    }
    // Read from the context on every call, so it follows the proxy that lives now. Once the proxy
    // has ended the map is empty, and Value() and Write() would then use a null object. Call them
    // only while a proxy lives and with a key from ParamKeys.
    QVariantMap Params() const { return m_engine.rootContext()->contextProperty("exportParams").toMap(); }
    QVariant Value(const char* key) const { return Params().value(key).value<QObject*>()->property("value"); }
    void Write(const char* key, const QVariant& value)
    {
        Params().value(key).value<QObject*>()->setProperty("value", value);
    }
    // The parameter holds an index into TextureSizes(), not a number of pixels: index 4 stands for
    // "4096" and index 5 for "8192".
    QString SizeText() const { return ExportProxy::TextureSizes().value(Value("imageSizeLimit").toInt()); }

    std::unique_ptr<ICoreInstance> m_pDocument = CreateDocument();
    QQmlEngine m_engine;
};

// Gives null both for a name that was never set and for one set to null. Tests that must tell
// these apart also check isValid().
QObject* Published(QQmlContext* context, const char* name)
{
    return context->contextProperty(name).value<QObject*>();
}

} // namespace

TEST_F(ExportProxyTest, PublishesItsParametersTemplatesAndTexturesAndNullsThemAtItsEnd)
{
    MakeTemplate("alpha");
    MakeTemplate("Beta");
    QQmlContext* context = m_engine.rootContext();
    auto proxy = Make();
    EXPECT_EQ(Published(context, "exportPresenter"), proxy.get());
    EXPECT_EQ(proxy->GetTitle(), "Chair");

    const QStringList titles = {
        "HTML Title",           "Scene title",         "Use scene name for exported file", "Add <noscript> block",
        "Create ZIP file",      "Use low resolution",  "Images resolution limit",          "Zoom scene to viewport",
        "Open html in browser", "Open exported folder"};
    const QVariantMap params = Params();
    // Together with the null check for each key below, the equal size proves that no further
    // parameter is published.
    EXPECT_EQ(params.size(), ParamKeys.size());
    for (int i = 0; i < ParamKeys.size(); ++i) {
        QObject* param = params.value(ParamKeys[i]).value<QObject*>();
        ASSERT_NE(param, nullptr) << ParamKeys[i].toStdString();
        EXPECT_EQ(param->property("title").toString(), titles[i]);
    }
    QStringList names;
    for (const QVariant& entry : context->contextProperty("exportTemplates").toList())
        names << entry.toMap().value("name").toString();
    // The order is case-sensitive, and capital letters come before small ones. So Beta has index 0
    // and alpha index 1, which the later tests rely on.
    EXPECT_EQ(names, QStringList({"Beta", "alpha"}));
    EXPECT_TRUE(context->contextProperty("exportTextures").isValid());

    proxy.reset();
    // The names stay set in the context but hold null, so QML bindings that outlive the proxy find
    // null instead of a deleted object.
    for (const char* name : {"exportPresenter", "exportParams", "exportTemplates", "exportTextures"}) {
        EXPECT_TRUE(context->contextProperty(name).isValid()) << name;
        EXPECT_EQ(Published(context, name), nullptr) << name;
    }
}

TEST_F(ExportProxyTest, StartsWithTheDefaultOptions)
{
    auto proxy = Make();
    EXPECT_EQ(Value("htmlTitle").toString(), "");
    EXPECT_EQ(Value("useSceneName").toBool(), false);
    EXPECT_EQ(Value("noScript").toBool(), false);
    EXPECT_EQ(Value("createZip").toBool(), false);
    EXPECT_EQ(Value("useLowResolution").toBool(), false);
    EXPECT_EQ(SizeText(), "1024");
    EXPECT_EQ(Value("openHtml").toBool(), true);
    EXPECT_EQ(Value("openFolder").toBool(), false);
    // No template folder exists in this test, and the index is still 0 rather than -1.
    EXPECT_EQ(proxy->GetTemplateIndex(), 0);
    // The options hold their own 2048 here although the parameter already shows 1024, so a fresh
    // proxy's options don't mirror the parameters.
    EXPECT_EQ(proxy->GetOptions().maxTextureSize, 2048);
    EXPECT_EQ(proxy->GetOptions().jpegQuality, 90);
    EXPECT_TRUE(proxy->GetOptions().textureWhiteList.isEmpty());
}

// Compares the names in the order of the meta-object, which moc builds from the order of
// declaration, with signals before slots. Moving, renaming or adding a signal, slot or invokable
// method in the class fails here, and so does a default argument, because moc adds an extra entry
// for it.
TEST_F(ExportProxyTest, KeepsTheMetaObjectOrderQmlAndTheCloudPageExpect)
{
    const QStringList expected = {
        "progress",           "saveFileException",     "exportDone",        "send",
        "backgroundExport",   "backgroundCloudExport", "onExportProgress",  "onSaveFileException",
        "onUploaderProgress", "onUploaderDone",        "onUploaderError",   "onSend",
        "doExport",           "doCloudExport",         "cancelExport",      "openCloudURL",
        "copyCloudURL",       "prepareTexturesList",   "acceptTexturesList"};
    const QMetaObject& meta = ExportProxy::staticMetaObject;
    QStringList methods;
    // Starting at methodOffset() leaves out the methods inherited from the base classes.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
        methods << QString::fromLatin1(meta.method(i).name());
    EXPECT_EQ(methods, expected);
    // The odd spelling is pinned on purpose: QML signal handlers can use a signal's parameters by
    // name, so correcting it would change what they see.
    EXPECT_EQ(QString::fromLatin1(meta.method(meta.indexOfSignal("progress(int,float)")).parameterNames().value(1)),
              "progrees");
    const QMetaProperty index = meta.property(meta.indexOfProperty("templateIndex"));
    EXPECT_TRUE(index.isWritable());
    EXPECT_FALSE(index.hasNotifySignal());
}

TEST_F(ExportProxyTest, ReadsTheStoredSettingsByTheirConversions)
{
    MakeTemplate("alpha");
    MakeTemplate("Beta");
    // One stored setting and what the proxy should show for it. The member defaults are the
    // results without stored metadata, so a row names only what differs, up to the last field it
    // needs.
    struct sRow
    {
        const char* name;
        QVariantMap metadata;
        QString size = "1024";
        int templateIndex = 0;
        bool openHtml = true;
    };
    // A stored size becomes the smallest offered size that isn't below it, with 8192 as the limit.
    // So 3000 gives 4096 although 2048 is nearer, 100 gives 256 and 20000 gives 8192. The text
    // "abc" converts to 0 and gives 256 too, while a missing key gives the default 1024. Template
    // names must match in case: "ALPHA" isn't found and leaves index 0.
    const sRow rows[] = {
        {"3000", {{"Export.TextureMaxResolution", 3000}}, "4096"},
        {"8192", {{"Export.TextureMaxResolution", 8192}}, "8192"},
        {"100", {{"Export.TextureMaxResolution", 100}}, "256"},
        {"20000", {{"Export.TextureMaxResolution", 20000}}, "8192"},
        {"text", {{"Export.TextureMaxResolution", "abc"}}, "256"},
        {"double", {{"Export.TextureMaxResolution", 1000.0}}, "1024"},
        {"missing", {}, "1024"},
        {"template", {{"Export.Template", "alpha"}}, "1024", 1},
        {"templateInOtherCase", {{"Export.Template", "ALPHA"}}, "1024", 0},
        {"openHtmlOff", {{"Export.OpenHtmlInBrowser", false}}, "1024", 0, false},
    };
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Must come before Make(), because the proxy reads the metadata while it is constructed.
        Scene()->SetMetadata(row.metadata);
        auto proxy = Make();
        EXPECT_EQ(SizeText(), row.size);
        EXPECT_EQ(proxy->GetTemplateIndex(), row.templateIndex);
        EXPECT_EQ(Value("openHtml").toBool(), row.openHtml);
        proxy->cancelExport(); // stores nothing
    }
}

TEST_F(ExportProxyTest, StoresElevenKeysAtItsEndKeepingOtherKeysAndANewPresenterReadsThem)
{
    MakeTemplate("alpha");
    MakeTemplate("Beta");
    // Three entries the test never touches through the proxy. "Other" isn't an export setting, and
    // the scene uses no "/gone.png", yet all three must survive the store.
    Scene()->SetMetadata(
        {{"Other", 5}, {"Export.TextureWhiteList", QStringList{"/gone.png"}}, {"Export.Path", "/out/page.html"}});
    auto proxy = Make();
    // Index 1 is alpha, because Beta sorts first. It is stored as the name, so the choice doesn't
    // depend on the position in the list.
    proxy->setProperty("templateIndex", 1);
    Write("htmlTitle", "My page");
    for (const char* key : {"useSceneName", "noScript", "createZip", "useLowResolution", "openFolder"})
        Write(key, true);
    // This and the other values written here differ from their defaults, so a setting that isn't
    // stored or read back can't pass unnoticed.
    Write("openHtml", false);
    Write("imageSizeLimit", 4);
    // Destroying the proxy is what writes the settings to the scene.
    proxy.reset();

    const QVariantMap expected = {{"Other", 5},
                                  {"Export.Path", "/out/page.html"},
                                  {"Export.Template", "alpha"},
                                  {"Export.HtmlTitle", "My page"},
                                  {"Export.CreateNoScriptTag", true},
                                  {"Export.CreateZipFile", true},
                                  {"Export.UseLowResolution", true},
                                  {"Export.UseSceneName", true},
                                  {"Export.TextureMaxResolution", 4096},
                                  {"Export.OpenHtmlInBrowser", false},
                                  {"Export.OpenExportedFolder", true},
                                  {"Export.TextureWhiteList", QStringList{"/gone.png"}}};
    const QVariantMap stored = Scene()->GetMetadata();
    EXPECT_EQ(stored, expected);
    // Comparing the maps isn't enough for this: QVariant treats an int and a double of the same
    // value as equal.
    EXPECT_EQ(stored.value("Export.TextureMaxResolution").userType(), QMetaType::Int);

    proxy = Make();
    EXPECT_EQ(proxy->GetTemplateIndex(), 1);
    EXPECT_EQ(proxy->GetExportPath(), "/out/page.html");
    EXPECT_EQ(proxy->GetOptions().textureWhiteList, QStringList{"/gone.png"});
    // Only the HTML title was written and stored; the scene title shows the same text because the
    // two parameters are linked.
    EXPECT_EQ(Value("sceneTitle").toString(), "My page");
    EXPECT_EQ(SizeText(), "4096");
    for (const char* key : {"useSceneName", "noScript", "createZip", "useLowResolution", "openFolder"})
        EXPECT_TRUE(Value(key).toBool()) << key;
    EXPECT_FALSE(Value("openHtml").toBool());
}

TEST_F(ExportProxyTest, TemplateIndexOutsideTheListLeavesTheStoredName)
{
    Scene()->SetMetadata({{"Export.Template", "Gone"}});
    auto proxy = Make();
    // The fixture removed the templates, so the list has no index 3. The name stored before must
    // then stay, even though no such template is installed.
    proxy->setProperty("templateIndex", 3);
    proxy.reset();
    EXPECT_EQ(Scene()->GetMetadata().value("Export.Template").toString(), "Gone");
}

TEST_F(ExportProxyTest, CancelOnTheFirstPagesEndsAtOnceAndStoresNothing)
{
    auto proxy = Make();
    QSignalSpy done(proxy.get(), &ExportProxy::exportDone);
    // A changed setting gives the proxy something to store, so the empty metadata at the end means
    // that cancelling really dropped it.
    Write("createZip", true);
    proxy->cancelExport();
    // The second cancel must not emit exportDone again, so listeners hear of the end once.
    proxy->cancelExport();
    ASSERT_EQ(done.count(), 1);
    EXPECT_EQ(done[0][0].toBool(), false);
    proxy.reset();
    EXPECT_TRUE(Scene()->GetMetadata().isEmpty());
}

TEST_F(ExportProxyTest, HtmlAndSceneTitleShowTheSameText)
{
    auto proxy = Make();
    QObject* html = Params().value("htmlTitle").value<QObject*>();
    QObject* scene = Params().value("sceneTitle").value<QObject*>();
    // The parameters are known here only as QObject, so the spy names the signal by its signature.
    QSignalSpy sceneChanged(scene, SIGNAL(changed()));
    html->setProperty("value", "One");
    EXPECT_EQ(scene->property("value").toString(), "One");
    EXPECT_GE(sceneChanged.count(), 1);
    scene->setProperty("value", "Two");
    EXPECT_EQ(html->property("value").toString(), "Two");
}

TEST_F(ExportProxyTest, WhiteListOrdersTexturesByNameAndKeepsOnlyUsedSelectedPaths)
{
    IMaterialManager* materials = Scene()->GetMaterialManager();
    // Created out of order to show the sorting, and with two files named tex.png, which only their
    // paths tell apart.
    const QStringList files = {"/t/b.png", "/t/A.png", "/u/tex.png", "/v/tex.png"};
    for (const QString& file : files) {
        IMaterial* material = materials->CreateMaterial(file);
        material->GetLayer(0)->GetDiffuseColorParameter()->GetTexture()->GetFileNameParameter()->SetValue(file);
    }
    // One path that no material uses and one that is in use. The first must be gone once the list
    // is accepted.
    Scene()->SetMetadata({{"Export.TextureWhiteList", QStringList{"/gone/x.png", "/t/b.png"}}});
    auto proxy = Make();

    QList<QObject*> entries;
    for (const QVariant& entry : m_engine.rootContext()->contextProperty("exportTextures").toList()) {
        // The scene's default environment picture is listed too.
        if (entry.value<QObject*>()->property("path").toString().endsWith(".png"))
            entries << entry.value<QObject*>();
    }
    ASSERT_EQ(entries.size(), 4);
    QStringList names;
    QStringList paths;
    for (QObject* entry : entries) {
        names << entry->property("name").toString();
        paths << entry->property("path").toString();
    }
    EXPECT_EQ(names, QStringList({"A.png", "b.png", "tex.png", "tex.png"}));
    EXPECT_EQ(paths, QStringList({"/t/A.png", "/t/b.png", "/u/tex.png", "/v/tex.png"}));

    QSignalSpy firstChanged(entries[0], SIGNAL(changed()));
    entries[0]->setProperty("selected", false);
    // Nothing was selected yet, so writing false changes nothing and must not emit.
    EXPECT_EQ(firstChanged.count(), 0);

    proxy->prepareTexturesList();
    // Preparing the list applies the stored white list to the entries and notifies, even for this
    // entry, which stays unselected.
    EXPECT_EQ(firstChanged.count(), 1);
    EXPECT_FALSE(entries[0]->property("selected").toBool());
    EXPECT_TRUE(entries[1]->property("selected").toBool());

    // Selected in reverse order on purpose: the accepted list follows the order of the entries,
    // not that of the clicks.
    entries[3]->setProperty("selected", true);
    entries[0]->setProperty("selected", true);
    EXPECT_EQ(firstChanged.count(), 2);
    proxy->acceptTexturesList();
    // Accepting builds the list anew from the selected entries, so "/gone/x.png" drops out.
    // Without that call the stored list is kept as it was, as the test of the eleven keys shows.
    EXPECT_EQ(proxy->GetOptions().textureWhiteList, QStringList({"/t/A.png", "/t/b.png", "/v/tex.png"}));
}

TEST_F(ExportProxyTest, TexturePreviewOfAMissingFileIsEmpty)
{
    auto proxy = Make();
    EXPECT_EQ(proxy->GetTexturePreview("/nowhere/x.png"), "");
    // Asked again so that a repeated request for a path that failed before is covered too.
    EXPECT_EQ(proxy->GetTexturePreview("/nowhere/x.png"), "");
}

TEST_F(ExportProxyTest, SettingsTravelWithTheSceneFile)
{
    MakeTemplate("alpha");
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    auto proxy = Make();
    Write("htmlTitle", "Saved");
    Write("createZip", true);
    Write("imageSizeLimit", 5);
    proxy.reset();
    const QVariantMap stored = Scene()->GetMetadata();
    // The metadata was empty before, so these are exactly the proxy's own eleven keys.
    ASSERT_EQ(stored.size(), 11);

    const QString path = folder.filePath("saved.mivoScene");
    m_pDocument->SaveScene(path, sSavingOptions{true, false, true});
    std::unique_ptr<ICoreInstance> reloaded = CreateDocument();
    ASSERT_TRUE(reloaded->LoadScene(path, sLoadingOptions{true, true}));
    const QVariantMap read = reloaded->GetScene()->GetMetadata();
    EXPECT_EQ(read.keys(), stored.keys());
    for (const QString& key : stored.keys()) {
        // Numbers come back as doubles, which the presenter reads alike.
        if (key == "Export.TextureMaxResolution")
            EXPECT_EQ(read.value(key).toInt(), 8192);
        else
            EXPECT_EQ(read.value(key), stored.value(key)) << key.toStdString();
    }

    // The first proxy has already ended, so nothing here still uses the old scene when this
    // assignment destroys its document.
    m_pDocument = std::move(reloaded);
    proxy = Make();
    EXPECT_EQ(Value("htmlTitle").toString(), "Saved");
    EXPECT_TRUE(Value("createZip").toBool());
    EXPECT_EQ(SizeText(), "8192");
    EXPECT_EQ(proxy->GetTemplateIndex(), 0);
}
