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
// and options come back after, the author's program and textures deleted.
class AuthorSettings {
public:
    AuthorSettings() : viewerProgram_(std::move(app.program)), viewerOptions_(app.options)
    {
        app.program = GlProgram(compileAndLinkBare({AUTHOR_VERTEX, AUTHOR_FRAGMENT}));
        options_.uniforms = AUTHOR_UNIFORMS;
        options_.textures = AUTHOR_TEXTURES;
        app.options = &options_;
    }
    ~AuthorSettings()
    {
        app.authorTextures.clear();
        app.options = viewerOptions_;
        app.program = std::move(viewerProgram_);
    }
    AuthorSettings(const AuthorSettings&) = delete;
    AuthorSettings& operator=(const AuthorSettings&) = delete;

    // Sets the settings on the author's program as a build does, and puts the textures on their
    // units as the viewer takes a build.
    AuthorSettingsResult apply()
    {
        AuthorSettingsResult result
            = applyAuthorSettings(app.program.get(), "shaders/bench", options_.uniforms, options_.textures);
        app.authorTextures.resize(result.samplerTargets.size());
        for (std::size_t i = 0; i < result.samplerTargets.size(); ++i) {
            app.authorTextures[i].unit = FIRST_AUTHOR_TEXTURE_UNIT + static_cast<GLint>(i);
            app.authorTextures[i].target = result.samplerTargets[i];
        }
        return result;
    }

private:
    GlProgram viewerProgram_;
    const Options* viewerOptions_;
    Options options_;
};

// What every build adds: the active uniforms listed, each setting looked up, read and set.
void BM_ApplyAuthorSettings(benchmark::State& state)
{
    AuthorSettings settings;
    AuthorSettingsResult result;
    for (auto _ : state)
        result = settings.apply();
    if (result.refused != 0 || result.samplerTargets.size() != 2 || result.samplerTargets[0] == 0)
        failBenchmark(state, "the benchmark's settings were not all taken");
}

// What every frame adds: the author's two textures bound on their units (made before the timing).
void BM_BindAuthorTextures(benchmark::State& state)
{
    AuthorSettings settings;
    settings.apply();
    bindAuthorTextures();
    for (auto _ : state)
        bindAuthorTextures();
    if (app.authorTextures.size() != 2 || !app.authorTextures[0].texture2D || !app.authorTextures[1].cubeMap)
        failBenchmark(state, "the author's textures were not made");
}
} // namespace

// Registers the settings applied to a built program, and the author's textures bound in a frame.
void registerUniformBenchmarks()
{
    benchmark::RegisterBenchmark("ApplyAuthorSettings", BM_ApplyAuthorSettings)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark("BindAuthorTextures", BM_BindAuthorTextures)->Unit(benchmark::kNanosecond)->UseRealTime();
}
