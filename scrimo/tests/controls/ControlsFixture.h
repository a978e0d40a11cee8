#pragma once

#include "LeakChecksPause.h"

#include <QByteArray>
#include <QQuickView>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

class QQuickItem;
class RecordingUi;

// A shown window whose engine finds the library's controls under ":/qml-shared" and the recording Ui. Every QML
// warning the engine reports fails the case.
class ControlsFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // An object of the QML text at url, shown in the window when it is an item; null, with the errors in error,
    // when the text does not load.
    QObject* Create(const QByteArray& qml, const QUrl& url, QString* error = nullptr);
    QObject* Create(const QByteArray& qml, QString* error = nullptr);
    // A value of the object's QML context, as JavaScript computes it there.
    QVariant Evaluate(QObject* scope, const QString& expression);

    RecordingUi* Ui();

    QQuickView m_view;

private:
    QStringList m_warnings;
    // Over the drawing: the GL driver keeps what it allocates.
    std::optional<LeakChecksPause> m_leakChecksPause;
    // Before the view goes: their items live in its window.
    std::vector<std::unique_ptr<QObject>> m_objects;
};
