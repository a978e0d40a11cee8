/*
 * Keeps compiled material variants by mask, building one the first time it is asked for and
 * reusing it until the cache is cleared.
 */
#include "render/MaterialProgramCache.h"

#include "render/MaterialProgram.h"

MaterialProgramCache::MaterialProgramCache() = default;

MaterialProgramCache::~MaterialProgramCache() = default;

MaterialProgram* MaterialProgramCache::GetProgram(RenderContext* context, uint64_t mask)
{
    // Indexing inserts an empty entry for a new mask, and the reference lets the build fill that
    // same entry without a second lookup.
    std::unique_ptr<MaterialProgram>& program = m_programs[mask];
    if (!program)
        program = MaterialProgram::Build(context, mask);
    return program.get();
}

void MaterialProgramCache::Clear()
{
    // Destroying the variants runs their destructors, which queue the programs, so pointers handed
    // out by GetProgram dangle afterwards.
    m_programs.clear();
}
