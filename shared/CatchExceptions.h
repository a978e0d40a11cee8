#pragma once

#include "Exceptions.h"

#include <QString>

#include <exception>

// Runs a call where no exception may pass (a slot Qt or QML calls, a Qt Quick callback): an Exception or a
// std::exception ends there and its text goes to onError. True when the call returned normally.
template <typename Call, typename OnError>
bool CatchExceptions(Call&& call, OnError&& onError)
{
    try {
        call();
        return true;
    } catch (const Exception& exception) {
        onError(exception.GetErrorText());
    } catch (const std::exception& exception) {
        onError(QString::fromLocal8Bit(exception.what()));
    }
    return false;
}
