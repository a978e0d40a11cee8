#pragma once

#include "Exceptions.h"

// Errors of the native scene file. The message is the text shown to the user, whole.

// The bytes being read are not a scene file this version can read, or are damaged.
class SceneLoaderException : public Exception
{
public:
    explicit SceneLoaderException(const QString& message);
    SceneLoaderException(const SceneLoaderException& other);
    SceneLoaderException(SceneLoaderException&& other) noexcept;
    SceneLoaderException& operator=(const SceneLoaderException& other);
    SceneLoaderException& operator=(SceneLoaderException&& other) noexcept;
    ~SceneLoaderException() override;
};

// The document holds something the format cannot store, or the bytes could not be written.
class SceneSaverException : public Exception
{
public:
    explicit SceneSaverException(const QString& message);
    SceneSaverException(const SceneSaverException& other);
    SceneSaverException(SceneSaverException&& other) noexcept;
    SceneSaverException& operator=(const SceneSaverException& other);
    SceneSaverException& operator=(SceneSaverException&& other) noexcept;
    ~SceneSaverException() override;
};
