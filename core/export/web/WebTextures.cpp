/*
 * Collects the pictures and cube maps of an export in three lists, answers with keys, and later
 * turns the entries into data blocks, encoded files and Base64 text. The Add calls come before
 * WriteTextures, which walks the lists as they stand. A picture passes two stages: PreparePicture
 * resizes, greys and encodes it without changing a member, so it can run on pool threads, and
 * StorePicture appends the result on the calling thread, where the buffers and the raw byte
 * counter change. ToVariant comes last, because its file form needs the size of the geometry data
 * that the encoded files follow.
 */
#include "export/web/WebTextures.h"

#include "Exceptions.h"
#include "IImageManager.h"
#include "IImageSaver.h"
#include "Loggers.h"
#include "PoolTasks.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Null when no saver of that MIME type is registered, so that a missing encoder only narrows the choice.
std::shared_ptr<IImageSaver> SaverFor(IImageManager& images, const QString& mimeType)
{
    const QList<sImageSaverInfo> infos = images.GetSaverInfos();
    const bool registered =
        std::any_of(infos.begin(), infos.end(), [&](const sImageSaverInfo& info) { return info.mimeType == mimeType; });
    return registered ? images.CreateImageSaver(mimeType) : nullptr;
}

bool SamePixels(IImage& a, IImage& b)
{
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.GetFormat() != b.GetFormat() ||
        a.GetDataType() != b.GetDataType())
        return false;
    const qint64 bytes = WebPixelBytes(a);
    // Two pictures without pixel data match on their headers alone, so memcmp is not given a
    // pointer that may be null.
    return bytes == 0 || std::memcmp(a.GetData(), b.GetData(), size_t(bytes)) == 0;
}

// Positions the player reads as signed 32-bit numbers.
qint32 CheckedPosition(qint64 bytes)
{
    // Throws before the narrowing below: 2147483647 passes, while 2147483648 would turn negative
    // as a qint32.
    CheckWebExportSize(bytes);
    return qint32(bytes);
}

QByteArray PixelBytes(IImage& image)
{
    return QByteArray(static_cast<const char*>(image.GetData()), int(WebPixelBytes(image)));
}

} // namespace

QVariantMap sWebTexture::ToVariant(eWebTextureForm form, qint64 geometryDataSize) const
{
    QVariantMap object;
    object.insert(QStringLiteral("id"), key);
    // Both sizes are written as soon as one is set; their absence tells that the picture was not
    // resized.
    if (sourceWidth != 0 || sourceHeight != 0) {
        object.insert(QStringLiteral("ow"), sourceWidth);
        object.insert(QStringLiteral("oh"), sourceHeight);
    }
    object.insert(QStringLiteral("f"), glFormat);
    object.insert(QStringLiteral("t"), glType);
    object.insert(QStringLiteral("w"), width);
    object.insert(QStringLiteral("h"), height);
    // A cube map gives a list of six block offsets, one per face, where a flat picture gives a
    // single number.
    if (isCube) {
        QVariantList faces;
        for (qint32 offset : dataOffsets)
            faces.append(offset);
        object.insert(QStringLiteral("data"), faces);
    } else {
        object.insert(QStringLiteral("data"), dataOffsets[0]);
    }
    // StoreEncoded is what sets fileLength, so raw, RGBE and cube textures get no "idata".
    if (fileLength > 0) {
        // With 1000 bytes of geometry data, a file at offset 200 is written as position 1200. The
        // text positions are used unshifted and were range-checked when stored.
        const QVariantList idata = form == eWebTextureForm::File
                                       ? QVariantList{CheckedPosition(geometryDataSize + fileOffset), fileLength}
                                       : QVariantList{textOffset, textLength};
        object.insert(QStringLiteral("idata"), idata);
    }
    return object;
}

QVariantList WebTextureObjects(const std::vector<sWebTexture>& textures, eWebTextureForm form, qint64 geometryDataSize)
{
    QVariantList objects;
    for (const sWebTexture& texture : textures)
        objects.append(texture.ToVariant(form, geometryDataSize));
    return objects;
}

sWebTextureSavers FindWebTextureSavers(IImageManager& images)
{
    return {SaverFor(images, QStringLiteral("image/png")), SaverFor(images, QStringLiteral("image/jpeg"))};
}

WebTextures::WebTextures(IImageManager& images, sWebTextureSavers savers, WebIdentityKey identityKey,
                         WebDataBlockAppender appendDataBlock, qint64 rawTexelBudgetBytes)
    : m_images(images), m_savers(std::move(savers)), m_identityKey(std::move(identityKey)),
      m_appendDataBlock(std::move(appendDataBlock)), m_rawTexelBudgetBytes(rawTexelBudgetBytes)
{
}

WebTextures::~WebTextures() = default;

