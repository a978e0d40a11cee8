#pragma once

#include "app/Application.h"
#include "app/CoreInstance.h"

#include <QString>

#include <memory>

// The process-wide pieces of Core's fuzz targets, made at the first call and kept: the application object with the
// native scene format and the picture plug-in, loaded from beside the target as the program loads it, user folders
// and a working folder of their own holding the pictures of FuzzPictures, and documents.
namespace FuzzApplication {

// Targets call it from LLVMFuzzerInitialize, so that the plug-in is loaded before the first input.
Application& App();
// A folder for the target's files, removed when the process ends normally.
QString Folder();
// A new document of the application.
std::unique_ptr<CoreInstance> NewDocument();

// Turns the event loop until the document's load or import has reported its end (done or error), so the queued
// signals of the worker arrive as they do in the program. True when the load reported done.
bool LoadAndTurnEvents(CoreInstance& document, const QString& path, bool load);

// Writes the bytes to the file; aborts when it cannot, as the input could not be tried.
void WriteFile(const QString& path, const QByteArray& bytes);

// Prints the failure with the input's size and aborts, so that libFuzzer keeps the input.
[[noreturn]] void Fail(const char* what);

} // namespace FuzzApplication
