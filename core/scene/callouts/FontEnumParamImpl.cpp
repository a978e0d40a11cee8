/*
 * Offers the font families of the process as a choice that stores the family name. Indexes are
 * translated to names and back through one shared list, which is never empty.
 */
#include "scene/callouts/FontEnumParamImpl.h"

#include <QFontDatabase>
#include <QStringList>

#include <algorithm>

namespace {

// Filled once per process: the family list does not follow fonts installed while the program runs.
const QStringList& Families()
{
    static const QStringList families = [] {
        QStringList list = QFontDatabase().families();
        if (list.isEmpty())
            list.append(QStringLiteral("Arial"));
        return list;
    }();
    return families;
}

} // namespace

FontEnumParamImpl::FontEnumParamImpl(int id, IParameterOwner* owner)
    : ListChoiceParamImpl(id, owner, eRepeatedChoice::Counted, QStringLiteral("Arial"))
{
}

bool FontEnumParamImpl::IsEnabled() const
{
    return true;
}

int FontEnumParamImpl::GetCount() const
{
    return int(Families().size());
}

QString FontEnumParamImpl::GetItemText(int index) const
{
    // An index outside the list gives an empty text here, while IdAt clamps it.
    return Families().value(index);
}

int FontEnumParamImpl::GetValue() const
{
    // indexOf gives -1 for a family that is not listed, which becomes 0.
    return std::max(0, int(Families().indexOf(GetChosenId())));
}

const QString& FontEnumParamImpl::GetFamily() const
{
    return GetChosenId();
}

void FontEnumParamImpl::SetFamily(const QString& family)
{
    AssignChosenId(family);
}

QString FontEnumParamImpl::IdAt(int index) const
{
    const QStringList& families = Families();
    // With five families, index 9 gives the fifth. The clamp needs a non-empty list, which
    // Families() ensures.
    return families.at(std::clamp(index, 0, int(families.size()) - 1));
}