QString WebTextures::AddImage(std::shared_ptr<IImage> image, eList list)
{
    if (!image)
        return QString();
    // The lists are searched apart, because a match in the picture list could be stored as JPEG or
    // PNG, which a raw-only picture must not be.
    std::vector<sListed>& listed = list == RawOnly ? m_aRawOnly : m_aPictures;
    // Identity goes first, and not just for speed: AddBackgroundImage may have listed this object
    // behind another with equal pixels, and it must get its own key back rather than the earlier
    // one's.
    for (const sListed& entry : listed)
        if (entry.image == image)
            return entry.key;
    // On a pixel match the new picture is dropped, so the listed picture's file name decides the
    // size limit and appears in the log.
    for (const sListed& entry : listed)
        if (SamePixels(*entry.image, *image))
            return entry.key;
    listed.push_back({image, m_identityKey(image.get())});
    return listed.back().key;
}

QString WebTextures::AddBackgroundImage(std::shared_ptr<IImage> image)
{
    if (!image)
        return QString();
    for (const sListed& entry : m_aPictures)
        if (entry.image == image)
            return entry.key;
    m_aPictures.push_back({image, m_identityKey(image.get())});
    return m_aPictures.back().key;
}

QString WebTextures::AddCubeMap(const sWebCubeMap& cubeMap)
{
    // The source alone identifies a cube map: when it is listed already, the faces passed now are
    // ignored and the first ones are written.
    const bool listed = std::any_of(m_aCubeMaps.begin(), m_aCubeMaps.end(),
                                    [&](const sWebCubeMap& entry) { return entry.source == cubeMap.source; });
    if (!listed)
        m_aCubeMaps.push_back(cubeMap);
    return GetCubeMapKey(cubeMap.source.get());
}

QString WebTextures::GetCubeMapKey(const IImage* source) const
{
    // The prefix keeps a cube map apart from its own source listed as a flat picture, "X1f"
    // against "1f"; X is no hexadecimal digit, so the two cannot collide.
    return QStringLiteral("X") + m_identityKey(source);
}

// Meant to run once per export: the lists are not emptied, so a second call would append
// everything again and count it again towards the budget.
std::vector<sWebTexture> WebTextures::WriteTextures(const sWebTextureOptions& options,
                                                    const std::function<void(int, int)>& progress)
{
    const int total = int(m_aRawOnly.size() + m_aPictures.size() + m_aCubeMaps.size());
    std::vector<sWebTexture> textures;
    textures.reserve(size_t(total));
    // The texture is pushed before progress is called, so the reported count runs from 1 to total.
    auto written = [&](sWebTexture texture) {
        textures.push_back(std::move(texture));
        if (progress)
            progress(int(textures.size()), total);
    };
    for (const sListed& entry : m_aRawOnly)
        written(PrepareTexture(entry.image, entry.key, options, true));
    // Resizing and encoding the pictures is most of an export's time: they run side by side on the pool, then are
    // stored in list order, so the output does not depend on which finished first.
    std::vector<sPreparedPicture> prepared(m_aPictures.size());
    BlockingPoolMap(prepared.size(),
                    [&](size_t index) { prepared[index] = PreparePicture(m_aPictures[index].image, options, false); });
    for (size_t index = 0; index < prepared.size(); ++index) {
        written(StorePicture(prepared[index], m_aPictures[index].key, false));
        // Lets go of the resized pixels and the encoded file once they are stored, so memory use
        // falls as the loop advances.
        prepared[index] = sPreparedPicture();
    }
    for (const sWebCubeMap& cubeMap : m_aCubeMaps)
        written(PrepareCubeTexture(cubeMap, options));
    return textures;
}

sWebTexture WebTextures::PrepareTexture(std::shared_ptr<IImage> image, const QString& key,
                                        const sWebTextureOptions& options, bool rawOnly)
{
    return StorePicture(PreparePicture(std::move(image), options, rawOnly), key, rawOnly);
}

