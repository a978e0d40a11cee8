#pragma once

#include "ICalloutStyleManager.h"

#include <QString>

#include <memory>
#include <vector>

class CalloutStyleImpl;
class Scene;

// The scene's list of callout styles and its built-in Default style (see ICalloutStyleManager.h). Edits of the
// list are undo commands that run under the scene's lock of kind 5; while a command holds a style taken out of
// the list it owns it, so undo and redo give back the same object and id.
class CalloutStyleManager : public ICalloutStyleManager
{
    Q_OBJECT

public:
    // Makes the Default style, whose id the scene never issues again.
    explicit CalloutStyleManager(Scene* scene);
    ~CalloutStyleManager() override;

    size_t GetStyleCount() override;
    ICalloutStyle* GetStyle(int index) override;
    ICalloutStyle* AddStyleFromJson(const QByteArray& json, size_t index) override;
    ICalloutStyle* AddStyle() override;
    void RemoveStyle(ICalloutStyle* style) override;
    void MoveStyle(ICalloutStyle* style, size_t index) override;

    // Implementation only API.
    // The listed style at the index, else the Default style; never null.
    CalloutStyleImpl* GetStyleImpl(int index) const;
    CalloutStyleImpl* GetDefaultStyle() const;
    // The owning scene, whose lock the list commands take.
    Scene* GetScene() const;
    // Before the index, or at the end for an index past it. No signal, no undo (commands and the reader emit).
    void InsertStyle(std::unique_ptr<CalloutStyleImpl> style, size_t index);
    std::unique_ptr<CalloutStyleImpl> TakeStyle(size_t index);
    // The index of the listed style with the id, -1 when none (the Default style is never found).
    int IndexOfGuid(const QString& id) const;
    void NotifyStyleChanged(ICalloutStyle* style);
    void NotifyListChanged(ICalloutStyle* style);
    // Deletes every listed style, last first. No signal.
    void Clear();

private:
    // Pushes the command that lists the style at the index; returns the style.
    ICalloutStyle* Add(std::unique_ptr<CalloutStyleImpl> style, size_t index);
    int IndexOf(const ICalloutStyle* style) const;

    Scene* m_pScene;
    std::vector<std::unique_ptr<CalloutStyleImpl>> m_styles;
    std::unique_ptr<CalloutStyleImpl> m_pDefaultStyle;
};
