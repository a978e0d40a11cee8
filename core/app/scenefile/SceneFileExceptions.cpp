/*
 * Defines the loading and saving errors, which pass their message to Exception and add no state of
 * their own.
 */
#include "app/scenefile/SceneFileExceptions.h"

SceneLoaderException::SceneLoaderException(const QString& message) : Exception(message) {}
SceneLoaderException::SceneLoaderException(const SceneLoaderException& other) = default;
SceneLoaderException::SceneLoaderException(SceneLoaderException&& other) noexcept = default;
SceneLoaderException& SceneLoaderException::operator=(const SceneLoaderException& other) = default;
SceneLoaderException& SceneLoaderException::operator=(SceneLoaderException&& other) noexcept = default;
// Defined out of line, as are the copy and move members, so code that includes the header links to
// these definitions.
SceneLoaderException::~SceneLoaderException() = default;

// A sibling of SceneLoaderException, not a subclass: a handler for one doesn't catch the other,
// while one for Exception catches both.
SceneSaverException::SceneSaverException(const QString& message) : Exception(message) {}
SceneSaverException::SceneSaverException(const SceneSaverException& other) = default;
SceneSaverException::SceneSaverException(SceneSaverException&& other) noexcept = default;
SceneSaverException& SceneSaverException::operator=(const SceneSaverException& other) = default;
SceneSaverException& SceneSaverException::operator=(SceneSaverException&& other) noexcept = default;
SceneSaverException::~SceneSaverException() = default;
