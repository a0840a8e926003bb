// --panel: the ImGui window over the picture, the values it sets, and the handlers that share the
// keys and the pointer with the viewer's own.
#include "panel/panel.h"

#include "app/app_state.h"
#include "app/console.h"
#include "input/input.h"
#include "panel/build_section.h"
#include "render/render.h"
#include "resources/shader_program.h"
#include "uniforms/uniforms.h"

#include <GL/freeglut.h>
#include <imgui.h>
#include <backends/imgui_impl_glut.h>
#include <backends/imgui_impl_opengl2.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {
constexpr float PANEL_MARGIN = 8.0f;
constexpr float PANEL_WIDTH = 380.0f;
// The most the panel grows to before its body scrolls; it is as tall as its sections, no taller.
constexpr float PANEL_MAX_HEIGHT = 460.0f;
constexpr float VALUES_HEIGHT = 180.0f;
constexpr float GRAPH_HEIGHT = 60.0f;
const ImVec4 FAILURE_COLOUR(1.0f, 0.45f, 0.35f, 1.0f);
const ImVec4 KEPT_COLOUR(1.0f, 0.85f, 0.2f, 1.0f);

// Where the held-back releases of special keys start, above the character codes.
constexpr int SPECIAL_KEY_BASE = 256;

bool panelStarted = false;

// A window as ImGui drew it, window pixels from the top left, and the draw list it was drawn into.
struct WindowRect {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    ImDrawList* list = nullptr;
};

void openPanelWindow();

// Seconds on the clock the panel's redraw rule reads.
double panelClock()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// An input event reached the panel: it is drawn at the frames that follow.
void panelInput()
{
    app.panelRedraw.inputAt = panelClock();
}

// The font atlas made now rather than at the first frame, and sampled at its nearest texel: ImGui
// puts its glyphs on whole pixels, so the picture is the same, and llvmpipe's nearest sampling costs
// less than its bilinear one on every pixel of the panel. The lines ImGui would draw from the atlas,
// which need bilinear sampling, are drawn as shapes instead.
void sampleAtlasAtNearestTexel()
{
    ImGui_ImplOpenGL2_CreateDeviceObjects();
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<std::intptr_t>(ImGui::GetIO().Fonts->TexID)));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    ImGui::GetStyle().AntiAliasedLinesUseTex = false;
}

// ImGui's context, with no settings file in the author's folder, and its GLUT and OpenGL 2
// backends; once, with the window's context current.
void startPanel()
{
    if (panelStarted)
        return;
    panelStarted = true;
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    // A drag in the panel's body is no move of it: only its title bar moves it.
    ImGui::GetIO().ConfigWindowsMoveFromTitleBarOnly = true;
    ImGui::StyleColorsDark();
    // Opaque windows: the pixels a panel frame leaves, put back at the frames between, hold nothing
    // of the picture under them.
    ImGuiStyle& style = ImGui::GetStyle();
    for (const ImGuiCol colour : {ImGuiCol_WindowBg, ImGuiCol_PopupBg, ImGuiCol_TitleBgCollapsed})
        style.Colors[colour].w = 1.0f;
    ImGui_ImplGLUT_Init();
    ImGui_ImplOpenGL2_Init();
    sampleAtlasAtNearestTexel();
    ImGui_ImplGLUT_ReshapeFunc(app.windowWidth, app.windowHeight);
    app.frameCost.start();
    openPanelWindow();
}

// What the program holds in a uniform's element: its initializer's value, else 0.
UniformValue heldValue(const std::string& name, const UniformType& type)
{
    const GLhandleARB program = app.program.get();
    const GLint location = glGetUniformLocationARB(program, name.c_str());
    UniformValue value;
    std::vector<GLfloat> floats(16, 0.0f);
    std::vector<GLint> integers(16, 0);
    const std::size_t count = static_cast<std::size_t>(type.components);
    if (type.kind == UniformKind::Float || type.kind == UniformKind::Matrix) {
        glGetUniformfvARB(program, location, floats.data());
        value.floats.assign(floats.begin(), floats.begin() + static_cast<long>(count));
    } else {
        glGetUniformivARB(program, location, integers.data());
        value.integers.assign(integers.begin(), integers.begin() + static_cast<long>(count));
    }
    return value;
}

// The program's own uniforms taken again after a new program came into use; the values of the
// same name and type are kept. The annotations are those of the build that made the program.
void takeNewProgram()
{
    if (app.valuesGeneration == app.programSerial)
        return;
    app.annotations = app.lastBuild.annotations;
    app.annotationProblems = app.lastBuild.directiveLines;
    std::vector<ActiveUniform> active;
    if (app.program && app.lastBuild.linked)
        active = programUniforms(app.program.get());
    app.liveValues = liveValuesFor(active, app.liveValues, *app.options, app.annotations, heldValue);
    app.valuesChanged = true;
}

