#pragma once

#include <algorithm>

// The base of the panel-only parameters: values of a window's own that belong to no document element, with no
// undo and no owner, always enabled and visible.
template <class TInterface>
class PanelOnlyParam : public TInterface
{
public:
    bool IsEnabled() const override { return true; }
    bool IsVisible() const override { return true; }
};

// Their range rule: at or below min gives min, else the smaller of value and max, so min wins when the range is
// empty (min above max).
template <class T>
T ClampToPanelRange(T value, T min, T max)
{
    return value <= min ? min : std::min(value, max);
}
