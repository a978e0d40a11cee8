/*
 * Copies the application settings into stand-alone parameters, wraps each in a proxy and offers
 * the proxies to QML as one map. The constructor does all the reading and publishes the presenter
 * last. Edits then change only the parameters, and the store sees them when accept() copies every
 * value back; dropping the presenter without that call discards them.
 */
#include "AppSettingsProxy.h"

#include "BooleanParamProxy.h"
#include "EnumParamProxy.h"
#include "IntegerParamProxy.h"
#include "SimpleBooleanParam.h"
#include "SimpleEnumParam.h"
#include "SimpleIntegerParam.h"

#include "ISettings.h"

#include <algorithm>

namespace {

// These are the store's keys, used for both reading and writing. They are separate from the map
// keys QML uses: "monitorImagesOnDiskForChanges" in the store is "monitorImages" in the map.
// Changing one here loses sight of values already stored under it.
const QString InvertWheelKey = QStringLiteral("invertMouseWheel");
const QString MonitorImagesKey = QStringLiteral("monitorImagesOnDiskForChanges");
const QString DriverKey = QStringLiteral("OpenGLDriver");
const QString CheckUpdatesKey = QStringLiteral("UpdateChecker/CheckForUpdates");
const QString IncludingBetasKey = QStringLiteral("UpdateChecker/IncludingBetas");
const QString PortKey = QStringLiteral("mcpPort");

constexpr int DefaultPort = 3333;
constexpr int MinPort = 1;
constexpr int MaxPort = 65535;

// The one place that copes with a missing store: the default then stands in for the stored value.
QVariant Read(ISettings* settings, const QString& key, const QVariant& defaultValue)
{
    return settings ? settings->GetValue(key, defaultValue) : defaultValue;
}

// Taking a QObject pointer makes every variant hold that same type, whatever the class of the
// proxy.
QVariant ProxyValue(QObject* proxy)
{
    return QVariant::fromValue(proxy);
}

} // namespace

AppSettingsProxy::AppSettingsProxy(ISettings* settings, QQmlContext* context)
    : m_pSettings(settings), m_publication({QStringLiteral("appSettingsPresenter")})
{
    m_pInvertWheel = std::make_unique<SimpleBooleanParam>(Read(settings, InvertWheelKey, false).toBool());
    m_pMonitorImages = std::make_unique<SimpleBooleanParam>(Read(settings, MonitorImagesKey, true).toBool());
    const QString driver = Read(settings, DriverKey, QString()).toString();
    // The defaults of the two update settings are integers; toBool() turns 1 into true and 0 into
    // false.
    m_pCheckUpdates = std::make_unique<SimpleBooleanParam>(Read(settings, CheckUpdatesKey, 1).toBool());
    m_pIncludingBetas = std::make_unique<SimpleBooleanParam>(Read(settings, IncludingBetasKey, 0).toBool());
    // A stored port outside the range is shown as stored; the range binds only the user's edits.
    m_pPort = std::make_unique<SimpleIntegerParam>(Read(settings, PortKey, DefaultPort).toInt(), MinPort, MaxPort);

    // Starts on row 0 and is then moved to the row of the stored value. "angle-d3d9" is at index 3
    // and shows as "Direct 3D 9 emulation"; a value not in the list gives -1, which max raises to
    // 0.
    m_pDriver = std::make_unique<SimpleEnumParam>(0, DriverLabels());
    // Exact and case-sensitive, so a value in other letters shows as "Auto" and is written back empty.
    m_pDriver->SetValue(std::max(0, DriverValues().indexOf(driver)));

    m_pInvertWheelProxy =
        std::make_unique<BooleanParamProxy>(QStringLiteral("Invert mouse wheel"), m_pInvertWheel.get());
    m_pMonitorImagesProxy = std::make_unique<BooleanParamProxy>(
        QStringLiteral("Monitor images on disk for changes (requires restart)"), m_pMonitorImages.get());
    m_pDriverProxy =
        std::make_unique<EnumParamProxy>(QStringLiteral("OpenGL Driver (requires restart)"), m_pDriver.get());
    m_pCheckUpdatesProxy =
        std::make_unique<BooleanParamProxy>(QStringLiteral("Notify about updates"), m_pCheckUpdates.get());
    m_pIncludingBetasProxy =
        std::make_unique<BooleanParamProxy>(QStringLiteral("Including beta versions"), m_pIncludingBetas.get());
    m_pPortProxy = std::make_unique<IntegerParamProxy>(QStringLiteral("MCP server port"), m_pPort.get());

    m_params.insert(QStringLiteral("invertMouseWheel"), ProxyValue(m_pInvertWheelProxy.get()));
    m_params.insert(QStringLiteral("monitorImages"), ProxyValue(m_pMonitorImagesProxy.get()));
    m_params.insert(QStringLiteral("driver"), ProxyValue(m_pDriverProxy.get()));
    m_params.insert(QStringLiteral("checkUpdates"), ProxyValue(m_pCheckUpdatesProxy.get()));
    m_params.insert(QStringLiteral("includingBetas"), ProxyValue(m_pIncludingBetasProxy.get()));
    m_params.insert(QStringLiteral("mcpPort"), ProxyValue(m_pPortProxy.get()));
    // Published only after the map is complete: params is a CONSTANT property, so QML gets no
    // signal for entries added later.
    m_publication.SetContext(context, {QVariant::fromValue<QObject*>(this)});
}

// QML lets go of the presenter before its proxies go.
AppSettingsProxy::~AppSettingsProxy()
{
    m_publication.SetContext(nullptr, {});
}

// Paired with DriverValues() by index alone: an entry added, removed or moved in one list needs
// the same change in the other, or a choice is stored under the wrong value.
const QStringList& AppSettingsProxy::DriverLabels()
{
    static const QStringList labels = {QStringLiteral("Auto"),
                                       QStringLiteral("System OpenGL driver"),
                                       QStringLiteral("Direct 3D 11 emulation"),
                                       QStringLiteral("Direct 3D 9 emulation"),
                                       QStringLiteral("Direct 3D software emulation"),
                                       QStringLiteral("Software OpenGL driver")};
    return labels;
}

const QStringList& AppSettingsProxy::DriverValues()
{
    static const QStringList values = {
        QStringLiteral(""),           QStringLiteral("system"),         QStringLiteral("angle-d3d11"),
        QStringLiteral("angle-d3d9"), QStringLiteral("angle-software"), QStringLiteral("software")};
    return values;
}

void AppSettingsProxy::accept()
{
    // The pointer also turns null when the store is destroyed before this presenter, and the edits
    // are then dropped.
    if (!m_pSettings)
        return;
    m_pSettings->SetValue(MonitorImagesKey, m_pMonitorImages->GetValue());
    m_pSettings->SetValue(InvertWheelKey, m_pInvertWheel->GetValue());
    // The chosen row is turned back into its stored value; value() gives an empty string for a row
    // outside the list, where at() would assert.
    m_pSettings->SetValue(DriverKey, DriverValues().value(m_pDriver->GetValue()));
    m_pSettings->SetValue(CheckUpdatesKey, m_pCheckUpdates->GetValue());
    m_pSettings->SetValue(IncludingBetasKey, m_pIncludingBetas->GetValue());
    m_pSettings->SetValue(PortKey, m_pPort->GetValue());
}
