#pragma once

#include "ParamProxy.h"
#include "ParamProxyMap.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The QML root object of the main view as the list presenters meet it: it records each call of its panel functions
// as "setAnimation(1)", in call order.
class RecordingRoot
{
public:
    explicit RecordingRoot(QQmlEngine& engine)
    {
        QQmlComponent component(&engine);
        component.setData("import QtQml 2.15\n"
                          "QtObject {\n"
                          "    property var calls: []\n"
                          "    function record(name, index) { calls.push(name + '(' + index + ')') }\n"
                          "    function setAnimation(index) { record('setAnimation', index) }\n"
                          "    function setCalloutStyle(index) { record('setCalloutStyle', index) }\n"
                          "}",
                          QUrl());
        m_pObject.reset(component.create());
        EXPECT_NE(m_pObject, nullptr) << component.errorString().toStdString();
    }

    QObject* Get() const { return m_pObject.get(); }
    QStringList TakeCalls()
    {
        const QStringList calls = m_pObject->property("calls").toStringList();
        m_pObject->setProperty("calls", QVariantList());
        return calls;
    }

private:
    std::unique_ptr<QObject> m_pObject;
};

// One entry of a presenter's parameter table: key, proxy title and proxy class.
struct sProxyEntry
{
    const char* key;
    const char* title;
    const char* kind;
};

// The proxies hold the table's keys in its order, each with its title and class.
inline void ExpectProxyEntries(const ParamProxyMap& proxies, const std::vector<sProxyEntry>& entries)
{
    QStringList keys;
    for (const sProxyEntry& entry : entries)
        keys.append(QLatin1String(entry.key));
    EXPECT_EQ(proxies.GetKeys(), keys);
    EXPECT_EQ(proxies.GetMap().size(), keys.size());
    for (const sProxyEntry& entry : entries) {
        SCOPED_TRACE(entry.key);
        auto* proxy = qobject_cast<ParamProxy*>(proxies.GetMap().value(entry.key).value<QObject*>());
        ASSERT_NE(proxy, nullptr);
        EXPECT_EQ(proxy->GetTitle(), QLatin1String(entry.title));
        EXPECT_STREQ(proxy->metaObject()->className(), entry.kind);
    }
}

// The value of the proxy under the key of a parameter map held in a variant; "null" without a map.
inline QString ProxyValue(const QVariant& map, const QString& key)
{
    if (map.userType() != QMetaType::QVariantMap)
        return QStringLiteral("null");
    auto* proxy = qobject_cast<ParamProxy*>(map.toMap().value(key).value<QObject*>());
    return proxy ? proxy->GetValue().toString() : QStringLiteral("no proxy");
}

inline QList<QUrl> Urls(const QStringList& texts)
{
    QList<QUrl> urls;
    for (const QString& text : texts)
        urls.append(QUrl(text));
    return urls;
}

// A drop of "mivo://" links onto an element list whose rows are 0 to count - 1: the rests after the list's prefix, the
// row before which they land, and the rows in their new order.
struct sListDropCase
{
    const char* name;
    int count;
    int current; // -1 none
    QStringList rests;
    int index;
    std::vector<int> order;
};

inline const sListDropCase ListDropCases[] = {
    {"row 2 before row 0, row 1 current", 3, 1, {"2"}, 0, {2, 0, 1}},
    {"row 2 at the end of four, row 1 current", 4, 1, {"2"}, 4, {0, 1, 3, 2}},
    {"row 0 at the end of three, itself current", 3, 0, {"0"}, 3, {1, 2, 0}},
    {"no current row, before row 0", 3, -1, {"2"}, 0, {0, 1, 2}},
    {"a rest that is no number names row 0", 3, -1, {"x"}, 3, {1, 2, 0}},
    {"row -1 moves nothing", 3, 0, {"-1"}, 3, {0, 1, 2}},
    {"the count moves nothing", 3, 0, {"3"}, 0, {0, 1, 2}},
    {"beyond the end counts as the end", 3, 0, {"0"}, 9, {1, 2, 0}},
};

// Whether a list takes the URLs: "%own" and "%other" stand for its own prefix and the other list's. (QUrl writes a
// scheme and a host in small letters, so a prefix in capitals never reaches the presenters.)
struct sListCanDropCase
{
    const char* name;
    QStringList urls;
    bool can;
};

inline const sListCanDropCase ListCanDropCases[] = {
    {"no URL", {}, false},
    {"a link of its own", {"%own1"}, true},
    {"a file, then a link of its own", {"file:///tmp/a.png", "%own0"}, true},
    {"a link of the other list", {"%other0"}, false},
    {"a file", {"file:///tmp/a.mivoScene"}, false},
};

inline QList<QUrl> LinkUrls(const QStringList& urls, const QString& own, const QString& other)
{
    QStringList texts;
    for (QString url : urls)
        texts.append(url.replace("%own", own).replace("%other", other));
    return Urls(texts);
}
