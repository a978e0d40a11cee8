#pragma once

#include "ParamProxy.h"

#include "SceneFixtures.h"

#include "ICoreInstance.h"
#include "IScene.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QStringList>

#include <glm/glm.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

// Variants and text lists readable in failures, as QML would see them.
inline void PrintTo(const QVariant& value, std::ostream* stream)
{
    const QString text =
        value.userType() == QMetaType::QVariantMap
            ? QString::fromUtf8(
                  QJsonDocument(QJsonObject::fromVariantMap(value.toMap())).toJson(QJsonDocument::Compact))
            : value.toString();
    *stream << (value.isValid() ? value.typeName() : "invalid") << ' ' << text.toStdString();
}

inline void PrintTo(const QStringList& texts, std::ostream* stream)
{
    *stream << '"' << texts.join("\", \"").toStdString() << '"';
}

// A parameter's value as the tables write it: numbers in the shortest form, components apart by spaces.
inline QString Text(float number)
{
    return QString::number(number);
}

template <int Count>
QString Text(const glm::vec<Count, float>& vector)
{
    QStringList components;
    for (int i = 0; i < Count; ++i)
        components.append(Text(vector[i]));
    return components.join(QLatin1Char(' '));
}

// The names of the watched signals in the order they came.
class SignalOrder : public QObject
{
public:
    template <class TSender, class TSignal>
    void Watch(TSender* sender, TSignal signal, const char* name)
    {
        connect(sender, signal, this, [this, name] { names.append(QLatin1String(name)); });
    }

    QStringList names;
};

// An empty document of the test program's application, and parameters the test makes, which go before it.
class DocumentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pDocument = CreateDocument();
        ASSERT_NE(m_pDocument, nullptr);
    }

    IScene* Scene() const { return m_pDocument->GetScene(); }

    // Owned by the test until its end.
    template <class TParameter>
    TParameter* Keep(TParameter* parameter)
    {
        m_parameters.emplace_back(parameter);
        return parameter;
    }

    std::unique_ptr<ICoreInstance> m_pDocument;
    std::vector<std::unique_ptr<QObject>> m_parameters;
};