// The values handed to the program in use, when a control moved or the program is new; the
// program in use before is in use after.
void setLiveValues()
{
    takeNewProgram();
    if (!app.valuesChanged || !app.program || glUseProgramObjectARB == nullptr)
        return;
    const GLhandleARB program = app.program.get();
    const GLhandleARB previous = glGetHandleARB(GL_PROGRAM_OBJECT_ARB);
    glUseProgramObjectARB(program);
    for (const LiveValue& live : app.liveValues)
        setUniformValue(glGetUniformLocationARB(program, live.name.c_str()), live.type->type, live.value);
    glUseProgramObjectARB(previous);
    app.valuesGeneration = app.programSerial;
    app.valuesChanged = false;
}

// The latest build (see buildSectionLines), then the annotations' problems.
void drawBuildSection()
{
    for (const BuildSectionLine& line : buildSectionLines(app.lastBuild, app.keptBuild)) {
        const bool coloured = line.look != BuildSectionLine::Look::Plain;
        if (coloured)
            ImGui::PushStyleColor(ImGuiCol_Text, line.look == BuildSectionLine::Look::Kept ? KEPT_COLOUR : FAILURE_COLOUR);
        ImGui::TextWrapped("%s", line.text.c_str());
        if (coloured)
            ImGui::PopStyleColor();
    }
    for (const std::string& line : app.annotationProblems)
        ImGui::TextWrapped("%s", line.c_str());
}

// One value's control, by its type; true when the author moved it.
bool drawControl(LiveValue& live)
{
    const char* label = live.name.c_str();
    const int count = live.type->components;
    const float low = static_cast<float>(live.minimum);
    const float high = static_cast<float>(live.maximum);
    switch (live.type->kind) {
    case UniformKind::Float:
        if (count == 1)
            return ImGui::SliderFloat(label, live.value.floats.data(), low, high);
        if (live.colour && count == 3)
            return ImGui::ColorEdit3(label, live.value.floats.data());
        if (live.colour && count == 4)
            return ImGui::ColorEdit4(label, live.value.floats.data());
        return ImGui::DragScalarN(label, ImGuiDataType_Float, live.value.floats.data(), count,
                                  std::max((high - low) / 200.0f, 0.001f));
    case UniformKind::Matrix:
        return ImGui::DragScalarN(label, ImGuiDataType_Float, live.value.floats.data(), count, 0.01f);
    case UniformKind::Int:
        if (count == 1)
            return ImGui::SliderInt(label, live.value.integers.data(), static_cast<int>(live.minimum),
                                    static_cast<int>(live.maximum));
        return ImGui::DragScalarN(label, ImGuiDataType_S32, live.value.integers.data(), count, 0.1f);
    case UniformKind::Bool: {
        bool moved = false;
        for (int i = 0; i < count; ++i) {
            bool on = live.value.integers[static_cast<std::size_t>(i)] != 0;
            if (i > 0)
                ImGui::SameLine();
            ImGui::PushID(i);
            if (ImGui::Checkbox(i + 1 == count ? label : "", &on)) {
                live.value.integers[static_cast<std::size_t>(i)] = on ? 1 : 0;
                moved = true;
            }
            ImGui::PopID();
        }
        return moved;
    }
    case UniformKind::Sampler:
        break;
    }
    return false;
}

// A control for every value, in a region of its own that scrolls.
void drawValuesSection()
{
    if (app.liveValues.empty()) {
        ImGui::TextUnformatted("No uniforms of the shader's own");
        return;
    }
    const float rowsHeight = ImGui::GetFrameHeightWithSpacing() * static_cast<float>(app.liveValues.size());
    ImGui::BeginChild("values", ImVec2(0.0f, std::min(VALUES_HEIGHT, rowsHeight + PANEL_MARGIN)));
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(app.liveValues.size()));
    while (clipper.Step()) {
        for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
            ImGui::PushID(row);
            if (drawControl(app.liveValues[static_cast<std::size_t>(row)]))
                app.valuesChanged = true;
            ImGui::PopID();
        }
    }
    ImGui::EndChild();
    ImGui::TextDisabled("F3 prints them as --uniform options");
}

// The costs of the latest frames as a graph, their median over it.
void drawCostSection()
{
    if (!app.frameCost.available()) {
        ImGui::TextUnformatted("This GL has no fences: the frame cost cannot be measured");
        return;
    }
    const std::vector<float>& history = app.frameCost.history();
    char median[48] = {};
    std::snprintf(median, sizeof median, "median %.2f ms", app.frameCost.median());
    ImGui::PlotLines("##cost", history.data(), static_cast<int>(history.size()), 0, median, 0.0f,
                     FLT_MAX, ImVec2(ImGui::GetContentRegionAvail().x, GRAPH_HEIGHT));
}

