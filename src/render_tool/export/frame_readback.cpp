// Frames read back through a ring of pixel buffers, converted first by the GL into 4:2:0 planes
// for a video.
#include "render_tool/export/frame_readback.h"

#include "render_tool/offscreen_target.h"

#include <cstring>

namespace {
// Frames whose copy may be under way while the next is drawn: the one just drawn and the one
// before it, whose bytes are taken once the newer one is requested.
constexpr int FRAMES_IN_FLIGHT = 2;
constexpr int RGB_BYTES = 3;
// The texture unit the conversion reads the picture through; its binding is put back after.
constexpr GLenum PICTURE_UNIT = GL_TEXTURE0;

// One triangle that covers the whole target, made from the vertex's number alone: corners
// (-1,-1), (3,-1) and (-1,3), so that no vertex array is needed.
constexpr const char* COVERING_TRIANGLE = R"(#version 130
void main()
{
    gl_Position = vec4(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1), 0.0, 1.0);
}
)";

// One pass at the chroma's size: each fragment stands for a block of 2x2 pixels, the top row of
// the picture first, and writes its four Y samples (two targets of two channels: the block's top
// row and its bottom row, so that each reads back straight into the Y plane's rows) and its U and
// V samples. Y is BT.601 in limited range (16 for black, 235 for white), one pixel each.
// U and V are BT.601 in limited range (16 to 240 about 128), filtered as ffmpeg's own conversion
// filters them, so that a video looks as it did when ffmpeg converted the RGB frames: the mean of
// each pair of columns, then eight rows weighed by the bicubic (B = 0, C = 0.6) of its default
// scaler at half the rate, about the point between the block's two rows. Each pair of rows of like
// weight is one linear fetch of the picture, placed between the two in the ratio of their weights:
// four fetches for the sixteen pixels. The edges repeat the last row and column.
constexpr const char* PLANES_PASS = R"(#version 130
uniform sampler2D picture;
uniform vec2 pictureSize;
uniform int topRow;
const vec3 LUMA = vec3(0.299, 0.587, 0.114) * (219.0 / 255.0);
const vec3 U = vec3(-0.168736, -0.331264, 0.5) * (224.0 / 255.0);
const vec3 V = vec3(0.5, -0.418688, -0.081312) * (224.0 / 255.0);
// The weight of each pair of rows, outer and inner, and where its fetch lies from the centre of
// the block's top row, in rows; the weights of the four pairs add up to one.
const float OUTER = -0.05625;
const float INNER = 0.55625;
const vec4 ROWS = vec4(-2.25, -0.21628933, 1.21628933, 3.25);
// Y of the pixel at a column and a row counted from the top.
float luma(int column, int row)
{
    vec3 rgb = texelFetch(picture, ivec2(column, topRow - row), 0).rgb;
    return 16.0 / 255.0 + dot(rgb, LUMA);
}
// The picture blended at a column edge and a row centre, the rows counted from the top.
vec3 fetch(float column, float row)
{
    return texture(picture, vec2(column, pictureSize.y - row - 0.5) / pictureSize).rgb;
}
void main()
{
    ivec2 at = ivec2(gl_FragCoord.xy) * 2;
    gl_FragData[0] = vec4(luma(at.x, at.y), luma(at.x + 1, at.y), 0.0, 0.0);
    gl_FragData[1] = vec4(luma(at.x, at.y + 1), luma(at.x + 1, at.y + 1), 0.0, 0.0);
    vec2 block = floor(gl_FragCoord.xy) * 2.0;
    float column = block.x + 1.0; // between the pair's two columns
    vec3 rgb = OUTER * (fetch(column, block.y + ROWS.x) + fetch(column, block.y + ROWS.w))
             + INNER * (fetch(column, block.y + ROWS.y) + fetch(column, block.y + ROWS.z));
    gl_FragData[2] = vec4(128.0 / 255.0 + dot(rgb, U));
    gl_FragData[3] = vec4(128.0 / 255.0 + dot(rgb, V));
}
)";

// Compiles and links a program of the covering triangle and the pass; 0 with the log in problem
// when the GL refuses it.
GLuint passProgram(const char* fragment, std::string& problem)
{
    auto compiled = [&problem](GLenum kind, const char* source) -> GLuint {
        const GLuint shader = glCreateShader(kind);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        GLint ok = GL_FALSE;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (ok == GL_FALSE) {
            char log[1024] = "";
            glGetShaderInfoLog(shader, sizeof log, nullptr, log);
            problem = std::string("the GL refused the frame conversion: ") + log;
        }
        return shader;
    };
    const GLuint vertexShader = compiled(GL_VERTEX_SHADER, COVERING_TRIANGLE);
    const GLuint fragmentShader = compiled(GL_FRAGMENT_SHADER, fragment);
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertexShader);
    glAttachShader(program, fragmentShader);
    glLinkProgram(program);
    // The shaders go with the program once it is deleted.
    glDeleteShader(vertexShader);
    glDeleteShader(fragmentShader);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked == GL_FALSE && problem.empty())
        problem = "the GL refused to link the frame conversion";
    return program;
}

