/*
 * Binds the normals tool's parameters to proxies for its window and publishes them as
 * "editNormalsModel".
 */
#include "EditNormalsModel.h"

#include "BooleanParamProxy.h"
#include "EnumParamProxy.h"
#include "ScalarParamProxy.h"

EditNormalsModel::EditNormalsModel(std::unique_ptr<IEditNormals> tool, QQmlContext* context)
    : ToolModel(std::move(tool), QStringLiteral("editNormalsModel"))
{
    Add<BooleanParamProxy>("calculateNormals", "Calculate normals", &IEditNormals::GetCalculateNormalsParameter);
    Add<EnumParamProxy>("makeEdges", "Make edges", &IEditNormals::GetMakeEdgesParameter);
    Add<ScalarParamProxy>("maxSoftAngle", "Max soft angle", &IEditNormals::GetMaxSoftAngleParameter);
    Add<BooleanParamProxy>("flipNormals", "Flip normals", &IEditNormals::GetFlipNormalsParameter);
    Add<BooleanParamProxy>("flipFacing", "Flip facing", &IEditNormals::GetFlipFacingParameter);
    // Comes after the entries have been added, so that what is published holds them all. An entry
    // added to this presenter belongs above this call.
    Publish(context);
}
