#include "scene/callouts/FontEnumParamImpl.h"

#include "scene/parameters/SetParameterCommand.h"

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

QString FamilyAt(int index)
{
    const QStringList& families = Families();
    return families.at(std::clamp(index, 0, int(families.size()) - 1));
}

} // namespace

FontEnumParamImpl::FontEnumParamImpl(int id, IParameterOwner* owner) : ParameterImplBase(id, owner) {}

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
    return Families().value(index);
}

int FontEnumParamImpl::GetValue() const
{
    return std::max(0, int(Families().indexOf(m_sFamily)));
}

void FontEnumParamImpl::SetValue(int index)
{
    // Also when the family stays: the command then merges with a preceding choice of this parameter.
    PushCommand(new SetParameterCommand<FontEnumParamImpl, QString>(this, SceneOfOwner(GetOwner()), GetId(), &m_sFamily,
                                                                    m_sFamily, FamilyAt(index)));
}

void FontEnumParamImpl::SetValueNoUndo(int index)
{
    m_sFamily = FamilyAt(index);
    emit changed();
}

const QString& FontEnumParamImpl::GetFamily() const
{
    return m_sFamily;
}

void FontEnumParamImpl::SetFamily(const QString& family)
{
    if (family == m_sFamily)
        return;
    m_sFamily = family;
    emit changed();
}
