#pragma once

#include "ContextPublication.h"

#include "ISettings.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

#include <memory>

class BooleanParamProxy;
class EnumParamProxy;
class IntegerParamProxy;
class QQmlContext;
class SimpleBooleanParam;
class SimpleEnumParam;
class SimpleIntegerParam;

// The settings window's presenter, "appSettingsPresenter": one panel-only parameter and proxy per application
// setting, read from the store when it is made. Edits stay in the parameters until accept() writes all six back;
// nothing is undoable. GUI thread.
class AppSettingsProxy : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantMap params READ GetParams CONSTANT)

public:
    // A null store shows the defaults and accept() writes nothing.
    AppSettingsProxy(ISettings* settings, QQmlContext* context);
    ~AppSettingsProxy() override;

    AppSettingsProxy(const AppSettingsProxy&) = delete;
    AppSettingsProxy& operator=(const AppSettingsProxy&) = delete;

    // Key to proxy: "invertMouseWheel", "monitorImages", "driver", "checkUpdates", "includingBetas", "mcpPort".
    const QVariantMap& GetParams() const { return m_params; }

    // The graphics driver choices: labels the window shows, and the stored values at the same index.
    static const QStringList& DriverLabels();
    static const QStringList& DriverValues();

    // Writes every setting, changed or not, each emitting the store's valueChanged().
    Q_INVOKABLE void accept();

private:
    QPointer<ISettings> m_pSettings;
    // The parameters before their proxies, which therefore go first.
    std::unique_ptr<SimpleBooleanParam> m_pInvertWheel;
    std::unique_ptr<SimpleBooleanParam> m_pMonitorImages;
    std::unique_ptr<SimpleEnumParam> m_pDriver;
    std::unique_ptr<SimpleBooleanParam> m_pCheckUpdates;
    std::unique_ptr<SimpleBooleanParam> m_pIncludingBetas;
    std::unique_ptr<SimpleIntegerParam> m_pPort;
    std::unique_ptr<BooleanParamProxy> m_pInvertWheelProxy;
    std::unique_ptr<BooleanParamProxy> m_pMonitorImagesProxy;
    std::unique_ptr<EnumParamProxy> m_pDriverProxy;
    std::unique_ptr<BooleanParamProxy> m_pCheckUpdatesProxy;
    std::unique_ptr<BooleanParamProxy> m_pIncludingBetasProxy;
    std::unique_ptr<IntegerParamProxy> m_pPortProxy;
    QVariantMap m_params;
    ContextPublication m_publication;
};
