#include "export/web/WebExporter.h"

#include "export/web/WebPlayerScript.h"

#include "Exceptions.h"

WebExporter::WebExporter() : m_playerScript(LoadCoreJS(-1)) {}

WebExporter::~WebExporter() = default;

QVariantMap WebExporter::Export(Scene*, ICoreRenderer*, const QByteArray&, const sExportOptions&)
{
    throw Exception(QStringLiteral("Export is not available yet"));
}

void WebExporter::EmitStageProgress(int, float) {}
