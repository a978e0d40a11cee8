#pragma once

class Node;
struct sSceneReading;
struct sSceneWriting;

// The callout data of a callout node's chunk: its type, text and style or picture, placement on the screen,
// visibility limits, rendering priority and tap action. The anchor and the fixed-size switch are not stored.

// 0xFF000C01 of a callout node.
void WriteCalloutData(sSceneWriting& writing, Node& node);
// Inside 0xFF000C01 just opened, into the callout (null in the check pass); ends with the callout's reaction to
// its type (112), which paints its label. "Callout reading error." when the node is no callout.
void ReadCalloutData(sSceneReading& reading, Node* node);
