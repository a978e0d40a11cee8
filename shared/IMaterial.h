#pragma once

#include "SharedGlobal.h"

#include <QByteArray>
#include <QImage>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <cstddef>

class IBooleanParameter;
class IMaterialLayer;
class IStringParameter;
struct sModelLoadingContext;
struct sModelSavingContext;

// A layered material in the scene's list. The material manager owns it (a removed one stays with the removing undo
// command). Besides its parameter ids (171 name, 173 double-sided, 174 force export) it reports two whole-material
// changes to its owner and through IMaterialManager::materialChanged: 170, its content was replaced, and 172, its
// list of layers changed. A layer parameter's change arrives with that parameter's id, a texture setting's with the
// id of the layer parameter holding the texture, an index of refraction's with 190 (layer) or 202 (thin film).
// Edits of layers and parameters are wrapped in one undo macro "Edit material %1" with the material's name.
// GUI thread, or a reader's worker while a document loads.
class SHARED_EXPORT IMaterial : public QObject
{
    Q_OBJECT

public:
    IMaterial();

    // A "material" XML document with its layers as "layer" children, and a JPEG "thumbnail" when the context asks
    // for thumbnails.
    virtual QByteArray SaveToXml(const sModelSavingContext& context) = 0;
    // Re-evaluates which layer parameters are enabled and visible and which layers render; call it after bulk
    // changes (reading XML, building from a property map).
    virtual void UpdateLayers() = 0;
    // QUuid text form; empty when the GUID is null.
    virtual QString GetGuid() = 0;
    // The name parameter's value.
    virtual const QString& GetName() = 0;
    // Id 171. Its validator refuses empty names and names or GUID texts another material of the manager has.
    virtual IStringParameter* GetNameParameter() = 0;
    // Render both faces (id 173).
    virtual IBooleanParameter* GetDoubleSidedParameter() = 0;
    // Export the material even when no geometry uses it (id 174).
    virtual IBooleanParameter* GetForceExportParameter() = 0;
    virtual size_t GetLayerCount() = 0;
    // Null when index is not below the count.
    virtual IMaterialLayer* GetLayer(size_t index) = 0;
    // A new layer read from xml (a "layer" document; a null xml gives a default layer), inserted at index as one
    // undoable command; index equal to the count appends. Null, with nothing done, when index exceeds the count.
    virtual IMaterialLayer* AddLayer(size_t index, const QByteArray& xml, const sModelLoadingContext& context) = 0;
    // One undoable command; nothing when index is not below the count.
    virtual void RemoveLayer(size_t index) = 0;
    // One undoable command; nothing when from equals to or either is not below the count.
    virtual void MoveLayer(size_t from, size_t to) = 0;
    // A new default layer inserted at index without undo, for readers.
    virtual IMaterialLayer* CreateLayer(size_t index) = 0;
    virtual bool HasThumbnail() = 0;
    // A copy; a null QImage when there is none.
    virtual QImage GetThumbnail() = 0;
    // Stores the thumbnail and marks it present.
    virtual void SetThumbnail(QImage thumbnail) = 0;

signals:
    // The whole-material notifications 170 and 172 only; parameter changes do not emit it.
    void changed();

protected:
    // The material manager owns every material.
    ~IMaterial() override;
};

// Materials travel in signals (IMaterialManager::materialChanged), variants and QML.
Q_DECLARE_METATYPE(IMaterial*)
Q_DECLARE_METATYPE(const IMaterial*)
