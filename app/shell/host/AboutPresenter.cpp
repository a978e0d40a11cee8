/*
 * Supplies the About QML with its values and turns close() into closed(), leaving the window's end
 * to the listener.
 */
#include "AboutPresenter.h"

#include "ProductVersion.h"

#include <QCoreApplication>

AboutPresenter::AboutPresenter(QObject* parent) : QObject(parent) {}

QString AboutPresenter::GetVersion() const
{
    return QCoreApplication::applicationVersion();
}

int AboutPresenter::GetYear() const
{
    return ProductCopyrightYear;
}

void AboutPresenter::close()
{
    emit closed();
}
