#pragma once

#include "SharedGlobal.h"

#include <QObject>

#include <cstddef>

class ICalloutStyle;
class QByteArray;

// The document's list of callout styles, a member of the scene. It owns the listed styles and a built-in
// style "Default" that is never listed.
class SHARED_EXPORT ICalloutStyleManager : public QObject
{
    Q_OBJECT

public:
    ICalloutStyleManager();

protected:
    ~ICalloutStyleManager() override;

signals:
    // The list changed: the style added or moved, null after a removal.
    void listChanged(ICalloutStyle*);
    // A parameter of the style changed.
    void stateChanged(ICalloutStyle*);

public:
    virtual size_t GetStyleCount() = 0;
    // The listed style at the index; the "Default" style for an index that is negative or not below the
    // count, so never null.
    virtual ICalloutStyle* GetStyle(int index) = 0;
    // Makes a style from JSON as ICalloutStyle::ToJson writes it and inserts it at the index (at the end
    // when the index is not below the count) as one undoable command.
    virtual ICalloutStyle* AddStyleFromJson(const QByteArray& json, size_t index) = 0;
    // Makes a style "Untitled" and appends it as one undoable command.
    virtual ICalloutStyle* AddStyle() = 0;
    // One undoable command; nothing when the style is not listed (the "Default" style never is).
    virtual void RemoveStyle(ICalloutStyle* style) = 0;
    // One undoable command; nothing when the style is not listed, already at the index, or the index is
    // not below the count.
    virtual void MoveStyle(ICalloutStyle* style, size_t index) = 0;
};
