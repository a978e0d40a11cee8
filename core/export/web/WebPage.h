#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

// The page and archive forms of a web export, over bytes already made: no scene.

// Throws Exception "Invalid export name" when name holds "/" or "\" or is "..": output keys are file names only.
// An empty name is valid.
void CheckWebExportName(const QString& name);

// The data-scene attribute of the file form: ` data-scene="<name>"`, the name percent-encoded as a URL path segment
// (RFC 3986 unreserved characters kept), which also keeps it safe inside the attribute.
QByteArray WebDataSceneAttribute(const QString& dataName);

// The file form's script element loading the versioned player script.
QByteArray WebScriptFileElement(const QString& scriptName);

// The inline form's script element: the description's zlib stream and the geometry data as Base64, the image text
// as it is and the player script last, so that nothing inserted is replaced again. Throws Exception "Web export is too
// large ..." when the element would pass 2^31 - 1 bytes.
QByteArray WebInlineScriptElement(const QByteArray& descriptionStream, const QByteArray& geometryData,
                                  const QByteArray& imageText, const QByteArray& script);

// The template with every "{{MIVO_DATA_SCENE_ATTRIBUTE}}" and every "{{MIVO_SCRIPT}}" filled; a missing slot leaves
// the page as it was. Throws the size exception when the page would pass 2^31 - 1 bytes.
QByteArray FillWebPage(const QByteArray& htmlTemplate, const QByteArray& attribute, const QByteArray& scriptElement);

// A zip archive of the entries (values are byte arrays), members in ascending key order under their keys.
QByteArray ZipWebEntries(const QVariantMap& entries);
