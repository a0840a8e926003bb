// The 2D texture and the cube map: images decoded in helper processes, uploaded here on the thread
// that holds the GL context.
#include "resources/textures.h"

#include "app/app_state.h"
#include "app/console.h"
#include "data/locate.h"
#include "decode/decode.h"

#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

const CubeMapFace CUBE_MAP_FACES[6] = {
    {"_front", GL_TEXTURE_CUBE_MAP_POSITIVE_Z},
    {"_back", GL_TEXTURE_CUBE_MAP_NEGATIVE_Z},
    {"_up", GL_TEXTURE_CUBE_MAP_POSITIVE_Y},
    {"_down", GL_TEXTURE_CUBE_MAP_NEGATIVE_Y},
    {"_left", GL_TEXTURE_CUBE_MAP_NEGATIVE_X},
    {"_right", GL_TEXTURE_CUBE_MAP_POSITIVE_X},
};

namespace {
constexpr const char* CUBE_MAP_EXTENSION = ".png";
constexpr GLint UPLOAD_COMPONENTS = 3;
constexpr GLint UPLOAD_ALIGNMENT = 1;
constexpr GLint DEFAULT_UNPACK_ALIGNMENT = 4;
constexpr std::size_t FACE_COUNT = std::size(CUBE_MAP_FACES);

// The largest side the GL takes for a texture of the kind queried.
int largestSide(GLenum query)
{
    GLint side = 0;
    glGetIntegerv(query, &side);
    return side;
}

// The decode of a 2D texture image.
DecodeRequest texture2DRequest(const std::string& path)
{
    return {path, defaultDecodeLimits(largestSide(GL_MAX_TEXTURE_SIZE))};
}

// The decodes of the six faces, in the face table's order.
std::vector<DecodeRequest> faceRequests(const std::string& basePath)
{
    const DecodeLimits limits = defaultDecodeLimits(largestSide(GL_MAX_CUBE_MAP_TEXTURE_SIZE));
    std::vector<DecodeRequest> requests;
    for (const CubeMapFace& face : CUBE_MAP_FACES)
        requests.push_back({cubeMapFaceFile(basePath, face), limits});
    return requests;
}

// Waits for one decode; an image that did not load is reported with the reason, where there is
// one, and counted when the picture needs it.
DecodeOutcome takeReported(DecodeBatch& batch, std::size_t index, const std::string& path, bool required)
{
    DecodeOutcome outcome = batch.take(index);
    if (!outcome.loaded) {
        printLine("Could not load image " + path + (outcome.reason.empty() ? "" : " (" + outcome.reason + ")"));
        if (required)
            ++app.imagesNotLoaded;
    }
    return outcome;
}

// Uploads the image, with its mipmaps, to the target as 8-bit RGB.
void uploadImage(GLenum target, const DecodedImage& image)
{
    gluBuild2DMipmaps(target, UPLOAD_COMPONENTS, image.width, image.height, GL_RGB, GL_UNSIGNED_BYTE,
                      image.rgb.data());
}

// A cube map is complete only with six square faces of one size: faces that are not are all
// scaled to the largest side among them, and one line says so.
void equaliseFaces(std::array<DecodeOutcome, FACE_COUNT>& faces)
{
    int side = 0;
    bool equal = true;
    for (const DecodeOutcome& face : faces) {
        if (!face.loaded)
            continue;
        equal = equal && face.image.width == face.image.height && (side == 0 || face.image.width == side);
        side = std::max({side, face.image.width, face.image.height});
    }
    if (equal)
        return;
    for (DecodeOutcome& face : faces)
        if (face.loaded && (face.image.width != side || face.image.height != side))
            face.image = scaledToSquare(face.image, side);
    printLine("Cube map faces differ in size: scaled to " + std::to_string(side) + "x" + std::to_string(side));
}

// A new texture name, owned.
GlTexture newTexture()
{
    GLuint name = 0;
    glGenTextures(1, &name);
    return GlTexture(name);
}

// Trilinear filtering and edge clamping, the same for both textures.
void setTextureParameters(GLenum target)
{
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Makes the 2D texture of the decode at the index, left bound on the active unit.
GlTexture uploadTexture2D(DecodeBatch& batch, std::size_t index, const std::string& path, bool required = true)
{
    glPixelStorei(GL_UNPACK_ALIGNMENT, UPLOAD_ALIGNMENT);
    GlTexture texture = newTexture();
    glBindTexture(GL_TEXTURE_2D, texture.get());
    const DecodeOutcome outcome = takeReported(batch, index, path, required);
    if (outcome.loaded)
        uploadImage(GL_TEXTURE_2D, outcome.image);
    setTextureParameters(GL_TEXTURE_2D);
    glPixelStorei(GL_UNPACK_ALIGNMENT, DEFAULT_UNPACK_ALIGNMENT);
    return texture;
}

// Makes the cube map of the six decodes from the first index on, left bound on the active unit.
GlTexture uploadCubeMap(DecodeBatch& batch, std::size_t firstIndex, const std::string& basePath,
                        bool required = true)
{
    glPixelStorei(GL_UNPACK_ALIGNMENT, UPLOAD_ALIGNMENT);
    GlTexture texture = newTexture();
    glBindTexture(GL_TEXTURE_CUBE_MAP, texture.get());
    std::array<DecodeOutcome, FACE_COUNT> faces;
    for (std::size_t face = 0; face < FACE_COUNT; ++face)
        faces[face] = takeReported(batch, firstIndex + face, cubeMapFaceFile(basePath, CUBE_MAP_FACES[face]), required);
    equaliseFaces(faces);
    for (std::size_t face = 0; face < FACE_COUNT; ++face)
        if (faces[face].loaded)
            uploadImage(CUBE_MAP_FACES[face].target, faces[face].image);
    setTextureParameters(GL_TEXTURE_CUBE_MAP);
    glPixelStorei(GL_UNPACK_ALIGNMENT, DEFAULT_UNPACK_ALIGNMENT);
    return texture;
}
// A cube map's base path as it is read, found in the working directory or the installed data
// folder by its first face.
std::string locateCubeMap(const std::string& basePath)
{
    return locateDataFile(basePath, cubeMapFaceFile("", CUBE_MAP_FACES[0]));
}
} // namespace

// Makes a mipmapped 2D texture of the image at path, left bound on the active unit.
GlTexture makeTexture2D(const std::string& path)
{
    const std::string located = locateDataFile(path);
    DecodeBatch batch({texture2DRequest(located)});
    return uploadTexture2D(batch, 0, located);
}

// Makes a mipmapped cube map of the six faces after the base path, left bound on the active unit.
GlTexture makeCubeMap(const std::string& basePath)
{
    const std::string located = locateCubeMap(basePath);
    DecodeBatch batch(faceRequests(located));
    return uploadCubeMap(batch, 0, located);
}

// Makes the textures of the images, all their files decoded at once.
std::vector<GlTexture> makeTextures(const std::vector<TextureImage>& images)
{
    std::vector<std::string> located;
    std::vector<std::size_t> firstIndex;
    std::vector<DecodeRequest> requests;
    for (const TextureImage& image : images) {
        located.push_back(image.cubeMap ? locateCubeMap(image.path) : locateDataFile(image.path));
        firstIndex.push_back(requests.size());
        if (image.cubeMap) {
            for (DecodeRequest& face : faceRequests(located.back()))
                requests.push_back(std::move(face));
        } else {
            requests.push_back(texture2DRequest(located.back()));
        }
    }
    DecodeBatch batch(requests);
    std::vector<GlTexture> textures;
    for (std::size_t i = 0; i < images.size(); ++i)
        textures.push_back(images[i].cubeMap ? uploadCubeMap(batch, firstIndex[i], located[i], images[i].required)
                                             : uploadTexture2D(batch, firstIndex[i], located[i], images[i].required));
    return textures;
}

// The file of one face of a cube map.
std::string cubeMapFaceFile(const std::string& basePath, const CubeMapFace& face)
{
    return basePath + face.suffix + CUBE_MAP_EXTENSION;
}

// Loads the 2D texture and the six cube-map faces; both targets of the active unit end disabled.
void loadTextures()
{
    // All seven decodes run at once, each in its own helper; they are taken, reported and
    // uploaded in the order of the face table, the 2D texture first. Each file is looked for in
    // the working directory, then in the installed data folder.
    const std::string texture2DPath = locateDataFile(app.texture2DPath);
    const std::string cubeMapBase = locateCubeMap(app.cubeMapBase);
    std::vector<DecodeRequest> requests = {texture2DRequest(texture2DPath)};
    for (DecodeRequest& face : faceRequests(cubeMapBase))
        requests.push_back(std::move(face));
    DecodeBatch batch(requests);

    // The 2D texture.
    glEnable(GL_TEXTURE_2D);
    app.texture2D = uploadTexture2D(batch, 0, texture2DPath);
    glDisable(GL_TEXTURE_2D);

    // The cube map, one file per face after the base path, found by its first face.
    glEnable(GL_TEXTURE_CUBE_MAP);
    app.cubeMapTexture = uploadCubeMap(batch, 1, cubeMapBase);
    glDisable(GL_TEXTURE_CUBE_MAP);
}
