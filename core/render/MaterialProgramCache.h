#pragma once

#include <cstdint>
#include <map>
#include <memory>

class MaterialProgram;
class RenderContext;

// The compiled material variants of one renderer, one per feature mask. GL thread only; the renderer clears it
// before its context goes, so every variant belongs to one context.
class MaterialProgramCache
{
public:
    MaterialProgramCache();
    // Queues every program that is left.
    ~MaterialProgramCache();
    MaterialProgramCache(const MaterialProgramCache&) = delete;
    MaterialProgramCache& operator=(const MaterialProgramCache&) = delete;

    // The variant of the mask, built under the context on first request. A variant that failed to build stays,
    // so its failure is logged once and its draws are skipped. Never null.
    MaterialProgram* GetProgram(RenderContext* context, uint64_t mask);
    // Queues every program for deletion and forgets the variants.
    void Clear();
    size_t GetSize() const { return m_programs.size(); }

private:
    std::map<uint64_t, std::unique_ptr<MaterialProgram>> m_programs;
};
