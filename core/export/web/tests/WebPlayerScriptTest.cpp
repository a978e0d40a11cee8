#include "export/web/WebPlayerScript.h"

#include "app/Application.h"

#include "FileUtils.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

TEST(WebPlayerScript, WritesTheVersionAndYearAndTheHiDpiChoice)
{
    struct Row
    {
        int hiDpi;
        const char* highDpiValue;
    };
    const Row rows[] = {{-1, "$SUPPORT_HI_DPI"}, {0, "true"}, {1, "false"}, {7, "false"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.hiDpi);
        const QByteArray script = LoadCoreJS(row.hiDpi);
        EXPECT_TRUE(script.contains(QByteArray("supportHighDPI: ") + row.highDpiValue)) << script.constData();
        EXPECT_EQ(script.contains("$SUPPORT_HI_DPI"), row.hiDpi < 0);
        EXPECT_FALSE(script.contains("{{")) << script.constData();
        EXPECT_TRUE(script.contains("Mivo 3.0.0")) << script.constData();
        EXPECT_TRUE(script.contains("version: \"3.0.0\"")) << script.constData();
        // The rights notice names the product's year, never the date of the run or the build.
        EXPECT_TRUE(script.contains("Copyright (c) 2026 ")) << script.constData();
    }
}

TEST(WebPlayerScript, TheResourceCannotCloseTheInlinePagesScriptElement)
{
    // The inline page carries the script inside a script element, which "</script" in any case would end.
    const QByteArray resource = ReadAllFile(QStringLiteral(":/core.js"));
    ASSERT_FALSE(resource.isEmpty());
    EXPECT_FALSE(resource.toLower().contains("</script"));
}

TEST(WebPlayerScript, TheApplicationHandsOutTheScriptForHiDpiScreens)
{
    auto* application = qobject_cast<Application*>(QCoreApplication::instance());
    ASSERT_NE(application, nullptr);
    EXPECT_EQ(application->GetCoreJS(), LoadCoreJS(0));
    EXPECT_TRUE(application->GetCoreJS().contains("supportHighDPI: true"));
}