// The mark on the picture while it is the last good build's, at its bottom-right corner; where it
// stands.
WindowRect drawKeptMark()
{
    constexpr ImGuiWindowFlags MARK_FLAGS = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs
        | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
    ImGui::SetNextWindowPos(ImVec2(static_cast<float>(app.windowWidth) - PANEL_MARGIN,
                                   static_cast<float>(app.windowHeight) - PANEL_MARGIN),
                            ImGuiCond_Always, ImVec2(1.0f, 1.0f));
    ImGui::Begin("##kept", nullptr, MARK_FLAGS);
    ImGui::TextColored(KEPT_COLOUR, "Last good build (from %s)", app.keptBuild.time.c_str());
    const ImVec2 corner = ImGui::GetWindowPos();
    const ImVec2 size = ImGui::GetWindowSize();
    ImDrawList* list = ImGui::GetWindowDrawList();
    ImGui::End();
    return {corner.x, corner.y, corner.x + size.x, corner.y + size.y, list};
}

// The panel's window; its place on the screen is kept for the pointer's handlers, and returned.
WindowRect drawPanelWindow()
{
    // Sized to its sections at a fixed width (the wrapped lines need one): llvmpipe's work for the
    // panel is mostly its window's blended pixels, so a tall empty window would cost for nothing.
    ImGui::SetNextWindowPos(ImVec2(PANEL_MARGIN, PANEL_MARGIN), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSizeConstraints(ImVec2(PANEL_WIDTH, 0.0f), ImVec2(PANEL_WIDTH, PANEL_MAX_HEIGHT));
    ImGui::Begin("Tesmorel", nullptr, ImGuiWindowFlags_AlwaysAutoResize);
    if (ImGui::CollapsingHeader("Build", ImGuiTreeNodeFlags_DefaultOpen))
        drawBuildSection();
    if (ImGui::CollapsingHeader("Values", ImGuiTreeNodeFlags_DefaultOpen))
        drawValuesSection();
    if (ImGui::CollapsingHeader("Frame cost", ImGuiTreeNodeFlags_DefaultOpen))
        drawCostSection();
    const ImVec2 corner = ImGui::GetWindowPos();
    const ImVec2 size = ImGui::GetWindowSize();
    app.panelLeft = corner.x;
    app.panelTop = corner.y;
    app.panelRight = corner.x + size.x;
    app.panelBottom = corner.y + size.y;
    ImDrawList* list = ImGui::GetWindowDrawList();
    ImGui::End();
    return {app.panelLeft, app.panelTop, app.panelRight, app.panelBottom, list};
}

// The key releases due, handed to ImGui before a frame starts (never within one, which would
// change the modifiers under its widgets); those since the latest frame become due at the next.
void releaseKeys()
{
    ImGuiIO& io = ImGui::GetIO();
    for (const int key : app.panelKeyReleasesDue) {
        if (key >= 0 && key < IM_ARRAYSIZE(io.KeysDown))
            io.KeysDown[key] = false;
    }
    if (!app.panelKeyReleasesDue.empty()) {
        io.KeyCtrl = (app.panelModifiersAfterRelease & GLUT_ACTIVE_CTRL) != 0;
        io.KeyShift = (app.panelModifiersAfterRelease & GLUT_ACTIVE_SHIFT) != 0;
        io.KeyAlt = (app.panelModifiersAfterRelease & GLUT_ACTIVE_ALT) != 0;
    }
    app.panelKeyReleasesDue.swap(app.panelKeyReleases);
    app.panelKeyReleases.clear();
}

// The modifier bit a released special key takes away; 0 for any other key.
int modifierOf(int specialKey)
{
    const struct {
        int key;
        int bit;
    } MODIFIER_KEYS[] = {
        {GLUT_KEY_SHIFT_L, GLUT_ACTIVE_SHIFT}, {GLUT_KEY_SHIFT_R, GLUT_ACTIVE_SHIFT},
        {GLUT_KEY_CTRL_L, GLUT_ACTIVE_CTRL},   {GLUT_KEY_CTRL_R, GLUT_ACTIVE_CTRL},
        {GLUT_KEY_ALT_L, GLUT_ACTIVE_ALT},     {GLUT_KEY_ALT_R, GLUT_ACTIVE_ALT},
    };
    for (const auto& entry : MODIFIER_KEYS) {
        if (entry.key == specialKey)
            return entry.bit;
    }
    return 0;
}

// Whether ImGui, at the frame just made, is in the midst of something the next frame shows: an
// item under the pointer or held, a pop-up open, a field typed in, a key release it has yet to
// see, a value moved.
bool panelBusy()
{
    return ImGui::IsAnyItemHovered() || ImGui::IsAnyItemActive() || ImGui::GetIO().WantTextInput
        || ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId) || !app.panelKeyReleases.empty()
        || !app.panelKeyReleasesDue.empty() || app.valuesChanged;
}

// Whether the GL can keep the panel's pixels: framebuffer objects and their blits.
bool pixelsCanBeKept()
{
    return glGenFramebuffers != nullptr && glBlitFramebuffer != nullptr && glFramebufferTexture2D != nullptr
        && glCheckFramebufferStatus != nullptr;
}

