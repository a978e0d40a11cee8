#include "AboutPresenter.h"

#include <QCoreApplication>

namespace {

constexpr int CopyrightYear = 2026;

} // namespace

AboutPresenter::AboutPresenter(QObject* parent) : QObject(parent) {}

QString AboutPresenter::GetVersion() const
{
    return QCoreApplication::applicationVersion();
}

int AboutPresenter::GetYear() const
{
    return CopyrightYear;
}

void AboutPresenter::close()
{
    emit closed();
}