// An 8-bit texture of one or two channels and the size, to be a plane's target.
GLuint planeTexture(GLenum format, int width, int height)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, format == GL_RG ? GL_RG8 : GL_R8, width, height, 0, format, GL_UNSIGNED_BYTE, nullptr);
    return texture;
}

// The GL state the conversion changes and the viewer's frame may rely on, put back as it was
// when the object goes: the enables, the polygon mode, the colour mask, the viewport, the program,
// the vertex array, the framebuffers, the picture unit's texture and sampler and the pixel-pack
// setup.
class SavedState {
public:
    SavedState()
    {
        glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT | GL_COLOR_BUFFER_BIT | GL_VIEWPORT_BIT);
        glGetIntegerv(GL_CURRENT_PROGRAM, &program_);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray_);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer_);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer_);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture_);
        glActiveTexture(PICTURE_UNIT);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture_);
        glGetIntegerv(GL_SAMPLER_BINDING, &sampler_);
        glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer_);
        glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment_);
        glGetIntegerv(GL_PACK_ROW_LENGTH, &packRowLength_);
    }
    ~SavedState()
    {
        glPixelStorei(GL_PACK_ROW_LENGTH, packRowLength_);
        glPixelStorei(GL_PACK_ALIGNMENT, packAlignment_);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(packBuffer_));
        glActiveTexture(PICTURE_UNIT);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture_));
        glBindSampler(PICTURE_UNIT - GL_TEXTURE0, static_cast<GLuint>(sampler_));
        glActiveTexture(static_cast<GLenum>(activeTexture_));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer_));
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer_));
        glBindVertexArray(static_cast<GLuint>(vertexArray_));
        glUseProgram(static_cast<GLuint>(program_));
        glPopAttrib();
    }
    SavedState(const SavedState&) = delete;
    SavedState& operator=(const SavedState&) = delete;

private:
    GLint program_ = 0;
    GLint vertexArray_ = 0;
    GLint drawFramebuffer_ = 0;
    GLint readFramebuffer_ = 0;
    GLint activeTexture_ = 0;
    GLint texture_ = 0;
    GLint sampler_ = 0;
    GLint packBuffer_ = 0;
    GLint packAlignment_ = 4;
    GLint packRowLength_ = 0;
};
} // namespace

// Makes the pixel buffers and, for planes, their targets and the two passes.
FrameReadback::FrameReadback(const OffscreenTarget& target, FrameLayout layout) : target_(target), layout_(layout)
{
    const int width = target.width();
    const int height = target.height();
    chromaWidth_ = (width + 1) / 2;
    chromaHeight_ = (height + 1) / 2;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    frameBytes_ = layout == FrameLayout::Yuv420TopDown
        ? pixels + 2 * static_cast<std::size_t>(chromaWidth_) * static_cast<std::size_t>(chromaHeight_)
        : pixels * RGB_BYTES;

    const SavedState saved;
    buffers_.resize(FRAMES_IN_FLIGHT);
    glGenBuffers(FRAMES_IN_FLIGHT, buffers_.data());
    for (GLuint buffer : buffers_) {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
        glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(frameBytes_), nullptr, GL_STREAM_READ);
    }
    if (layout != FrameLayout::Yuv420TopDown)
        return;

    // Y in two targets of two channels, the blocks' top rows and bottom rows; U and V of one.
    const GLenum formats[PLANE_TARGETS] = {GL_RG, GL_RG, GL_RED, GL_RED};
    glGenFramebuffers(1, &planesFramebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, planesFramebuffer_);
    GLenum attachments[PLANE_TARGETS];
    for (int plane = 0; plane < PLANE_TARGETS; ++plane) {
        planeTargets_[plane] = planeTexture(formats[plane], chromaWidth_, chromaHeight_);
        attachments[plane] = static_cast<GLenum>(GL_COLOR_ATTACHMENT0 + plane);
        glFramebufferTexture2D(GL_FRAMEBUFFER, attachments[plane], GL_TEXTURE_2D, planeTargets_[plane], 0);
    }
    glDrawBuffers(PLANE_TARGETS, attachments);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        problem_ = "the GL refused the planes of the frame conversion";

    planesProgram_ = passProgram(PLANES_PASS, problem_);
    glUseProgram(planesProgram_);
    glUniform1i(glGetUniformLocation(planesProgram_, "picture"), static_cast<int>(PICTURE_UNIT - GL_TEXTURE0));
    glUniform1i(glGetUniformLocation(planesProgram_, "topRow"), height - 1);
    glUniform2f(glGetUniformLocation(planesProgram_, "pictureSize"), static_cast<float>(width),
                static_cast<float>(height));
    glGenVertexArrays(1, &vertexArray_);
    // The chroma's fetches blend neighbouring pixels and repeat the edges; the luma's ignore it.
    glGenSamplers(1, &sampler_);
    glSamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

