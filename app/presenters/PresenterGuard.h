#pragma once

#include "CatchExceptions.h"
#include "Loggers.h"
#include "MainWindow.h"
#include "MsgBox.h"

#include <utility>

// Runs a presenter's slot or QML-invokable: an exception ends here, goes to the log and is shown to the user,
// since nothing between QML and the presenter would catch it. True when the call returned normally.
template <typename Call>
bool RunGuarded(Call&& call)
{
    return CatchExceptions(std::forward<Call>(call), [](const QString& text) {
        LogError() << text;
        ShowErrorMessage(QStringLiteral("Error"), text, GetMainWindow());
    });
}
