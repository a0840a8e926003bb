// The two start-up loads on their own: the textures, and the shader program with its report.
#include "bench_resources.h"

#include "bench_support.h"

#include "app/app_state.h"
#include "decode/decode.h"
#include "resources/shader_program.h"
#include "resources/textures.h"

#include <IL/il.h>

#include <string>
#include <vector>

namespace {
// loadTextures as at start-up, on texture unit 0: decode the 2D image and six faces, seven helper
// processes at once, build their mipmaps and upload them. Every call reads the same files again (from the page cache) into new
// texture objects, each call's deleted by the next (and the last with the benchmark), so that the
// memory stays flat; the viewer's own textures are put back afterwards.
void BM_LoadTextures(benchmark::State& state)
{
    GlTexture viewerTexture2D = std::move(app.texture2D);
    GlTexture viewerCubeMap = std::move(app.cubeMapTexture);
    glActiveTexture(GL_TEXTURE0);
    for (auto _ : state) {
        loadTextures();
        glFinish();
        state.PauseTiming();
        const bool uploaded = uploadedWidth(GL_TEXTURE_2D, GL_TEXTURE_2D, app.texture2D.get()) > 0
            && uploadedWidth(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, app.cubeMapTexture.get()) > 0;
        app.texture2D = GlTexture();
        app.cubeMapTexture = GlTexture();
        state.ResumeTiming();
        if (!uploaded) {
            failBenchmark(state, "loadTextures uploaded nothing");
            break;
        }
    }
    app.texture2D = std::move(viewerTexture2D);
    app.cubeMapTexture = std::move(viewerCubeMap);
}

// The seven images loadTextures reads: the 2D texture, then the faces in the face table's order.
std::vector<std::string> startupImagePaths()
{
    std::vector<std::string> paths = {app.texture2DPath};
    for (const CubeMapFace& face : CUBE_MAP_FACES)
        paths.push_back(app.cubeMapBase + face.suffix + ".png");
    return paths;
}

// The decodes alone, as loadTextures runs them: seven helper children at once, taken in order,
// their pixels brought back through pipes; no GL.
void BM_DecodeImages(benchmark::State& state)
{
    std::vector<DecodeRequest> requests;
    for (const std::string& path : startupImagePaths())
        requests.push_back({path, defaultDecodeLimits(16384)});
    for (auto _ : state) {
        DecodeBatch batch(requests);
        for (std::size_t i = 0; i < requests.size(); ++i)
            if (!batch.take(i).loaded)
                return failBenchmark(state, "an image did not decode: " + requests[i].path);
    }
}

// The same seven decodes in this process, one after another, into one image of the image
// library, as the textures were read before decoding moved into helpers.
void BM_BareDecodeImages(benchmark::State& state)
{
    ilInit();
    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    const std::vector<std::string> paths = startupImagePaths();
    for (auto _ : state)
        for (const std::string& path : paths)
            if (!ilLoadImage(path.c_str()) || !ilConvertImage(IL_RGB, IL_UNSIGNED_BYTE))
                return failBenchmark(state, "an image did not decode: " + path);
    ilDeleteImages(1, &image);
}

// buildShaderProgram on the toon pair: read both files, compile, link, fetch the logs and print
// the report (to /dev/null). Each build replaces the last, which the viewer deletes.
void BM_BuildShaderProgram(benchmark::State& state)
{
    SilencedStdout silenced;
    for (auto _ : state)
        buildShaderProgram();
    if (!programLinked(app.program.get()))
        failBenchmark(state, "buildShaderProgram left no linked program");
}
} // namespace

// Registers the texture load and the shader build.
void registerResourceBenchmarks()
{
    benchmark::RegisterBenchmark("LoadTextures", BM_LoadTextures)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("DecodeImages", BM_DecodeImages)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BareDecodeImages", BM_BareDecodeImages)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BuildShaderProgram", BM_BuildShaderProgram)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}
