/*
 * Checks how AppSettingsProxy moves six settings between a store and the proxies it shows. The
 * presenter reads the store while it is constructed, so tests fill m_settings first; edits stay in
 * the proxies until accept() writes all six back. RecordingSettings keeps the values in memory and
 * signals every write, which lets the tests follow what is written, in which order and with which
 * types.
 */
#include "AppSettingsProxy.h"

#include "EnumParamProxy.h"
#include "ProxyTestSupport.h"

#include "ISettings.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>

namespace {

// Settings in memory that tell each write, as the application's do.
class RecordingSettings : public ISettings
{
public:
    ~RecordingSettings() override = default;

    void SetValue(const QString& name, const QVariant& value) override
    {
        // Stores and signals even an equal value, so a write that changes nothing is seen too.
        values[name] = value;
        emit valueChanged(name, value);
    }
    QVariant GetValue(const QString& name, const QVariant& defaultValue) override
    {
        // A missing key gives the caller's default, so an empty store brings out the presenter's
        // own.
        return values.value(name, defaultValue);
    }
    QStringList GetChildGroups(const QString&) override { return {}; }

    QVariantMap values;
};

// The order in which the titles and values below are compared; a QVariantMap gives its keys sorted
// instead.
const QStringList Keys = {"invertMouseWheel", "monitorImages", "driver", "checkUpdates", "includingBetas", "mcpPort"};

ParamProxy* Proxy(const AppSettingsProxy& presenter, const QString& key)
{
    return qobject_cast<ParamProxy*>(presenter.GetParams().value(key).value<QObject*>());
}

QVariant Shown(const AppSettingsProxy& presenter, const QString& key)
{
    // A missing proxy gives an invalid variant, so the comparison fails instead of reading through
    // null.
    ParamProxy* proxy = Proxy(presenter, key);
    return proxy ? proxy->GetValue() : QVariant();
}

class AppSettingsProxyTest : public ::testing::Test
{
protected:
    // The presenters are locals of the tests and go before the engine and the store they use.
    QQmlEngine m_engine;
    RecordingSettings m_settings;
};

} // namespace

TEST_F(AppSettingsProxyTest, EmptyStoreShowsTheDefaultsUnderTheirTitles)
{
    AppSettingsProxy presenter(&m_settings, m_engine.rootContext());

    QStringList sortedKeys = Keys;
    sortedKeys.sort();
    EXPECT_EQ(presenter.GetParams().keys(), sortedKeys);
    QStringList titles;
    QVariantList values;
    for (const QString& key : Keys) {
        ParamProxy* proxy = Proxy(presenter, key);
        ASSERT_NE(proxy, nullptr) << key.toStdString();
        titles.append(proxy->GetTitle());
        values.append(proxy->GetValue());
    }
    EXPECT_EQ(titles, QStringList({"Invert mouse wheel", "Monitor images on disk for changes (requires restart)",
                                   "OpenGL Driver (requires restart)", "Notify about updates",
                                   "Including beta versions", "MCP server port"}));
    EXPECT_EQ(values, QVariantList({false, true, 0, true, false, 3333}));
    auto* driver = qobject_cast<EnumParamProxy*>(Proxy(presenter, "driver"));
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->GetModel(),
              QStringList({"Auto", "System OpenGL driver", "Direct 3D 11 emulation", "Direct 3D 9 emulation",
                           "Direct 3D software emulation", "Software OpenGL driver"}));
    EXPECT_EQ(m_engine.rootContext()->contextProperty("appSettingsPresenter").value<QObject*>(), &presenter);
}