// The holder made ready for a rectangle of this size: a texture of that size, which its
// framebuffer draws into and reads; false when the GL did not make one.
bool preparePixels(PanelPixels& pixels, GLsizei width, GLsizei height)
{
    if (pixels.texture && pixels.width == width && pixels.height == height)
        return true;
    pixels.width = pixels.height = 0;
    GLuint name = 0;
    if (!pixels.framebuffer) {
        glGenFramebuffers(1, &name);
        pixels.framebuffer = GlFramebuffer(name);
    }
    glGenTextures(1, &name);
    pixels.texture = GlTexture(name);

    // The texture, the window's layout of bytes, on unit 0, whose binding is given back after.
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, pixels.texture.get());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));

    // The framebuffer that reads and draws it; the window's own bound again after.
    glBindFramebuffer(GL_FRAMEBUFFER, pixels.framebuffer.get());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, pixels.texture.get(), 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        pixels.texture = GlTexture();
        return false;
    }
    pixels.width = width;
    pixels.height = height;
    return true;
}

// A rectangle of the back buffer (window pixels from the bottom left) copied into the holder; an
// empty rectangle empties it. False when the GL did not make its texture.
bool copyIntoPixels(PanelPixels& pixels, GLint left, GLint bottom, GLint right, GLint top)
{
    if (right <= left || top <= bottom) {
        pixels.left = pixels.bottom = 0;
        pixels.width = pixels.height = 0;
        pixels.texture = GlTexture();
        return true;
    }
    if (!preparePixels(pixels, right - left, top - bottom))
        return false;
    pixels.left = left;
    pixels.bottom = bottom;

    // The rectangle copied as it stands, from the back buffer into the texture.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, pixels.framebuffer.get());
    glBlitFramebuffer(left, bottom, right, top, 0, 0, pixels.width, pixels.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    return true;
}

// The windows just drawn read from the back buffer, each into a holder of its own (a window with
// no place, an empty one); false when they could not be (the panel is then drawn at every frame).
bool keepPanelPixels(const std::vector<WindowRect>& windows)
{
    if (!pixelsCanBeKept())
        return false;
    for (std::size_t i = 0; i < app.panelPixels.size(); ++i) {
        // The window's whole pixels inside the drawing area, from the bottom left.
        GLint left = 0, right = 0, bottom = 0, top = 0;
        if (i < windows.size()) {
            const WindowRect& window = windows[i];
            left = std::max(0, static_cast<GLint>(std::floor(window.left)));
            right = std::min(app.windowWidth, static_cast<GLint>(std::ceil(window.right)));
            bottom = std::max(0, app.windowHeight - static_cast<GLint>(std::ceil(window.bottom)));
            top = std::min(app.windowHeight, app.windowHeight - static_cast<GLint>(std::floor(window.top)));
        }
        if (!copyIntoPixels(app.panelPixels[i], left, bottom, right, top))
            return false;
    }
    return true;
}

// The pixels the latest panel frame left, put back where they were, as they stand: a blit, which
// llvmpipe draws as one rectangle of nearest fetches without a blend (it never takes its plain
// memory copy for the window's buffer, whatever the texture's format), less than half of what
// ImGui's layers cost it. The frame enables no scissor test, which would cut the blit.
void putBackPanelPixels()
{
    // Each rectangle read from its own framebuffer into the window's back buffer, which is read
    // again after.
    for (const PanelPixels& pixels : app.panelPixels) {
        if (!pixels.texture)
            continue;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, pixels.framebuffer.get());
        glBlitFramebuffer(0, 0, pixels.width, pixels.height, pixels.left, pixels.bottom, pixels.left + pixels.width,
                          pixels.bottom + pixels.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
}

// ImGui's draw data cut down to some of its lists, placed at a rectangle of the viewer's window
// (window pixels from the top left): the backend's projection and clip rectangles fall there.
ImDrawData drawDataOf(const ImDrawData& drawn, std::vector<ImDrawList*>& lists, const ImVec2& place, const ImVec2& size)
{
    ImDrawData data = drawn;
    data.CmdLists = lists.data();
    data.CmdListsCount = static_cast<int>(lists.size());
    data.DisplayPos = place;
    data.DisplaySize = size;
    return data;
}

// The panel's part of a panel frame, drawn in its subwindow after the viewer's window is swapped:
// the draw lists (every one but the mark's) and the rectangle of the viewer's window they cover,
// window pixels from the top left.
struct PanelWindowFrame {
    bool due = false;
    std::vector<ImDrawList*> lists;
    GLint left = 0;
    GLint top = 0;
    GLint width = 0;
    GLint height = 0;
};

// Where the panel's lists go in its subwindow: what they cover, the panel's window and a pop-up or
// a tooltip beside it, as their vertices within their clip rectangles bound them in the drawing
// area. Around a pop-up the picture under the rectangle is read from the back buffer now, before
// the swap, for the subwindow to hold.
PanelWindowFrame placePanelWindow(const ImDrawData& drawn, const ImDrawList* mark, const WindowRect& panel)
{
    PanelWindowFrame frame;
    WindowRect covered{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (int i = 0; i < drawn.CmdListsCount; ++i) {
        ImDrawList* list = drawn.CmdLists[i];
        if (list == mark)
            continue;
        frame.lists.push_back(list);
        // A command's vertices within its clip rectangle, which for a window's frame is the whole
        // display: the window's own rectangle is where its vertices are.
        for (const ImDrawCmd& command : list->CmdBuffer) {
            if (command.ClipRect.z <= command.ClipRect.x || command.ClipRect.w <= command.ClipRect.y)
                continue;
            for (unsigned int element = 0; element < command.ElemCount; ++element) {
                const ImDrawIdx index = list->IdxBuffer[static_cast<int>(command.IdxOffset + element)];
                const ImVec2 point = list->VtxBuffer[static_cast<int>(command.VtxOffset + index)].pos;
                const float x = std::clamp(point.x, command.ClipRect.x, command.ClipRect.z);
                const float y = std::clamp(point.y, command.ClipRect.y, command.ClipRect.w);
                covered.left = std::min(covered.left, x);
                covered.top = std::min(covered.top, y);
                covered.right = std::max(covered.right, x);
                covered.bottom = std::max(covered.bottom, y);
            }
        }
    }
    if (covered.right <= covered.left || covered.bottom <= covered.top)
        return frame;
    // Beyond the panel's window by more than the half pixel of its edges' smoothing: a pop-up or a
    // tooltip beside it. Else the subwindow is the panel's window, which is opaque.
    const bool beyond = covered.left < panel.left - 1.0f || covered.top < panel.top - 1.0f
        || covered.right > panel.right + 1.0f || covered.bottom > panel.bottom + 1.0f;
    if (!beyond)
        covered = panel;
    const GLint left = std::max(0, static_cast<GLint>(std::floor(covered.left)));
    const GLint top = std::max(0, static_cast<GLint>(std::floor(covered.top)));
    const GLint right = std::min(app.windowWidth, static_cast<GLint>(std::ceil(covered.right)));
    const GLint bottom = std::min(app.windowHeight, static_cast<GLint>(std::ceil(covered.bottom)));
    if (right <= left || bottom <= top)
        return frame;

    // The picture around a pop-up, read from the back buffer; where the GL made no texture for it,
    // the subwindow holds there what it held.
    copyIntoPixels(app.panelBackground, left, app.windowHeight - bottom, beyond ? right : left, app.windowHeight - top);
    frame.due = true;
    frame.left = left;
    frame.top = top;
    frame.width = right - left;
    frame.height = bottom - top;
    return frame;
}

// The panel drawn in its subwindow and swapped there, the viewer's window current again after;
// false while the subwindow is not yet the size of the frame's rectangle (GLUT moves and resizes it
// between frames, and X reports the size to its reshape handler): the next frame draws it again.
// Drawn after the viewer's window is swapped: its back buffer is not left for another drawable
// with a frame in it.
bool drawInPanelWindow(PanelWindowFrame& frame)
{
    // The subwindow current, moved and sized to the rectangle where it is not yet.
    glutSetWindow(app.panelWindow.id);
    if (frame.left != app.panelWindow.left || frame.top != app.panelWindow.top) {
        glutPositionWindow(frame.left, frame.top);
        app.panelWindow.left = frame.left;
        app.panelWindow.top = frame.top;
    }
    if (frame.width != app.panelWindow.askedWidth || frame.height != app.panelWindow.askedHeight) {
        glutReshapeWindow(frame.width, frame.height);
        app.panelWindow.askedWidth = frame.width;
        app.panelWindow.askedHeight = frame.height;
    }
    const bool sized = app.panelWindow.width == frame.width && app.panelWindow.height == frame.height;
    if (sized) {
        // The picture around a pop-up, read from its holder into the subwindow's back buffer.
        if (app.panelBackground.texture) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, app.panelBackground.framebuffer.get());
            glBlitFramebuffer(0, 0, frame.width, frame.height, 0, 0, frame.width, frame.height, GL_COLOR_BUFFER_BIT,
                              GL_NEAREST);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        }
        // ImGui's lists over it, laid out in the viewer's window: the draw data placed at the subwindow.
        ImDrawData data = drawDataOf(*ImGui::GetDrawData(), frame.lists,
                                     ImVec2(static_cast<float>(frame.left), static_cast<float>(frame.top)),
                                     ImVec2(static_cast<float>(frame.width), static_cast<float>(frame.height)));
        ImGui_ImplOpenGL2_RenderDrawData(&data);
        glutSwapBuffers();
    }

    // The viewer's window current again.
    glutSetWindow(app.viewerWindow);
    return sized;
}

// The panel and the mark over the picture: drawn by ImGui's fixed-function backend (no program, no
// texture but its own on unit 0, an untouched texture matrix) at a frame where they can look
// different from the pixels they left, else those pixels put back. With a subwindow, the panel's
// part is left for it (see PanelWindowFrame).
PanelWindowFrame drawOverlay()
{
    const bool shown = app.panelShown;
    const bool marked = app.keptBuild.showing;
    if (!shown)
        app.panelLeft = app.panelTop = app.panelRight = app.panelBottom = 0.0f;
    if (!shown && !marked) {
        releaseKeys();
        return {};
    }
    PanelLook look;
    look.windowWidth = app.windowWidth;
    look.windowHeight = app.windowHeight;
    look.panelShown = shown;
    look.markShown = marked;
    look.buildSerial = app.buildSerial;
    look.programSerial = app.programSerial;
    const double now = panelClock();
    if (!panelFrameDue(app.panelRedraw, look, now)) {
        putBackPanelPixels();
        return {};
    }

    releaseKeys();
    ImGui_ImplOpenGL2_NewFrame();
    ImGui_ImplGLUT_NewFrame();
    std::vector<WindowRect> windows;
    if (shown)
        windows.push_back(drawPanelWindow());
    if (marked)
        windows.push_back(drawKeptMark());
    ImGui::Render();

    // The scene's program and textures put aside for the backend, which knows none of them.
    if (glUseProgramObjectARB != nullptr)
        glUseProgramObjectARB(0);
    if (glActiveTexture != nullptr) {
        glActiveTexture(GL_TEXTURE1);
        glDisable(GL_TEXTURE_2D);
        glActiveTexture(GL_TEXTURE0);
    }
    glDisable(GL_TEXTURE_CUBE_MAP);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);

    // Without a subwindow, the panel and the mark over the picture, both kept to be put back.
    PanelRedraw& redraw = app.panelRedraw;
    PanelWindowFrame panelWindowFrame;
    if (app.panelWindow.id == 0) {
        ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
        redraw.pixelsKept = keepPanelPixels(windows);
    } else {
        // The panel left for its subwindow, which X keeps; the mark over the picture, kept to be
        // put back.
        const WindowRect mark = marked ? windows.back() : WindowRect();
        if (shown)
            panelWindowFrame = placePanelWindow(*ImGui::GetDrawData(), mark.list, windows.front());
        std::vector<ImDrawList*> markList;
        if (mark.list != nullptr)
            markList.push_back(mark.list);
        ImDrawData markData = drawDataOf(*ImGui::GetDrawData(), markList, ImVec2(0.0f, 0.0f),
                                               ImGui::GetIO().DisplaySize);
        ImGui_ImplOpenGL2_RenderDrawData(&markData);
        redraw.pixelsKept = keepPanelPixels({WindowRect(), mark});
    }

    // What the frames until the next panel frame put back.
    redraw.drawn = look;
    redraw.drawnAt = now;
    redraw.busy = panelBusy();
    return panelWindowFrame;
}

