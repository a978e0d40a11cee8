#pragma once

#include <QString>

class IApplicationContext;
class McpEditorAccess;

// Where the MCP tools may read files. The roots are the resources folder, the user data folder, the current
// document's folder and each folder of the setting "mcpAllowedFolders" (read at every call); Qt resources (":/")
// are the program's own and always readable.

// The most read_file and read_text_file read of a file or an archive entry.
constexpr qint64 McpMaxReadBytes = qint64(32) << 20;

// The editor's application context, else the running application's; null without either.
IApplicationContext* McpApplicationContext(McpEditorAccess* editor);

// The path the tool may read, already resolved to a local path (as GetFullResourcePath gives it): made absolute
// against the working folder, its symbolic links resolved for the part that exists. Throws
// FileException(<that path>, "Access is not allowed") when it lies outside every root, when a component below the
// root begins with "." or the missing part holds "..", or when it exists and is no regular file (a folder, FIFO,
// socket or device, refused before anything opens it). A missing file inside a root passes, for the reader's own
// error, and so does an empty path. For "archive[entry]" the archive is checked and the entry kept. Returns the checked
// path, which the tool then reads.
QString CheckReadablePath(McpEditorAccess* editor, const QString& path);

// Whether a file may be written into the folder, given canonical: a root as for reading or a folder below one with
// no hidden component, but never the resources folder.
bool IsWritableFolder(McpEditorAccess* editor, const QString& folder);
