// One source for the test plug-ins; the target's definition picks the metadata and the behaviour.
#include "IApplicationContext.h"
#include "ILog.h"
#include "IPlugin.h"

#include <QObject>

#if defined(TEST_PLUGIN_NOT_A_PLUGIN)

// A Qt plug-in whose root object is no IPlugin: the manager must delete it.
static int g_destroyedRoots = 0;

extern "C" Q_DECL_EXPORT int TestPluginDestroyedRoots()
{
    return g_destroyedRoots;
}

class NotAPluginRoot : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "com.mivo3.IPlugin" FILE "version-3.0.0.json")

public:
    ~NotAPluginRoot() override { ++g_destroyedRoots; }
};

#else

#if defined(TEST_PLUGIN_BROKEN)
// Never defined anywhere: loading fails on this data reference, after the metadata read fine.
extern "C" int mivo_test_missing_data_symbol;
#endif

// Reports its activation through the context's log, so the test sees the context and the order.
class TestPlugin : public IPlugin
{
    Q_OBJECT
    Q_INTERFACES(IPlugin)
#if defined(TEST_PLUGIN_OLD)
    Q_PLUGIN_METADATA(IID "com.mivo3.IPlugin" FILE "version-3.1.0.json")
#elif defined(TEST_PLUGIN_EXTRA)
    Q_PLUGIN_METADATA(IID "com.mivo3.IPlugin" FILE "version-3.0.0.7.json")
#else
    Q_PLUGIN_METADATA(IID "com.mivo3.IPlugin" FILE "version-3.0.0.json")
#endif

public:
    void ActivateInContext(IApplicationContext* context) override
    {
#if defined(TEST_PLUGIN_BROKEN)
        mivo_test_missing_data_symbol = 1;
#endif
        context->GetLog()->WriteInformation(QStringLiteral("activated " TEST_PLUGIN_NAME));
    }
};

#endif

#include "TestPlugin.moc"