// Runs on several pool threads at once for the picture list, so it must keep to its arguments, the
// image manager and the savers. Steps that append or count belong in StorePicture.
WebTextures::sPreparedPicture WebTextures::PreparePicture(std::shared_ptr<IImage> image,
                                                          const sWebTextureOptions& options, bool rawOnly) const
{
    sPreparedPicture prepared;
    if (image->GetWidth() < 1 || image->GetHeight() < 1) {
        // Nothing to resize or average: one white pixel stands in, written raw.
        const QString fileName = image->GetFileName();
        image = m_images.CreateImage(1, 1, image->GetFormat(),
                                     image->GetDataType() == IImage::Float ? IImage::Float : IImage::Byte);
        image->SetPixel(0, 0, glm::vec4(1.0f));
        image->SetFileName(fileName);
        prepared.image = image;
        // Leaving before ChooseEncoding keeps the encoded file empty, which is what makes the
        // store step write raw pixels.
        return prepared;
    }
    const int limit = WebTextureSizeLimit(image->GetFileName(), options.textureWhiteList, options.maxTextureSize);
    const QSize size = WebTextureSize(image->GetWidth(), image->GetHeight(), limit);
    if (size.width() != image->GetWidth() || size.height() != image->GetHeight()) {
        // Taken before image is replaced; ToVariant later writes these as the size before
        // resizing.
        prepared.sourceWidth = image->GetWidth();
        prepared.sourceHeight = image->GetHeight();
        const QString fileName = image->GetFileName();
        image = m_images.ResizeImage(image, size.width(), size.height(), image->GetFormat(), image->GetDataType(),
                                     IImageManager::Triangle);
        image->SetFileName(fileName);
    }
    // The test reads bytes, hence the check for 8-bit RGB. It comes after resizing, so it judges
    // the pixels that will be stored, and applies to raw-only pictures too; a match shrinks from 3
    // bytes a pixel to 1.
    if (image->GetFormat() == IImage::RGB && image->GetDataType() == IImage::Byte &&
        IsNearlyGrey(static_cast<const uint8_t*>(image->GetData()),
                     size_t(image->GetWidth()) * size_t(image->GetHeight()))) {
        const QString fileName = image->GetFileName();
        image = m_images.ConvertImage(image, IImage::Gray, IImage::Byte);
        image->SetFileName(fileName);
    }
    prepared.image = image;
    if (!rawOnly)
        ChooseEncoding(prepared, options.jpegQuality);
    return prepared;
}

// PNG is tried first and sets the size a JPEG has to compete with. Without a PNG, the raw size
// takes that place.
void WebTextures::ChooseEncoding(sPreparedPicture& prepared, int jpegQuality) const
{
    const IImage& image = *prepared.image;
    // Other data types keep an empty file and are stored as raw pixels or RGBE.
    if (image.GetDataType() != IImage::Byte)
        return;
    const QByteArray png = Encode(m_savers.png.get(), prepared.image, jpegQuality);
    // For a 256 x 256 RGB picture without a PNG, the JPEG competes with 256 * 256 * 3 = 196608
    // bytes.
    const qint64 candidateSize = png.isEmpty() ? WebPixelBytes(image) : png.size();
    if (ShouldTryJpeg(candidateSize, image.GetFormat(), m_savers.jpeg != nullptr)) {
        QByteArray jpeg = Encode(m_savers.jpeg.get(), prepared.image, jpegQuality);
        if (JpegWins(jpeg.size(), candidateSize)) {
            prepared.encoded = std::move(jpeg);
            prepared.encoding = eWebTextureEncoding::Jpeg;
            return;
        }
    }
    // The PNG may be empty here when its saver is null or failed. StoreImageData looks at the
    // bytes before the encoding, so such a picture is still written and logged as raw.
    prepared.encoded = png;
    prepared.encoding = eWebTextureEncoding::Png;
}

sWebTexture WebTextures::StorePicture(const sPreparedPicture& prepared, const QString& key, bool rawOnly)
{
    sWebTexture texture;
    texture.key = key;
    texture.rawOnly = rawOnly;
    texture.sourceWidth = prepared.sourceWidth;
    texture.sourceHeight = prepared.sourceHeight;
    texture.glFormat = WebGlFormat(prepared.image->GetFormat());
    texture.glType = WebGlType(prepared.image->GetDataType());
    // The size must be set before StoreImageData runs, since that call may replace it with the
    // thumbnail's.
    texture.width = prepared.image->GetWidth();
    texture.height = prepared.image->GetHeight();
    texture.dataOffsets[0] = StoreImageData(texture, *prepared.image, prepared.encoded, prepared.encoding);
    return texture;
}

sWebTexture WebTextures::PrepareCubeTexture(const sWebCubeMap& cubeMap, const sWebTextureOptions&)
{
    sWebTexture texture;
    texture.key = GetCubeMapKey(cubeMap.source.get());
    texture.isCube = true;
    // Format, type and size are taken from the first face and written once for the whole cube, so
    // all six faces have to agree in them.
    const IImage& first = *cubeMap.faces[0];
    texture.glFormat = WebGlFormat(first.GetFormat());
    texture.glType = WebGlType(first.GetDataType());
    texture.width = first.GetWidth();
    texture.height = first.GetHeight();
    // Without an encoded file no thumbnail is made, so the width and height set above stay valid
    // for every face.
    for (int face = 0; face < 6; ++face)
        texture.dataOffsets[face] =
            StoreImageData(texture, *cubeMap.faces[face], QByteArray(), eWebTextureEncoding::Raw);
    return texture;
}

