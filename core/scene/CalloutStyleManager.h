#pragma once

#include "ICalloutStyleManager.h"

class Scene;

// Stand-in for the callout-style list until callout styles replace this class whole: always empty, and
// GetStyle gives null because the built-in "Default" style does not exist yet; the adding operations give
// null and the others do nothing. See ICalloutStyleManager.h.
class CalloutStyleManager : public ICalloutStyleManager
{
    Q_OBJECT

public:
    explicit CalloutStyleManager(Scene* scene);
    ~CalloutStyleManager() override;

    size_t GetStyleCount() override;
    ICalloutStyle* GetStyle(int index) override;
    ICalloutStyle* AddStyleFromJson(const QByteArray& json, size_t index) override;
    ICalloutStyle* AddStyle() override;
    void RemoveStyle(ICalloutStyle* style) override;
    void MoveStyle(ICalloutStyle* style, size_t index) override;
};
