/*
 * Builds the page and archive as byte arrays by filling text slots and zipping named entries. The
 * script element is made first, linked or inline, and then handed to FillWebPage as one of its two
 * insertions. Sizes are summed in 64 bits and checked before the large results are made, so an
 * export that is too big ends in an exception and not in a failed allocation.
 */
#include "export/web/WebPage.h"

#include "export/web/WebDataBlob.h"

#include "Exceptions.h"

#include <QBuffer>
#include <QUrl>

#include <private/qzipwriter_p.h>

void CheckWebExportName(const QString& name)
{
    // Only the whole name ".." is refused, so "a..b" passes.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name == QLatin1String(".."))
        throw Exception(QStringLiteral("Invalid export name"));
}

QByteArray WebDataSceneAttribute(const QString& dataName)
{
    // toPercentEncoding keeps exactly the unreserved characters: ALPHA, DIGIT, "-", ".", "_", "~".
    return QByteArray(" data-scene=\"") + QUrl::toPercentEncoding(dataName) + '"';
}

QByteArray WebScriptFileElement(const QString& scriptName)
{
    return QByteArray("<script type=\"text/javascript\" src=\"") + scriptName.toUtf8() + "\"></script>";
}

QByteArray WebInlineScriptElement(const QByteArray& descriptionStream, const QByteArray& geometryData,
                                  const QByteArray& imageText, const QByteArray& script)
{
    // Base64 grows by 4/3: check before making texts a QByteArray could not hold.
    const auto base64Size = [](qint64 bytes) { return (bytes + 2) / 3 * 4; };
    // Base64 pads to whole groups of four: 4 bytes count as (4 + 2) / 3 * 4 = 8. The 256 covers
    // the fixed text around the slots, which is shorter than that.
    CheckWebExportSize(base64Size(descriptionStream.size()) + base64Size(geometryData.size()) + imageText.size() +
                       script.size() + 256);
    QByteArray element = "<script type=\"text/javascript\">\n"
                         "function mivoCreate(viewport) {\n"
                         "\tvar sceneInfo=atob('%1');\n"
                         "\tvar sceneData=atob('%2');\n"
                         "\tvar sceneData2='%3';\n"
                         "\tvar mivo = new Mivo.Viewport();\n"
                         "\tmivo.init(viewport, [sceneInfo, sceneData, sceneData2]);\n"
                         "}\n"
                         "\n"
                         "%4</script>";
    // Base64 holds no "%", so the texts filled first cannot create a slot; the script, which may, comes last.
    element.replace("%1", descriptionStream.toBase64());
    element.replace("%2", geometryData.toBase64());
    element.replace("%3", imageText);
    element.replace("%4", script);
    return element;
}

QByteArray FillWebPage(const QByteArray& htmlTemplate, const QByteArray& attribute, const QByteArray& scriptElement)
{
    const QByteArray attributeSlot = "{{MIVO_DATA_SCENE_ATTRIBUTE}}";
    const QByteArray scriptSlot = "{{MIVO_SCRIPT}}";
    // The slots' own length is not subtracted, so the sum is never below the page's real size. The
    // casts make each product 64 bits wide.
    CheckWebExportSize(htmlTemplate.size() + qint64(htmlTemplate.count(attributeSlot)) * attribute.size() +
                       qint64(htmlTemplate.count(scriptSlot)) * scriptElement.size());
    QByteArray page = htmlTemplate;
    // The script goes in last, so an attribute slot's text occurring inside it is left alone.
    page.replace(attributeSlot, attribute);
    page.replace(scriptSlot, scriptElement);
    return page;
}

QByteArray ZipWebEntries(const QVariantMap& entries)
{
    qint64 total = 22; // the end record
    for (const QVariant& value : entries)
        total += value.toByteArray().size() + 256; // stored at worst, with both headers of a member
    CheckWebExportSize(total);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The block ends the writer's life before the buffer is read.
        QZipWriter writer(&buffer);
        writer.setCompressionPolicy(QZipWriter::AutoCompress);
        // QVariantMap iterates in ascending key order.
        for (auto entry = entries.cbegin(); entry != entries.cend(); ++entry)
            writer.addFile(entry.key(), entry.value().toByteArray());
        writer.close();
        // Tested after close, which writes the archive's directory and can itself fail.
        if (writer.status() != QZipWriter::NoError)
            throw Exception(QStringLiteral("Web export could not write its zip archive"));
    }
    return buffer.data();
}
