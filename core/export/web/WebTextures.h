#pragma once

#include "export/web/WebDataBlob.h"
#include "export/web/WebTexturePixels.h"

#include "IImage.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

class IImageManager;
class IImageSaver;

// A cube map of the export: the picture it was made from (its identity gives the key) and its faces in the order
// +X, -X, +Y, -Y, +Z, -Z.
struct sWebCubeMap
{
    std::shared_ptr<IImage> source;
    std::shared_ptr<IImage> faces[6];
};

// Which document a texture object is written for.
enum class eWebTextureForm
{
    File,  // "idata" is a position in the whole data part
    Inline // "idata" is a position in the image text
};

// One written texture, fields in the order the description knows them.
struct sWebTexture
{
    QString key;
    qint32 sourceWidth = 0; // the picture's size before resizing; both 0 when not resized
    qint32 sourceHeight = 0;
    qint32 glFormat = 0;
    qint32 glType = 0;
    qint32 width = 0; // of the pixels in the data block(s)
    qint32 height = 0;
    bool isCube = false;
    bool rawOnly = false;
    qint32 dataOffsets[6] = {0, 0, 0, 0, 0, 0};
    qint32 textOffset = 0; // the picture's Base64 text in the image text
    qint32 textLength = 0;
    qint32 fileOffset = 0; // the encoded picture in the texture data
    qint32 fileLength = 0;

    // The object of the description's "textures" list. geometryDataSize places the file form's "idata" in the whole
    // data part; a position beyond 2^31 - 1 throws Exception "Web export is too large ...".
    QVariantMap ToVariant(eWebTextureForm form, qint64 geometryDataSize) const;
};

// The description's "textures" list for one document, in the order written.
QVariantList WebTextureObjects(const std::vector<sWebTexture>& textures, eWebTextureForm form, qint64 geometryDataSize);

// The texture key of a picture or cube-map source: lowercase hexadecimal text of a number unique to the object
// within the export; the driver provides it so that keys stay apart from material keys.
using WebIdentityKey = std::function<QString(const void* object)>;

// The encoders the texture step tries; either may be null.
struct sWebTextureSavers
{
    std::shared_ptr<IImageSaver> png;
    std::shared_ptr<IImageSaver> jpeg;
};

// The registered "image/png" and "image/jpeg" savers, null where none is registered.
sWebTextureSavers FindWebTextureSavers(IImageManager& images);

// What the texture step reads of the export options.
struct sWebTextureOptions
{
    int maxTextureSize = 2048;
    int jpegQuality = 90;
    QStringList textureWhiteList; // file names that may keep up to 8192 pixels per side
};

// The pictures of one web export and how they are written: the raw-only list, the picture list and the cube maps
// collect references while the description is built; WriteTextures then stores each once (resized, reduced to grey,
// raw, RGBE, PNG or JPEG with a thumbnail) and appends encoded files to the texture data and their Base64 to the
// image text. Lives on the export's thread for one export; resizing and conversion go through the image manager,
// whose exceptions end the export. Storing throws Exception "Web export is too large (its raw textures take %1
// bytes, at most %2)." once the raw texel bytes of all stored textures would pass the budget.
class WebTextures
{
public:
    // Without a PNG saver pictures are written raw unless a JPEG wins; without a JPEG saver none is tried.
    // rawTexelBudgetBytes bounds the raw texel bytes of all stored textures together.
    WebTextures(IImageManager& images, sWebTextureSavers savers, WebIdentityKey identityKey,
                WebDataBlockAppender appendDataBlock, qint64 rawTexelBudgetBytes = WebRawTexelMaximumBytes);
    ~WebTextures();
    WebTextures(const WebTextures&) = delete;
    WebTextures& operator=(const WebTextures&) = delete;

    enum eList
    {
        RawOnly, // always raw pixels (or RGBE): the noise picture, reflectance tables
        Pictures // JPEG, PNG or raw: textures, flat pictures, lightmaps, shadows
    };

    // The key of the same object in the list, else of a listed picture with equal size, format, type and pixel
    // bytes, else the picture is appended under its own key. A null image gives an empty key and lists nothing.
    QString AddImage(std::shared_ptr<IImage> image, eList list);
    // Appends to the picture list unless the same object is there; no pixel comparison.
    QString AddBackgroundImage(std::shared_ptr<IImage> image);
    // "X" and the source picture's identity; appends the cube map unless its source is listed already.
    QString AddCubeMap(const sWebCubeMap& cubeMap);
    QString GetCubeMapKey(const IImage* source) const;

    // Stores every listed texture: raw-only, pictures, then cube maps, calling progress(done, total) after each.
    std::vector<sWebTexture> WriteTextures(const sWebTextureOptions& options,
                                           const std::function<void(int, int)>& progress);

    // One listed picture, prepared and stored at once.
    sWebTexture PrepareTexture(std::shared_ptr<IImage> image, const QString& key, const sWebTextureOptions& options,
                               bool rawOnly);
    sWebTexture PrepareCubeTexture(const sWebCubeMap& cubeMap, const sWebTextureOptions& options);
    // Stores the picture's data and returns its block's offset; may turn the texture's width and height into a
    // thumbnail's and set its file and text positions.
    qint32 EncodeImageData(sWebTexture& texture, std::shared_ptr<IImage> image, int jpegQuality);

    // The encoded pictures, one after another, as the data file carries them.
    const QByteArray& GetTextureData() const { return m_aTextureData; }
    // Their Base64 texts, one after another, as the inline page carries them.
    const QByteArray& GetImageText() const { return m_aImageText; }

private:
    struct sListed
    {
        std::shared_ptr<IImage> image;
        QString key;
    };

    // A picture ready to store: resized, reduced to grey, and its file when PNG or JPEG won (else empty). Made on
    // any thread: it reads the picture and the savers and writes nothing of the export.
    struct sPreparedPicture
    {
        std::shared_ptr<IImage> image;
        qint32 sourceWidth = 0; // both 0 when not resized
        qint32 sourceHeight = 0;
        QByteArray encoded;
        eWebTextureEncoding encoding = eWebTextureEncoding::Raw;
    };

    sPreparedPicture PreparePicture(std::shared_ptr<IImage> image, const sWebTextureOptions& options,
                                    bool rawOnly) const;
    void ChooseEncoding(sPreparedPicture& prepared, int jpegQuality) const;
    // On the export's thread, in list order: the blocks, the file and its Base64 text, the log line.
    sWebTexture StorePicture(const sPreparedPicture& prepared, const QString& key, bool rawOnly);
    qint32 StoreImageData(sWebTexture& texture, IImage& image, const QByteArray& encoded, eWebTextureEncoding encoding);
    QByteArray Encode(IImageSaver* saver, std::shared_ptr<IImage> image, int quality) const;
    qint32 AppendBlock(const QByteArray& payload, eWebTextureEncoding encoding, const IImage& image, int bits);
    void StoreEncoded(sWebTexture& texture, const QByteArray& encoded);
    void CountRawBytes(qint64 bytes);

    IImageManager& m_images;
    sWebTextureSavers m_savers;
    WebIdentityKey m_identityKey;
    WebDataBlockAppender m_appendDataBlock;
    std::vector<sListed> m_aRawOnly;
    std::vector<sListed> m_aPictures;
    std::vector<sWebCubeMap> m_aCubeMaps;
    QByteArray m_aTextureData;
    QByteArray m_aImageText;
    qint64 m_rawTexelBudgetBytes;
    qint64 m_rawTexelBytes = 0;
};