FrameReadback::~FrameReadback()
{
    glDeleteSamplers(1, &sampler_);
    glDeleteVertexArrays(1, &vertexArray_);
    glDeleteProgram(planesProgram_);
    glDeleteFramebuffers(1, &planesFramebuffer_);
    glDeleteTextures(PLANE_TARGETS, planeTargets_);
    glDeleteBuffers(static_cast<GLsizei>(buffers_.size()), buffers_.data());
}

// The pass, a triangle over the four targets at the chroma's size, with every test and blend that
// could touch a fragment off.
void FrameReadback::convert()
{
    const SavedState saved;
    // A plain fill: nothing of the viewer's tests, blending or outline mode applies here.
    const GLenum offDuringPass[] = {GL_DEPTH_TEST, GL_STENCIL_TEST, GL_SCISSOR_TEST, GL_BLEND, GL_CULL_FACE,
                                    GL_ALPHA_TEST, GL_COLOR_LOGIC_OP, GL_FRAMEBUFFER_SRGB, GL_RASTERIZER_DISCARD};
    for (GLenum capability : offDuringPass)
        glDisable(capability);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBindVertexArray(vertexArray_);
    glActiveTexture(PICTURE_UNIT);
    glBindTexture(GL_TEXTURE_2D, target_.colourTexture());
    glBindSampler(PICTURE_UNIT - GL_TEXTURE0, sampler_);

    // Y, U and V of every 2x2 block at once.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, planesFramebuffer_);
    glViewport(0, 0, chromaWidth_, chromaHeight_);
    glUseProgram(planesProgram_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

// Copies the frame, or its planes, into the buffer.
void FrameReadback::readInto(GLuint buffer)
{
    const SavedState saved;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (layout_ == FrameLayout::RgbBottomUp) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, target_.framebuffer());
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glReadPixels(0, 0, target_.width(), target_.height(), GL_RGB, GL_UNSIGNED_BYTE, nullptr);
        return;
    }
    const int width = target_.width();
    const int height = target_.height();
    const std::size_t lumaBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const std::size_t chromaBytes = static_cast<std::size_t>(chromaWidth_) * static_cast<std::size_t>(chromaHeight_);
    const auto at = [](std::size_t offset) { return reinterpret_cast<void*>(offset); };
    glBindFramebuffer(GL_READ_FRAMEBUFFER, planesFramebuffer_);
    // The blocks' top rows into the even rows of Y, their bottom rows into the odd ones, every
    // other row of the plane skipped; a last column of an odd width is read on its own from the
    // first channel, and a last block row of an odd height has no bottom row.
    const int pairs = width / 2;
    const int rowsOf[2] = {chromaHeight_, height / 2};
    for (int half = 0; half < 2; ++half) {
        glReadBuffer(static_cast<GLenum>(GL_COLOR_ATTACHMENT0 + half));
        const std::size_t first = static_cast<std::size_t>(half * width);
        glPixelStorei(GL_PACK_ROW_LENGTH, width); // two rows of the plane, in pixels of two bytes
        if (pairs > 0)
            glReadPixels(0, 0, pairs, rowsOf[half], GL_RG, GL_UNSIGNED_BYTE, at(first));
        if (width % 2 != 0) {
            glPixelStorei(GL_PACK_ROW_LENGTH, 2 * width); // two rows of the plane, in pixels of one byte
            glReadPixels(pairs, 0, 1, rowsOf[half], GL_RED, GL_UNSIGNED_BYTE, at(first + 2 * static_cast<std::size_t>(pairs)));
        }
    }
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    for (int plane = 0; plane < 2; ++plane) {
        glReadBuffer(static_cast<GLenum>(GL_COLOR_ATTACHMENT2 + plane));
        glReadPixels(0, 0, chromaWidth_, chromaHeight_, GL_RED, GL_UNSIGNED_BYTE,
                     at(lumaBytes + chromaBytes * static_cast<std::size_t>(plane)));
    }
    // The target's own read buffer, as the single picture's read-back expects it.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target_.framebuffer());
    glReadBuffer(GL_COLOR_ATTACHMENT0);
}

// Converts when the layout asks for planes, then starts the copy into the next free buffer.
void FrameReadback::request()
{
    if (layout_ == FrameLayout::Yuv420TopDown)
        convert();
    readInto(buffers_[static_cast<std::size_t>(next_)]);
    next_ = (next_ + 1) % static_cast<int>(buffers_.size());
    ++inFlight_;
}

// Maps the oldest buffer, which waits for the GL's copy into it, and copies the bytes out; no
// bytes when the GL cannot map it.
std::vector<unsigned char> FrameReadback::take()
{
    const int oldest = (next_ - inFlight_ + static_cast<int>(buffers_.size())) % static_cast<int>(buffers_.size());
    --inFlight_;
    const SavedState saved;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers_[static_cast<std::size_t>(oldest)]);
    const void* bytes = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, static_cast<GLsizeiptr>(frameBytes_), GL_MAP_READ_BIT);
    if (bytes == nullptr)
        return {};
    std::vector<unsigned char> frame(frameBytes_);
    std::memcpy(frame.data(), bytes, frameBytes_);
    glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    return frame;
}
