// The options of both programs, one row each, and the readers of their values.
#include "options/options.h"

#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <iterator>

// The order fixes objectIndex: takeObject stores the position of the matching name, so teapot is
// 0, cube 1, sphere 2 and model 3. A new object appended here gets the next index, and moving a
// name changes what every stored index means.
const char* const OBJECT_NAMES[4] = {"teapot", "cube", "sphere", "model"};

namespace {
// The largest side of a picture, in pixels.
constexpr long MAX_PICTURE_SIDE = 16384;
// The most frames one run draws, and the fastest frame rate a video is given.
constexpr long MAX_FRAME_COUNT = 1000000;
// takeFramesPerSecond accepts a rate above 0 and up to this value, so --fps 1000 is taken and
// --fps 1000.5 is refused.
constexpr double MAX_FRAMES_PER_SECOND = 1000.0;
// The longest frame limit, seconds: a day.
constexpr double MAX_FRAME_LIMIT = 86400.0;

// The uniforms the viewer sets itself; neither --uniform nor --texture may name them.
const char* const VIEWER_UNIFORMS[] = {"Time", "TexCube", "Tex2D"};

// Reads a whole text as a finite number. A value too small for a double (such as 1e-320) is taken
// as the nearest one the double holds; one too large is refused.
bool readNumber(const std::string& text, double& number)
{
    // strtod would skip leading white space, so " 5" would read as 5. An empty text would read as
    // 0 with end at the terminator and pass the final test, so it is refused here.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
        return false;
    char* end = nullptr;
    // strtod sets errno only when something goes wrong, so it is cleared first; a value left over
    // from an earlier call would otherwise refuse a good number.
    errno = 0;
    number = std::strtod(text.c_str(), &end);
    // On underflow strtod reports ERANGE and returns a value no larger than DBL_MIN in magnitude,
    // so 1e-320 counts as read. On overflow it returns HUGE_VAL with ERANGE, which is above
    // DBL_MIN and is therefore refused.
    const bool underflow = errno == ERANGE && std::fabs(number) <= DBL_MIN;
    // The end must be the terminator, so "1.5x" is refused. isfinite refuses the "inf" and "nan"
    // that strtod itself accepts. number is written even when the text is refused.
    return *end == '\0' && (errno == 0 || underflow) && std::isfinite(number);
}

// Reads a whole text as a number that a float holds, as the GL is given it.
bool readFloatNumber(const std::string& text, double& number)
{
    // 1e39 is a finite double but above FLT_MAX, so it is refused here rather than turned into
    // infinity when cast to float.
    return readNumber(text, number) && std::fabs(number) <= FLT_MAX;
}

// Reads a whole text of decimal digits as a count between 1 and the limit.
bool readCount(const std::string& text, long limit, long& count)
{
    // At most 9 digits keeps strtol within a long even where long is 32 bits: 999999999 fits.
    // Signs, spaces and a leading '+' are refused, while leading zeros pass, so "0007" reads as 7.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    // The digits are already checked, so no end pointer or errno test is needed.
    count = std::strtol(text.c_str(), nullptr, 10);
    // "0" and "000" read as 0 and are refused, as is any count above the limit.
    return count >= 1 && count <= limit;
}

// Reads a whole text as a picture side between 1 and MAX_PICTURE_SIDE.
bool readSide(const std::string& text, int& side)
{
    long value = 0;
    if (!readCount(text, MAX_PICTURE_SIDE, value))
        return false;
    // value is at most 16384, so the cast to int cannot lose anything.
    side = static_cast<int>(value);
    return true;
}

// YAW,PITCH,DISTANCE: exactly three numbers that floats hold.
bool readOrbit(const std::string& value, Orbit& orbit)
{
    // The pointers let one loop fill yaw, pitch and distance in order. On a refusal the parts read
    // before it have already been written into orbit.
    double* const parts[] = {&orbit.yaw, &orbit.pitch, &orbit.distance};
    std::size_t start = 0;
    for (std::size_t i = 0; i < std::size(parts); ++i) {
        const bool last = i + 1 == std::size(parts);
        const std::size_t comma = value.find(',', start);
        // The first two parts must end at a comma and the last must find none. For "1,2" the
        // second part finds no comma and is refused. For "1,2,3,4" the third part finds one and is
        // refused.
        if (last != (comma == std::string::npos))
            return false;
        // An empty part such as the middle of "1,,3" reaches readFloatNumber as "" and is refused
        // there.
        const std::size_t end = last ? value.size() : comma;
        if (!readFloatNumber(value.substr(start, end - start), *parts[i]))
            return false;
        // After the last part start goes past the end, but the loop has ended by then.
        start = end + 1;
    }
    return true;
}

// NAME=VALUE with a name that is not one of the viewer's own uniforms; the value may be empty
// only when allowEmpty is set.
bool readNamedValue(const std::string& text, bool allowEmpty, NamedValue& named, std::string& why)
{
    const std::size_t equals = text.find('=');
    // The first '=' splits the text, so "A=b=c" gives the name A and the value "b=c". A text
    // starting with '=' has no name and is refused.
    if (equals == std::string::npos || equals == 0)
        return false;
    named.name = text.substr(0, equals);
    named.value = text.substr(equals + 1);
    if (named.value.empty() && !allowEmpty)
        return false;
    // Everything from the first '[' is dropped, so "Time[0]" is refused as well. A name without
    // '[' is kept whole, because find returns npos.
    const std::string base = named.name.substr(0, named.name.find('['));
    for (const char* own : VIEWER_UNIFORMS) {
        if (base == own) {
            // why is set only for this refusal. The other refusals leave it unchanged, so the
            // caller's own message applies to them.
            why = base + " is set by the viewer itself and cannot be given on the command line";
            return false;
        }
    }
    return true;
}

// Flags like this one ignore their value and cannot fail.
bool takeWatch(Options& options, const std::string&, std::string&)
{
    options.watch = true;
    return true;
}

bool takeKeepGood(Options& options, const std::string&, std::string&)
{
    options.keepGood = true;
    return true;
}

// The panel shows the last good picture beside the failed build's diagnostics, so it keeps it.
bool takePanel(Options& options, const std::string&, std::string&)
{
    // Setting keepGood here means --panel alone behaves as --panel --keep-good, whatever their
    // order.
    options.panel = true;
    options.keepGood = true;
    return true;
}

bool takeUniform(Options& options, const std::string& value, std::string& why)
{
    NamedValue uniform;
    // allowEmpty is true here only, so "NAME=" is taken with an empty value. --texture and
    // --attribute refuse it.
    if (!readNamedValue(value, true, uniform, why))
        return false;
    options.uniforms.push_back(uniform);
    return true;
}

bool takeTexture(Options& options, const std::string& value, std::string& why)
{
    NamedValue texture;
    if (!readNamedValue(value, false, texture, why))
        return false;
    options.textures.push_back(texture);
    return true;
}

// The quantity is checked against the conventions' table once the command line is read.
bool takeAttribute(Options& options, const std::string& value, std::string& why)
{
    NamedValue attribute;
    if (!readNamedValue(value, false, attribute, why))
        return false;
    options.attributes.push_back(attribute);
    return true;
}

bool takeModel(Options& options, const std::string& value, std::string&)
{
    // The path is stored before the test, and an empty value is refused only through the return.
    options.modelPath = value;
    return !value.empty();
}

bool takeScreen(Options& options, const std::string&, std::string&)
{
    options.screen = true;
    return true;
}

bool takeIncludeDir(Options& options, const std::string& value, std::string&)
{
    // As with --model, the directory is appended before the emptiness test, so a refused empty
    // value is already in includeDirs.
    options.includeDirs.push_back(value);
    return !value.empty();
}

bool takeObject(Options& options, const std::string& value, std::string&)
{
    // The match is exact and case-sensitive: "Cube" is refused. objectGiven lets screenConflict
    // tell an explicit --object teapot from the default.
    for (int i = 0; i < static_cast<int>(std::size(OBJECT_NAMES)); ++i) {
        if (value == OBJECT_NAMES[i]) {
            options.objectIndex = i;
            options.objectGiven = true;
            return true;
        }
    }
    return false;
}

bool takeTime(Options& options, const std::string& value, std::string&)
{
    double time = 0.0;
    if (!readFloatNumber(value, time))
        return false;
    // readFloatNumber has already kept the value within float's range, so the narrowing cannot
    // overflow.
    options.time = static_cast<float>(time);
    return true;
}

bool takeSize(Options& options, const std::string& value, std::string&)
{
    // Only a lowercase 'x' splits the text. In "640x480x2" the height text is "480x2", which
    // readSide refuses. "x480" leaves an empty width, which is refused too.
    const std::size_t cross = value.find('x');
    if (cross == std::string::npos)
        return false;
    // The && stops at the first refusal, but width may already be written when the height is
    // refused.
    return readSide(value.substr(0, cross), options.width)
        && readSide(value.substr(cross + 1), options.height);
}

bool takeWireframe(Options& options, const std::string&, std::string&)
{
    options.wireframe = true;
    return true;
}

bool takeCamera(Options& options, const std::string& value, std::string&)
{
    // The flag follows the reading's result, so a refused value leaves cameraGiven false even
    // though some of camera's parts may have changed.
    options.cameraGiven = readOrbit(value, options.camera);
    return options.cameraGiven;
}

bool takeLight(Options& options, const std::string& value, std::string&)
{
    options.lightGiven = readOrbit(value, options.light);
    return options.lightGiven;
}

bool takeOutput(Options& options, const std::string& value, std::string&)
{
    options.outputPath = value;
    return !value.empty();
}

// The longest --decode-limit, in seconds.
constexpr double MAX_DECODE_SECONDS = 3600.0;

bool takeDecodeLimit(Options& options, const std::string& value, std::string& why)
{
    double seconds = 0.0;
    // readNumber has already refused NaN. This test refuses 0 and negative values, so the accepted
    // range is above 0 and up to 3600 seconds.
    if (!readNumber(value, seconds) || !(seconds > 0.0) || seconds > MAX_DECODE_SECONDS) {
        why = "SECONDS is a number of seconds above 0 and up to 3600";
        return false;
    }
    options.decodeLimitSeconds = seconds;
    return true;
}

bool takeFrames(Options& options, const std::string& value, std::string& why)
{
    long count = 0;
    // readCount refuses 0, so --frames 0 gets this message.
    if (!readCount(value, MAX_FRAME_COUNT, count)) {
        why = "N is a whole number of frames from 1 to " + std::to_string(MAX_FRAME_COUNT);
        return false;
    }
    // count is at most 1000000, so it fits an int.
    options.frameCount = static_cast<int>(count);
    options.framesGiven = true;
    return true;
}

bool takeFrameRange(Options& options, const std::string& value, std::string&)
{
    // The range is kept as text here; only an empty value is refused.
    options.frameRange = value;
    return !value.empty();
}

bool takeTimeStep(Options& options, const std::string& value, std::string&)
{
    // Any float-range number is taken, including 0 and negative steps. The value is read straight
    // into options, so a refused text can still have changed it.
    return readFloatNumber(value, options.timeStep);
}

// A positive number of seconds, at most a day.
bool takeFrameLimit(Options& options, const std::string& value, std::string&)
{
    // 0 is refused and 86400 is accepted. As with the other readers that write into options, the
    // field holds strtod's result even when the range test refuses it.
    return readNumber(value, options.frameLimit) && options.frameLimit > 0.0 && options.frameLimit <= MAX_FRAME_LIMIT;
}

bool takeOrbit(Options& options, const std::string& value, std::string&)
{
    return readFloatNumber(value, options.orbitDegrees);
}

bool takeLightOrbit(Options& options, const std::string& value, std::string&)
{
    return readFloatNumber(value, options.lightOrbitDegrees);
}

bool takeFramesPerSecond(Options& options, const std::string& value, std::string&)
{
    // 0 and negative rates are refused, and 1000 is accepted.
    return readNumber(value, options.framesPerSecond) && options.framesPerSecond > 0.0
        && options.framesPerSecond <= MAX_FRAMES_PER_SECOND;
}

bool takeCheck(Options& options, const std::string&, std::string&)
{
    options.checkOnly = true;
    return true;
}

bool takeFormat(Options& options, const std::string& value, std::string&)
{
    // The names must match exactly: "GCC" or "GitHub" is refused.
    if (value == "gcc")
        options.diagnosticFormat = DiagnosticFormat::Gcc;
    else if (value == "github")
        options.diagnosticFormat = DiagnosticFormat::Github;
    else
        return false;
    return true;
}

bool takeWarningsAsErrors(Options& options, const std::string&, std::string&)
{
    options.warningsAsErrors = true;
    return true;
}

bool takeHeadless(Options& options, const std::string&, std::string&)
{
    options.headless = true;
    return true;
}

bool takeHelp(Options& options, const std::string&, std::string&)
{
    options.helpWanted = true;
    return true;
}
} // namespace