// Whether a window point is over the panel as last drawn.
bool overPanel(int x, int y)
{
    const float px = static_cast<float>(x);
    const float py = static_cast<float>(y);
    return app.panelShown && px >= app.panelLeft && px < app.panelRight && py >= app.panelTop && py < app.panelBottom;
}

// Whether the panel takes the pointer at this point: over its window as last drawn, or with one
// of its pop-ups (a colour picker) open, which a press anywhere closes. ImGui's own WantCaptureMouse
// is not asked: it dates from the latest frame, and the pointer may have left the panel since.
bool panelTakesPointer(int x, int y)
{
    return app.panelShown && (overPanel(x, y) || ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId));
}

// Whether the panel takes the keys: one of its fields is being typed in.
bool panelTakesKeys()
{
    return app.panelShown && ImGui::GetIO().WantCaptureKeyboard;
}

// Shows or hides the panel's subwindow, if it has one, as the panel shows.
void showPanelWindow()
{
    if (app.panelWindow.id == 0)
        return;
    glutSetWindow(app.panelWindow.id);
    if (app.panelShown)
        glutShowWindow();
    else
        glutHideWindow();
    glutSetWindow(app.viewerWindow);
}

void togglePanel()
{
    app.panelShown = !app.panelShown;
    showPanelWindow();
}

