#include "app/scenefile/ImageChunks.h"

#include "app/scenefile/SceneFileReading.h"
#include "app/scenefile/SceneFileWriting.h"

bool GetImageNodeTransform(Node&, glm::vec3&, glm::vec3&, glm::vec3&)
{
    return false;
}

void WriteImageData(sSceneWriting&, Node&) {}

void ReadImageData(sSceneReading&, Node*) {}
