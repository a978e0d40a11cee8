#pragma once

#include "app/CoreInstance.h"

#include <QString>
#include <QStringList>

#include <memory>

// A document with content for the targets that add to one: named nodes, a file name and an undo stack. A reader
// that fails keeps the file name and either changes nothing or, when it failed part-way through its steps, leaves
// what it read as one undo step; one that succeeds is undone, so each input meets the same document.
class KeptDocument
{
public:
    KeptDocument();

    CoreInstance& Get() { return *m_pDocument; }
    // Before each input.
    void Remember();
    // After a read, failed or not: undoes its step, if it made one, and aborts unless the document is back as it was
    // with its earlier undo steps.
    void UndoAdded();

private:
    QStringList NodeNames() const;

    std::unique_ptr<CoreInstance> m_pDocument;
    QString m_sFileName;
    QStringList m_nodeNames;
    int m_iUndoCount = 0;
    int m_iUndoIndex = 0;
};