// The panel's own keys, which work whatever has the focus.
const struct PanelKey {
    int key;
    void (*action)();
} PANEL_KEYS[] = {
    {GLUT_KEY_F2, togglePanel},
    {GLUT_KEY_F3, printLiveValues},
};

void onPanelKey(unsigned char key, int x, int y)
{
    panelInput();
    ImGui_ImplGLUT_KeyboardFunc(key, x, y);
    if (!panelTakesKeys())
        onKey(key, x, y);
}

// ImGui sees a key as it stands at a frame: a key pressed and released between two frames would
// never be down for it (Escape or Enter in a field), so the release waits for the next frame.
void onPanelKeyUp(unsigned char key, int, int)
{
    panelInput();
    app.panelKeyReleases.push_back(key);
    app.panelModifiersAfterRelease = glutGetModifiers();
}

void onPanelSpecialKey(int key, int x, int y)
{
    panelInput();
    for (const PanelKey& entry : PANEL_KEYS) {
        if (entry.key == key) {
            entry.action();
            return;
        }
    }
    ImGui_ImplGLUT_SpecialFunc(key, x, y);
    if (!panelTakesKeys())
        onSpecialKey(key, x, y);
}

void onPanelSpecialKeyUp(int key, int, int)
{
    panelInput();
    app.panelKeyReleases.push_back(SPECIAL_KEY_BASE + key);
    app.panelModifiersAfterRelease = glutGetModifiers() & ~modifierOf(key);
}