TEST_F(AppSettingsProxyTest, StoredValuesShowAndAreWrittenBackAsTheTableSays)
{
    struct sCase
    {
        const char* name;
        const char* key;
        QVariant stored;
        // The proxy's key, which can differ from the stored name: "OpenGLDriver" shows as
        // "driver".
        const char* shownKey;
        QVariant shown;
        QVariant written;
    };
    // Driver names match by exact letters: "ANGLE-D3D9" shows entry 0 and is written back as an
    // empty text, while "angle-d3d9" is entry 3 and stays. A stored port of 70000 is shown and
    // written unchanged; the range holds for edits, as the last test shows.
    const sCase cases[] = {
        {"known driver", "OpenGLDriver", "angle-d3d9", "driver", 3, "angle-d3d9"},
        {"driver in other letters", "OpenGLDriver", "ANGLE-D3D9", "driver", 0, ""},
        {"unknown driver", "OpenGLDriver", "vulkan", "driver", 0, ""},
        {"port out of range", "mcpPort", 70000, "mcpPort", 70000, 70000},
        {"port zero", "mcpPort", 0, "mcpPort", 0, 0},
        {"wheel stored as text", "invertMouseWheel", "true", "invertMouseWheel", true, true},
        {"updates off", "UpdateChecker/CheckForUpdates", 0, "checkUpdates", false, false},
    };
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        m_settings.values = {{row.key, row.stored}};
        AppSettingsProxy presenter(&m_settings, m_engine.rootContext());
        EXPECT_EQ(Shown(presenter, row.shownKey), row.shown);
        presenter.accept();
        EXPECT_EQ(m_settings.values.value(row.key), row.written);
        // Comparing variants can convert between types, so the type is checked apart: the stored
        // text "true" has to come back as a bool.
        EXPECT_EQ(m_settings.values.value(row.key).userType(), row.written.userType());
    }
}

TEST_F(AppSettingsProxyTest, AcceptWritesAllSixKeysInTheirOrderWithTheirTypes)
{
    m_settings.values = {{"mcpPort", 4000}};
    AppSettingsProxy presenter(&m_settings, m_engine.rootContext());
    Proxy(presenter, "invertMouseWheel")->SetValue(true);
    Proxy(presenter, "driver")->SetValue(5);
    // Made after the edits, so the list holds the writes of accept() alone.
    QSignalSpy written(&m_settings, &ISettings::valueChanged);

    presenter.accept();

    QStringList names;
    for (const QList<QVariant>& write : written)
        names.append(write[0].toString());
    EXPECT_EQ(names, QStringList({"monitorImagesOnDiskForChanges", "invertMouseWheel", "OpenGLDriver",
                                  "UpdateChecker/CheckForUpdates", "UpdateChecker/IncludingBetas", "mcpPort"}));
    // Entry 5 is written as "software" and the stored 4000 comes back; the untouched keys are
    // written with their defaults.
    const QVariantMap expected = {{"monitorImagesOnDiskForChanges", true},
                                  {"invertMouseWheel", true},
                                  {"OpenGLDriver", "software"},
                                  {"UpdateChecker/CheckForUpdates", true},
                                  {"UpdateChecker/IncludingBetas", false},
                                  {"mcpPort", 4000}};
    EXPECT_EQ(m_settings.values, expected);
    for (auto value = m_settings.values.cbegin(); value != m_settings.values.cend(); ++value) {
        EXPECT_EQ(value.value().userType(), expected.value(value.key()).userType()) << value.key().toStdString();
    }
}

TEST_F(AppSettingsProxyTest, DestructionWithoutAcceptWritesNothingAndNullsItsName)
{
    QSignalSpy written(&m_settings, &ISettings::valueChanged);
    {
        // The inner scope destroys the presenter before the checks, with two edits not accepted.
        AppSettingsProxy presenter(&m_settings, m_engine.rootContext());
        Proxy(presenter, "mcpPort")->SetValue(4444);
        Proxy(presenter, "monitorImages")->SetValue(false);
    }
    EXPECT_EQ(written.count(), 0);
    EXPECT_TRUE(m_settings.values.isEmpty());
    const QVariant published = m_engine.rootContext()->contextProperty("appSettingsPresenter");
    // Valid but null means the name was set and then cleared, not that it was never published.
    EXPECT_TRUE(published.isValid());
    EXPECT_EQ(published.value<QObject*>(), nullptr);
}

TEST_F(AppSettingsProxyTest, EditedPortIsHeldToItsRange)
{
    AppSettingsProxy presenter(&m_settings, m_engine.rootContext());
    // The proxy corrects the value on the way in: 70000 becomes 65535 and -3 becomes 1, without
    // accept().
    Proxy(presenter, "mcpPort")->SetValue(70000);
    EXPECT_EQ(Shown(presenter, "mcpPort"), 65535);
    Proxy(presenter, "mcpPort")->SetValue(-3);
    EXPECT_EQ(Shown(presenter, "mcpPort"), 1);
}
