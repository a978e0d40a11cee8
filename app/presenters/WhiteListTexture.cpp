/*
 * Keeps the selection flag of one texture and asks the owner for the preview at each read.
 */
#include "WhiteListTexture.h"

#include "ExportProxy.h"

#include <QFileInfo>

// m_sName is built from m_sPath, so m_sPath has to stay declared before it.
WhiteListTexture::WhiteListTexture(QString path, ExportProxy& owner)
    : m_owner(owner), m_sPath(std::move(path)), m_sName(QFileInfo(m_sPath).fileName())
{
}

void WhiteListTexture::SetSelected(bool selected)
{
    if (selected == m_bSelected)
        return;
    m_bSelected = selected;
    emit changed();
}

QString WhiteListTexture::GetPreview() const
{
    return m_owner.GetTexturePreview(m_sPath);
}
