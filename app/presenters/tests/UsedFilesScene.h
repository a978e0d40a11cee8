#pragma once

#include "TestSceneObjects.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QStringList>

#include <optional>

// A document that uses the given file names; its renaming records the map, or throws the failure when one is set.
class UsedFilesScene : public TestScene
{
public:
    explicit UsedFilesScene(QStringList files) : m_files(std::move(files)) {}

    void CollectUsedFiles(QSet<QString>& files) override { files = QSet<QString>(m_files.cbegin(), m_files.cend()); }
    void UpdateFileNames(const QMap<QString, QString>& oldToNew) override
    {
        if (failure)
            throw Exception(*failure);
        renames.append(oldToNew);
    }

    std::optional<QString> failure;
    QList<QMap<QString, QString>> renames;

private:
    const QStringList m_files;
};