// Every option of both programs, in the order the usage and the manual pages list them.
const std::vector<OptionRule>& optionRules()
{
    // The table is built once, on the first call, and lives until the program exits, so the
    // returned reference stays valid. -I and --include-dir share takeIncludeDir, and --help and -h
    // share takeHelp. The rows with nullptr in the second place are those whose takers ignore
    // their value.
    static const std::vector<OptionRule> rules = {
        {"--watch", nullptr, "rebuild the shader pair whenever one of its two files is saved",
         "F5 keeps working as well. A save that leaves the bytes as they were, a touch, or a change to "
         "another file in shaders/ starts no build. A save is built once it is complete: when its "
         "writer closes the file or renames it into place, as the folder's change events tell, or, "
         "where no change events come (a network or container mount, a folder without read "
         "permission), when the files' modification time, size and inode have stayed unchanged for "
         "200 ms; they are looked at every 100 ms. A file deleted is waited for without a word; a "
         "file that is not a regular file, or that cannot be read, is said once. The files the pair "
         "includes, at any depth and in any folder, are watched as well, and a build that adds or "
         "drops an #include watches the new set. A report with warnings or errors is followed by its "
         "diagnostics in gcc's form (path:line:column: error: message), as tesmorel-render --check "
         "writes them.",
         VIEWER, takeWatch},
        {"--keep-good", nullptr, "keep the last good program drawing when a build fails",
         "The failed build's report is printed as always, then \"Kept the last good build (from "
         "HH:MM:SS)\", the local time of that build. The next build that succeeds replaces it. Until "
         "a first build succeeds, a failed one draws as it does without this option.",
         VIEWER, takeKeepGood},
        {"--panel", nullptr, "show a panel over the picture (F2 shows or hides it); implies --keep-good",
         "The panel has three parts. Build: the latest report, a failure's diagnostics as "
         "file:line:col: message, and a mark when the picture is the last good build's. Values: a "
         "control for every active uniform that neither the scene nor --texture feeds, starting from "
         "--uniform, else the #iUniform annotation's default, else 0, and kept across rebuilds; F3 "
         "prints them as --uniform options. Frame cost: the time the GL takes per frame, with its "
         "median; once a rebuilt program has drawn 30 frames the change is printed, as in "
         "\"Frame cost: 2.10 ms -> 3.42 ms (+63%)\". Keys typed into the panel's fields and pointer "
         "actions over it do not reach the viewer.",
         VIEWER, takePanel},
        {"--object", "teapot|cube|sphere|model", "the object drawn (teapot)",
         "model needs --model.", RENDERER, takeObject},
        {"--time", "T", "the value of the uniform Time (0)", nullptr, RENDERER, takeTime},
        {"--size", "WxH", "the picture's size in pixels (640x480, the viewer's window)",
         "1 to 16384 pixels a side.", RENDERER, takeSize},
        {"--wireframe", nullptr, "draw polygon outlines, as the W key does", nullptr, RENDERER,
         takeWireframe},
        {"--camera", "YAW,PITCH,DISTANCE", "the camera, degrees and scene units (0,20,20)", nullptr,
         RENDERER, takeCamera},
        {"--light", "YAW,PITCH,DISTANCE", "light 0 and the cube map's turn (0,180,10)",
         "The cube map turns with the light's and the camera's angles.", RENDERER, takeLight},
        {"--uniform", "NAME=VALUE", "set the shader's own uniform NAME after every build",
         "The value's form follows the type the linked program declares: one number for float and "
         "int, numbers separated by commas for vectors, 0, 1, true or false for bool, 4, 9 or 16 "
         "numbers in column order for matrices (6, 8 or 12 for mat2x3 and the other non-square "
         "ones); NAME[i] sets one element of an array. NAME=@QUANTITY binds the uniform to a live "
         "quantity of the scene, such as @viewProjection or @time. May be given more than once. Time, TexCube "
         "and Tex2D are the viewer's own. A value that does not fit its uniform is named in one line "
         "after the build report and left out (tesmorel-render then exits with status 2); a name the "
         "linked program does not use is named too, and is no error.",
         BOTH_PROGRAMS, takeUniform},
        {"--texture", "NAME=PATH", "bind the image at PATH to the sampler uniform NAME",
         "Each texture gets a texture unit of its own, from 2 upwards. A samplerCube takes the base "
         "path of six faces, as the cube_map argument does. The image is read as the 2D texture is, "
         "looked for relative to the working directory and then in the installed data folder; one "
         "that does not load prints Could not load image PATH. May be given more than once.",
         BOTH_PROGRAMS, takeTexture},
        {"--attribute", "NAME=QUANTITY", "feed the vertex attribute NAME with position, normal, texcoord, color or tangent",
         "For an attribute whose name is not one the objects feed by convention (a_position, aPos, "
         "in_Normal, aTexCoords, ...). May be given more than once. An unknown quantity is refused.",
         BOTH_PROGRAMS, takeAttribute},
        {"--model", "FILE", "the author's own model, drawn as a fourth object",
         "OBJ, PLY, STL, glTF 2.0, FBX and the other formats the model library reads; scaled and "
         "centred once so that it fits the sphere of radius 4 about the origin.",
         BOTH_PROGRAMS, takeModel},
        {"--screen", nullptr, "draw the fragment shader over the whole picture, without the object",
         "One rectangle covers the drawing area, its position (-1..1, z 0) and texture coordinate "
         "(0..1) fed as the classic arrays and as a_position, a_texcoord and the other names of "
         "the attributes, with identity model-view and projection matrices; the scene's view, "
         "projection and camera position keep the orbiting camera. Without a vertex file, the "
         "program's own vertex shader of the fragment's GLSL version is used (\"Vertex shader Ok "
         "(built in)\"). Shadertoy's mainImage form and the names of the Book of Shaders and of "
         "Shadertoy are taken as they are; a left drag moves u_mouse and iMouse instead of the "
         "camera. Cannot go with --model or --object. A fragment file given without a partner "
         "implies it.",
         BOTH_PROGRAMS, takeScreen},
        {"--frame-limit", "SECONDS", "seconds a frame may take before its shader counts as too slow (2; tesmorel-render 60)",
         "The viewer stays answering keys and saves while the GL draws. When a frame takes longer, "
         "the viewer prints Frame took longer than SECONDS s: shaders/NAME is too slow to draw at "
         "this size, and once the GL has finished that frame it draws the last build that drew "
         "within the limit, or the object without a program. tesmorel-render prints the same "
         "reason and exits with status 1, having written nothing more.",
         BOTH_PROGRAMS, takeFrameLimit},
        {"-I", "DIR", "look for #include files in DIR too (-IDIR also)",
         "#include \"NAME\" is looked for in the including file's folder, then in the folders "
         "given, in their order; #include <NAME> in the folders given only. May be given more than "
         "once.",
         BOTH_PROGRAMS, takeIncludeDir},
        {"--include-dir", "DIR", "the same as -I", nullptr, BOTH_PROGRAMS, takeIncludeDir},
        {"--decode-limit", "SECONDS", "the time a model or image may take to read (20 and 5)",
         "Models and images are read in helper processes, apart from the program and in a sandbox; "
         "one that takes longer is given up with the line Could not load model FILE: took longer "
         "than SECONDS s (or Could not load image PATH). Up to 3600 seconds.",
         BOTH_PROGRAMS, takeDecodeLimit},
        {"-o", "FILE", "the PNG, PNG sequence or video written (out.png)",
         "An existing file is replaced. With --frames, a name with a printf-style counter such as "
         "shot_%04d.png gives a PNG sequence, and a name ending in .mp4, .webm or .gif a video "
         "made by the ffmpeg program. A video is made under its name with .partial before the "
         "extension and takes its own name only once ffmpeg has finished it.",
         RENDERER, takeOutput},
        {"--frames", "N", "draw N frames, Time stepping by --time-step (1)",
         "Frame i gets Time = --time + i x --time-step, and the yaws turned by i/N of --orbit and "
         "--light-orbit. The build report is printed once, and a pair that does not build draws "
         "nothing. A run longer than about a second shows its progress on standard error. SIGINT "
         "or SIGTERM stops it between two frames: the frames written so far stay, a video is "
         "closed and kept under its partial name.",
         RENDERER, takeFrames},
        {"--frame-range", "FIRST-LAST", "draw only frames FIRST to LAST of the --frames sequence",
         "Both included, numbered from 0: each frame is the frame of the same number in a whole run, "
         "written under the same file number, so that machines of a render farm can each draw a part "
         "of one sequence. A PNG sequence only: render a video's frames as PNGs and join them with "
         "ffmpeg. A range that is malformed, reversed or past the last frame exits with status 2.",
         RENDERER, takeFrameRange},
        {"--time-step", "S", "the time added from one frame to the next (0.01)", nullptr, RENDERER,
         takeTimeStep},
        {"--orbit", "DEGREES", "turn the camera's yaw by DEGREES over the frames (0)",
         "360 gives a turntable that loops.", RENDERER, takeOrbit},
        {"--light-orbit", "DEGREES", "turn the light's yaw by DEGREES over the frames (0)", nullptr,
         RENDERER, takeLightOrbit},
        {"--fps", "RATE", "frames per second of a video (30)",
         "A GIF counts time in hundredths of a second, so its rate is the nearest it can keep.",
         RENDERER, takeFramesPerSecond},
        {"--check", nullptr, "build the shader pairs and print their reports; render nothing",
         "Every positional argument is then a pair, by name or as the path of one of its files.",
         RENDERER, takeCheck},
        {"--format", "gcc|github", "how --check writes diagnostics (gcc)", nullptr, RENDERER,
         takeFormat},
        {"--werror", nullptr, "make --check fail on warnings too", nullptr, RENDERER,
         takeWarningsAsErrors},
        {"--headless", nullptr, "draw through EGL without an X server, even where DISPLAY is set",
         "Without DISPLAY set this is the way anyway: the GL context comes from Mesa's EGL on its "
         "surfaceless platform, and draws the same pixels as on an X server.",
         RENDERER, takeHeadless},
        {"--help", nullptr, "print this usage and exit",
         "Nothing else is done: no window is opened.", BOTH_PROGRAMS, takeHelp},
        {"-h", nullptr, "the same as --help", nullptr, BOTH_PROGRAMS, takeHelp},
    };
    return rules;
}

