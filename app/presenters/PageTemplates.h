#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantList>

// The export's page templates: folders of the user's "Templates" folder, each with "_readme.txt" (first line the
// name, the rest the description, UTF-8), "_preview.png" and "_template.html".

// The templates under root, sorted by name case-sensitively; each a map of name, description, preview, html.
// A folder is listed when it is not hidden, holds a file that is not hidden and a "_readme.txt" that is a regular
// file which opens for reading. `name` and `description` are QString, `preview` the local-file QUrl of
// "_preview.png", `html` the absolute path of "_template.html"; neither file needs to exist. A missing root
// gives an empty list. Any thread.
QVariantList ReadPageTemplates(const QString& root);

struct PageFillValues
{
    QString title;
    bool noScript = false;
    QString script; // the scene's script text
};

// Fills the title, no-script and extra-script placeholders of a template page in one pass.
// Text put in is never scanned again, and nothing put in can form a placeholder the web exporter fills later:
// the title is HTML-escaped with "{" as "&#123;"; the script goes into a script element unless it is empty, with
// "</script" in any case written "<\/script" and "{{MIVO_" written "{\u007BMIVO_". With noScript off both no-script
// placeholders go; on, they take the bytes of ":/templates-parts/no-script.css" and ".../no-script.html".
// Throws Exception when the page would pass 2^31 - 1 bytes. Any thread.
QByteArray FillPageTemplate(const QByteArray& page, const PageFillValues& values);
