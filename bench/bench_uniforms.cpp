// The author's --uniform and --texture settings: their cost at each build and at each frame.
#include "bench_uniforms.h"

#include "bare_scene.h"
#include "bench_support.h"

#include "app/app_state.h"
#include "render/render.h"
#include "uniforms/uniforms.h"

namespace {
// A fragment stage that reads a uniform of each kind and two samplers of its own.
constexpr const char* AUTHOR_FRAGMENT =
    "#version 120\n"
    "uniform vec3 Tint;\nuniform float Level;\nuniform int Steps;\nuniform bool Lit;\n"
    "uniform mat4 Place;\nuniform float Weights[4];\nuniform vec4 Extra;\n"
    "uniform sampler2D Pattern;\nuniform samplerCube Sky;\n"
    "void main()\n{\n"
    "    vec3 c = Tint * Level + Place[3].xyz + vec3(float(Steps) * 0.1, Lit ? 0.5 : 0.0, Weights[2]);\n"
    "    c += Extra.rgb + texture2D(Pattern, vec2(0.5)).rgb + textureCube(Sky, vec3(0.0, 0.0, 1.0)).rgb;\n"
    "    gl_FragColor = vec4(c, 1.0);\n}\n";
constexpr const char* AUTHOR_VERTEX = "void main() { gl_Position = ftransform(); }\n";

// Seven values, one of each kind and an array element, and two images of the default data.
const std::vector<NamedValue> AUTHOR_UNIFORMS = {
    {"Tint", "0.2,0.4,0.8"}, {"Level", "0.5"}, {"Steps", "3"}, {"Lit", "true"},
    {"Place", "1,0,0,0,0,1,0,0,0,0,1,0,0.1,0.2,0.3,1"}, {"Weights[2]", "0.25"}, {"Extra", "0,0,0,1"},
};
const std::vector<NamedValue> AUTHOR_TEXTURES = {{"Pattern", "textures/crate.jpg"}, {"Sky", "textures/uffizi"}};

// The author's program and settings in the record for the benchmark's life; the viewer's program
// and an empty set of settings come back after.
class AuthorSettings {
public:
    AuthorSettings()
        : viewerProgram_(app.program)
    {
        app.program = compileAndLinkBare({AUTHOR_VERTEX, AUTHOR_FRAGMENT});
        app.uniformSettings = AUTHOR_UNIFORMS;
        app.textureSettings = AUTHOR_TEXTURES;
    }
    ~AuthorSettings()
    {
        for (const AuthorTexture& texture : app.authorTextures) {
            glDeleteTextures(1, &texture.texture2D);
            glDeleteTextures(1, &texture.cubeMap);
        }
        app.authorTextures.clear();
        app.uniformSettings.clear();
        app.textureSettings.clear();
        glDeleteObjectARB(app.program);
        app.program = viewerProgram_;
    }
    AuthorSettings(const AuthorSettings&) = delete;
    AuthorSettings& operator=(const AuthorSettings&) = delete;

private:
    GLhandleARB viewerProgram_;
};

// What every build adds: the active uniforms listed, each setting looked up, read and set.
void BM_ApplyAuthorSettings(benchmark::State& state)
{
    AuthorSettings settings;
    for (auto _ : state)
        applyAuthorSettings("shaders/bench");
    if (app.refusedSettings != 0 || app.authorTextures.size() != 2 || app.authorTextures[0].target == 0)
        failBenchmark(state, "the benchmark's settings were not all taken");
}

// What every frame adds: the author's two textures bound on their units (made before the timing).
void BM_BindAuthorTextures(benchmark::State& state)
{
    AuthorSettings settings;
    applyAuthorSettings("shaders/bench");
    bindAuthorTextures();
    for (auto _ : state)
        bindAuthorTextures();
    if (app.authorTextures.size() != 2 || app.authorTextures[0].texture2D == 0 || app.authorTextures[1].cubeMap == 0)
        failBenchmark(state, "the author's textures were not made");
}
} // namespace

// Registers the settings applied to a built program, and the author's textures bound in a frame.
void registerUniformBenchmarks()
{
    benchmark::RegisterBenchmark("ApplyAuthorSettings", BM_ApplyAuthorSettings)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark("BindAuthorTextures", BM_BindAuthorTextures)->Unit(benchmark::kNanosecond)->UseRealTime();
}
