#pragma once

#include <QString>

// Prepares the user's data folder: creates it and its "Materials" sub-folder when missing, and copies the built-in
// export templates (":/templates", one folder per template) that are missing from its "Templates" sub-folder.
// Reports nothing. Runs on a worker at start-up; the folder is taken on the GUI thread and passed in.
void PrepareUserDataFolder(const QString& folder);

// Copies the source folder's files and sub-folders into the destination. A sub-folder whose target exists is
// skipped whole, and an existing file is never overwritten (that copy fails). Each copied file gets mode 0600.
// A sub-folder this call created is removed with all its content when copying into it fails. False when the
// source does not exist or anything failed.
bool CopyFolder(const QString& destination, const QString& source);