// A press over the panel, and its release, are the panel's; the viewer sees every other.
void onPanelMouseButton(int button, int state, int x, int y)
{
    panelInput();
    // The modifiers held at a press, which the GLUT backend reads only at key events: Ctrl and a
    // click turn a slider into a text field.
    const int modifiers = glutGetModifiers();
    ImGuiIO& io = ImGui::GetIO();
    io.KeyCtrl = (modifiers & GLUT_ACTIVE_CTRL) != 0;
    io.KeyShift = (modifiers & GLUT_ACTIVE_SHIFT) != 0;
    io.KeyAlt = (modifiers & GLUT_ACTIVE_ALT) != 0;
    ImGui_ImplGLUT_MouseFunc(button, state, x, y);
    if (state == GLUT_DOWN)
        app.pressOnPanel = panelTakesPointer(x, y);
    const bool panels = app.pressOnPanel;
    if (state == GLUT_UP)
        app.pressOnPanel = false;
    if (!panels)
        onMouseButton(button, state, x, y);
    glutPostRedisplay();
}

// The wheel scrolls the panel over it; elsewhere it reaches the viewer as the buttons it is.
void onPanelWheel(int wheel, int direction, int x, int y)
{
    panelInput();
    ImGui_ImplGLUT_MouseWheelFunc(wheel, direction, x, y);
    if (panelTakesPointer(x, y))
        return;
    const int button = direction > 0 ? 3 : 4;
    onMouseButton(button, GLUT_DOWN, x, y);
    onMouseButton(button, GLUT_UP, x, y);
}

// A drag or a motion shows on the panel only over it (an item highlighted) or from a press on it;
// leaving an item is seen because the panel is drawn while one is under the pointer.
void onPanelDrag(int x, int y)
{
    if (app.pressOnPanel || overPanel(x, y))
        panelInput();
    ImGui_ImplGLUT_MotionFunc(x, y);
    if (!app.pressOnPanel)
        onMouseDrag(x, y);
}

void onPanelPassive(int x, int y)
{
    if (overPanel(x, y))
        panelInput();
    ImGui_ImplGLUT_MotionFunc(x, y);
    if (!overPanel(x, y))
        onMousePassive(x, y);
}

void onPanelReshape(int width, int height)
{
    if (panelStarted)
        ImGui_ImplGLUT_ReshapeFunc(width, height);
    onReshape(width, height);
}

// The panel's subwindow's events: at the viewer's window's coordinates, with the viewer's window
// current again (a handler that draws or reads draws in it), handed to the handlers the viewer's
// window calls, so that the panel and the viewer share them as they do there.
int viewerX(int x)
{
    return x + app.panelWindow.left;
}

int viewerY(int y)
{
    return y + app.panelWindow.top;
}

void onPanelWindowMouseButton(int button, int state, int x, int y)
{
    glutSetWindow(app.viewerWindow);
    onPanelMouseButton(button, state, viewerX(x), viewerY(y));
}

void onPanelWindowWheel(int wheel, int direction, int x, int y)
{
    glutSetWindow(app.viewerWindow);
    onPanelWheel(wheel, direction, viewerX(x), viewerY(y));
}

void onPanelWindowDrag(int x, int y)
{
    glutSetWindow(app.viewerWindow);
    onPanelDrag(viewerX(x), viewerY(y));
}

void onPanelWindowPassive(int x, int y)
{
    glutSetWindow(app.viewerWindow);
    onPanelPassive(viewerX(x), viewerY(y));
}

void onPanelWindowKey(unsigned char key, int x, int y)
{
    glutSetWindow(app.viewerWindow);
    onPanelKey(key, viewerX(x), viewerY(y));
}

void onPanelWindowKeyUp(unsigned char key, int x, int y)
{
    glutSetWindow(app.viewerWindow);
    onPanelKeyUp(key, viewerX(x), viewerY(y));
}

void onPanelWindowSpecialKey(int key, int x, int y)
{
    glutSetWindow(app.viewerWindow);
    onPanelSpecialKey(key, viewerX(x), viewerY(y));
}