qint32 WebTextures::EncodeImageData(sWebTexture& texture, std::shared_ptr<IImage> image, int jpegQuality)
{
    sPreparedPicture prepared;
    prepared.image = std::move(image);
    // The caller must have set isCube and rawOnly by now; either one rules out JPEG and PNG.
    if (!texture.isCube && !texture.rawOnly)
        ChooseEncoding(prepared, jpegQuality);
    return StoreImageData(texture, *prepared.image, prepared.encoded, prepared.encoding);
}

// Picks one of three routes: RGB float becomes RGBE, an encoded picture leaves a thumbnail in the
// block and its file in the buffers, and the rest goes in as raw pixels.
qint32 WebTextures::StoreImageData(sWebTexture& texture, IImage& image, const QByteArray& encoded,
                                   eWebTextureEncoding encoding)
{
    const int width = image.GetWidth(), height = image.GetHeight();
    const int channels = WebChannelCount(image.GetFormat());
    if (image.GetDataType() == IImage::Float && image.GetFormat() == IImage::RGB) {
        // Counted before the buffer is allocated, so a picture over the budget throws first. RGBE
        // takes 4 bytes a pixel instead of 12: 512 x 256 gives 524288 bytes. The 96 logged below
        // is the source depth, 3 channels of 32 bits.
        CountRawBytes(qint64(width) * height * 4);
        QByteArray rgbe(int(qint64(width) * height * 4), Qt::Uninitialized);
        EncodeRgbe(static_cast<const float*>(image.GetData()), size_t(width) * size_t(height),
                   reinterpret_cast<uint8_t*>(rgbe.data()));
        return AppendBlock(rgbe, eWebTextureEncoding::Hdr, image, 96);
    }
    // Needed on both remaining routes: as the block itself or as the input of the thumbnail.
    const QByteArray raw = PixelBytes(image);
    if (!encoded.isEmpty()) {
        StoreEncoded(texture, encoded);
        LogInformation() << WebTextureLogLine(encoding, width, height, channels * 8, encoded.size(),
                                              image.GetFileName());
        // The texture now describes the block, not the file: a 300 x 8 picture becomes 16 x 8.
        texture.width = std::min(width, 16);
        texture.height = std::min(height, 16);
        const QByteArray thumbnail =
            MakeThumbnail(reinterpret_cast<const uint8_t*>(raw.constData()), width, height, channels);
        // Only the thumbnail's texels count towards the raw budget; the encoded file is bounded by
        // the position checks in StoreEncoded.
        CountRawBytes(thumbnail.size());
        return m_appendDataBlock(thumbnail).offset;
    }
    CountRawBytes(raw.size());
    return AppendBlock(raw, eWebTextureEncoding::Raw, image, channels * 8);
}

// An empty result is the one sign for no candidate, whether the saver is null or threw. Pool
// threads share the saver objects, so Save has to bear concurrent calls.
QByteArray WebTextures::Encode(IImageSaver* saver, std::shared_ptr<IImage> image, int quality) const
{
    if (!saver)
        return QByteArray();
    try {
        return saver->Save(image, &m_images, quality);
    } catch (const Exception&) {
        // A failed encoder leaves the choice to the others, as if it had not been asked.
        return QByteArray();
    }
}

qint32 WebTextures::AppendBlock(const QByteArray& payload, eWebTextureEncoding encoding, const IImage& image, int bits)
{
    const sWebDataBlock block = m_appendDataBlock(payload);
    LogInformation() << WebTextureLogLine(encoding, image.GetWidth(), image.GetHeight(), bits, block.compressedSize,
                                          image.GetFileName());
    return block.offset;
}

void WebTextures::CountRawBytes(qint64 bytes)
{
    // The counter changes only after the check, so a refused block is not counted. With a budget
    // of 100 and 60 used, 40 more is accepted and 41 throws, reporting 101.
    const qint64 total = m_rawTexelBytes + bytes;
    if (total > m_rawTexelBudgetBytes)
        throw Exception(QStringLiteral("Web export is too large (its raw textures take %1 bytes, at most %2).")
                            .arg(total)
                            .arg(m_rawTexelBudgetBytes));
    m_rawTexelBytes = total;
}

void WebTextures::StoreEncoded(sWebTexture& texture, const QByteArray& encoded)
{
    // Each file is encoded by itself, padding included, so its slice of the text decodes alone.
    // Base64 takes 4 characters per 3 bytes begun: 1000 bytes become 1336 characters.
    const QByteArray text = encoded.toBase64();
    // Both end positions are checked before anything changes, so a throw leaves the two buffers
    // and the texture's positions in step.
    CheckedPosition(qint64(m_aTextureData.size()) + encoded.size());
    CheckedPosition(qint64(m_aImageText.size()) + text.size());
    texture.fileOffset = m_aTextureData.size();
    texture.fileLength = encoded.size();
    texture.textOffset = m_aImageText.size();
    texture.textLength = text.size();
    m_aTextureData.append(encoded);
    m_aImageText.append(text);
}