// With --screen nothing but the rectangle is drawn.
std::string screenConflict(const Options& options, bool screen)
{
    // The caller passes whether the screen mode is on, rather than this reading options.screen, so
    // a mode implied some other way is checked as well.
    if (!screen)
        return {};
    // --model is tested before --object, so when both are given only --model's conflict is
    // reported.
    if (!options.modelPath.empty())
        return "--screen cannot go with --model: the screen's rectangle is drawn instead of objects";
    if (options.objectGiven)
        return "--screen cannot go with --object: the screen's rectangle is drawn instead of objects";
    return {};
}

// GLUT's own options, which the viewer leaves to GLUT.
const std::vector<GlutOption>& glutOptions()
{
    // Built once on first call like optionRules. The second field is nullptr for -direct,
    // -indirect, -iconic, -gldebug and -sync, and a placeholder text for the two that take a
    // value.
    static const std::vector<GlutOption> options = {
        {"-display", "NAME"}, {"-geometry", "WxH+X+Y"}, {"-direct", nullptr}, {"-indirect", nullptr},
        {"-iconic", nullptr}, {"-gldebug", nullptr},    {"-sync", nullptr},
    };
    return options;
}

// The name a program is run by, for messages that name the other one.
const char* programName(unsigned program)
{
    // Any value other than RENDERER, BOTH_PROGRAMS included, gives the viewer's name.
    return program == RENDERER ? "tesmorel-render" : "tesmorel";
}
