/*
 * Lists the page templates found under a folder and fills the placeholders of a template page.
 * Filling first turns each value into bytes that are fit for its place, then walks the page once,
 * copying the stretches between placeholders and putting the values in. No state is kept between
 * calls.
 */
#include "PageTemplates.h"

#include "Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QUrl>
#include <QVariantMap>

#include <algorithm>
#include <limits>

namespace {

const QByteArray PlaceholderStart = "{{MIVO_";

// A file that cannot be opened gives empty bytes, so its placeholder is then simply removed.
QByteArray ReadResource(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray EscapeTitle(const QString& title)
{
    // HTML escaping has to come first: run after the brace replacement, it would turn the "&" of
    // "&#123;" into "&amp;" and the reader would see the code instead of a brace.
    QString escaped = title.toHtmlEscaped();
    // The web exporter fills its slots after this: no title may spell one.
    escaped.replace(QLatin1Char('{'), QLatin1String("&#123;"));
    return escaped.toUtf8();
}

// JavaScript reads "\u007B" as "{" in strings, templates and regular expressions, and "<\/" as "</", so the
// script means the same while the browser cannot end its element early and the exporter finds no slot in it.
QByteArray EscapeScript(const QString& script)
{
    const QByteArray text = script.toUtf8();
    const QByteArray scriptEnd = "</script";
    QByteArray escaped;
    escaped.reserve(text.size());
    for (int i = 0; i < text.size();) {
        // The comparison is in lower case, but the six letters after the slash are copied from the
        // input, so "</SCRIPT>" becomes "<\/SCRIPT>" and keeps its case.
        if (text.at(i) == '<' && text.mid(i, scriptEnd.size()).toLower() == scriptEnd) {
            escaped += "<\\/";
            escaped += text.mid(i + 2, scriptEnd.size() - 2);
            i += scriptEnd.size();
        } else if (text.at(i) == '{' && text.mid(i, PlaceholderStart.size()) == PlaceholderStart) {
            // One brace is written plain and the second as an escape, which breaks up the start
            // that the placeholder search looks for. With three braces the first is copied by the
            // last branch and the match comes one byte later.
            escaped += "{\\u007BMIVO_";
            i += PlaceholderStart.size();
        } else {
            escaped += text.at(i++);
        }
    }
    return escaped;
}

void Append(QByteArray& page, const QByteArray& part)
{
    // Added in 64 bits, because the sum of two int sizes could overflow before it was compared.
    if (qint64(page.size()) + part.size() > std::numeric_limits<int>::max())
        throw Exception(QStringLiteral("The page is too large"));
    page += part;
}

} // namespace

QVariantList ReadPageTemplates(const QString& root)
{
    QVariantList templates;
    const QDir rootFolder(root);
    // An empty path has to be refused by itself, since QDir would take it for the working
    // directory.
    if (root.isEmpty() || !rootFolder.exists())
        return templates;
    for (const QString& name : rootFolder.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QDir folder(QDir::toNativeSeparators(rootFolder.absolutePath() + QLatin1Char('/') + name));
        const QString readmePath = folder.absoluteFilePath(QStringLiteral("_readme.txt"));
        if (folder.entryList(QDir::Files).isEmpty() || !QFileInfo(readmePath).isFile())
            continue;
        QFile readme(readmePath);
        // Text mode: a readme written on Windows gives the same description.
        if (!readme.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        QTextStream text(&readme);
        text.setCodec("UTF-8");
        QVariantMap entry;
        // The order matters: readLine takes the name, and readAll then takes what is left as the
        // description.
        entry.insert(QStringLiteral("name"), text.readLine());
        entry.insert(QStringLiteral("description"), text.readAll());
        entry.insert(QStringLiteral("preview"),
                     QUrl::fromLocalFile(folder.absoluteFilePath(QStringLiteral("_preview.png"))));
        entry.insert(QStringLiteral("html"), folder.absoluteFilePath(QStringLiteral("_template.html")));
        templates.append(entry);
    }
    // Stable, so templates with the same name stay in the order in which the folders were listed.
    std::stable_sort(templates.begin(), templates.end(), [](const QVariant& left, const QVariant& right) {
        return left.toMap().value(QStringLiteral("name")).toString() <
               right.toMap().value(QStringLiteral("name")).toString();
    });
    return templates;
}

QByteArray FillPageTemplate(const QByteArray& page, const PageFillValues& values)
{
    QByteArray extraScript;
    if (!values.script.isEmpty())
        extraScript = "<script type=\"text/javascript\">" + EscapeScript(values.script) + "</script>";
    const QByteArray noScriptCss =
        values.noScript ? ReadResource(QStringLiteral(":/templates-parts/no-script.css")) : QByteArray();
    const QByteArray noScriptHtml =
        values.noScript ? ReadResource(QStringLiteral(":/templates-parts/no-script.html")) : QByteArray();
    const struct
    {
        QByteArray placeholder;
        QByteArray text;
    } fills[] = {
        {"{{MIVO_TITLE}}", EscapeTitle(values.title)},
        {"{{MIVO_NOSCRIPT_CSS}}", noScriptCss},
        {"{{MIVO_NOSCRIPT_HTML}}", noScriptHtml},
        {"{{MIVO_EXTRA_SCRIPT}}", extraScript},
    };

    QByteArray filled;
    filled.reserve(page.size());
    int copied = 0;
    // A start that matches none of the fills stays in the page: the search moves on by one byte,
    // and the text is copied along with the next stretch.
    for (int found = page.indexOf(PlaceholderStart); found >= 0; found = page.indexOf(PlaceholderStart, found + 1)) {
        for (const auto& fill : fills) {
            if (page.mid(found, fill.placeholder.size()) != fill.placeholder)
                continue;
            Append(filled, page.mid(copied, found - copied));
            Append(filled, fill.text);
            copied = found + fill.placeholder.size();
            // The loop's step adds one, so the search resumes right behind the placeholder. For
            // the 14 bytes of "{{MIVO_TITLE}}" found at 10, copied is 24, found becomes 23 and the
            // next search starts at 24.
            found = copied - 1;
            break;
        }
    }
    Append(filled, page.mid(copied));
    return filled;
}
