#include "app/scenefile/CalloutChunks.h"

#include "app/scenefile/SceneFileReading.h"
#include "app/scenefile/SceneFileWriting.h"

void WriteCalloutData(sSceneWriting&, Node&) {}

void ReadCalloutData(sSceneReading&, Node*) {}