void onPanelWindowSpecialKeyUp(int key, int x, int y)
{
    glutSetWindow(app.viewerWindow);
    onPanelSpecialKeyUp(key, viewerX(x), viewerY(y));
}

// The pointer came or left: what is under it is seen at the next panel frame.
void onPanelWindowEntry(int)
{
    glutSetWindow(app.viewerWindow);
    panelInput();
}

// X shows the subwindow, or asks for its pixels again: the next frame draws them.
void onPanelWindowExposed()
{
    glutSetWindow(app.viewerWindow);
    app.panelRedraw.pixelsKept = false;
    glutPostRedisplay();
}

// X gave the subwindow a size; the viewport is left alone, the viewer's window's in the one context.
void onPanelWindowReshape(int width, int height)
{
    glutSetWindow(app.viewerWindow);
    app.panelWindow.width = width;
    app.panelWindow.height = height;
    app.panelRedraw.pixelsKept = false;
    glutPostRedisplay();
}

// The panel's subwindow, made once with the viewer's window current and drawing with its GL
// context, so that ImGui's font texture and backend work in both; none when this GLUT makes it a
// context of its own, or the GL cannot copy the picture around a pop-up: the panel is then drawn
// in the viewer's window, its pixels put back at the frames between.
void openPanelWindow()
{
    if (!pixelsCanBeKept())
        return;
    const int viewer = glutGetWindow();
    const int contextOption = glutGet(GLUT_RENDERING_CONTEXT);
    glutSetOption(GLUT_RENDERING_CONTEXT, GLUT_USE_CURRENT_CONTEXT);
    const int window = glutCreateSubWindow(viewer, static_cast<int>(PANEL_MARGIN), static_cast<int>(PANEL_MARGIN), 1, 1);
    glutSetOption(GLUT_RENDERING_CONTEXT, contextOption);
    const GLuint font = static_cast<GLuint>(reinterpret_cast<std::intptr_t>(ImGui::GetIO().Fonts->TexID));
    if (glIsTexture(font) != GL_TRUE) {
        glutDestroyWindow(window);
        glutSetWindow(viewer);
        return;
    }
    glutDisplayFunc(onPanelWindowExposed);
    glutReshapeFunc(onPanelWindowReshape);
    glutMouseFunc(onPanelWindowMouseButton);
    glutMouseWheelFunc(onPanelWindowWheel);
    glutMotionFunc(onPanelWindowDrag);
    glutPassiveMotionFunc(onPanelWindowPassive);
    glutKeyboardFunc(onPanelWindowKey);
    glutKeyboardUpFunc(onPanelWindowKeyUp);
    glutSpecialFunc(onPanelWindowSpecialKey);
    glutSpecialUpFunc(onPanelWindowSpecialKeyUp);
    glutEntryFunc(onPanelWindowEntry);
    app.viewerWindow = viewer;
    app.panelWindow.id = window;
    app.panelWindow.left = app.panelWindow.top = static_cast<std::int32_t>(PANEL_MARGIN);
    app.panelWindow.askedWidth = app.panelWindow.askedHeight = 1;
    app.panelWindow.width = app.panelWindow.height = 1;
    glutSetWindow(viewer);
    showPanelWindow();
}
} // namespace

// The start-up once, the values, the scene between the frame cost's marks, the panel, the swap.
void displayFrameWithPanel()
{
    startGraphics();
    startPanel();
    setLiveValues();

    // The scene alone is timed: its fence goes in before the panel is drawn.
    app.frameCost.frameStarting(app.programSerial);
    drawScene();
    app.frameCost.frameSubmitted();

    PanelWindowFrame panelWindowFrame = drawOverlay();
    glutSwapBuffers();
    if (panelWindowFrame.due && !drawInPanelWindow(panelWindowFrame))
        app.panelRedraw.pixelsKept = false;

    // The frames whose fences signalled, and what a rebuild did once its program has drawn enough.
    app.frameCost.poll();
    if (const std::optional<std::string> change = app.frameCost.rebuildChange())
        printLine(*change);
}

// The panel's handlers in place of the viewer's.
void registerPanelHandlers()
{
    glutDisplayFunc(displayFrameWithPanel);
    glutReshapeFunc(onPanelReshape);
    glutMouseFunc(onPanelMouseButton);
    glutMouseWheelFunc(onPanelWheel);
    glutMotionFunc(onPanelDrag);
    glutPassiveMotionFunc(onPanelPassive);
    glutKeyboardFunc(onPanelKey);
    glutKeyboardUpFunc(onPanelKeyUp);
    glutSpecialFunc(onPanelSpecialKey);
    glutSpecialUpFunc(onPanelSpecialKeyUp);
}

// The current values as options, one a line.
void printLiveValues()
{
    for (const LiveValue& live : app.liveValues)
        printLine(uniformOption(live));
}
