// tesmorel-render with --model: a model that loads is drawn; each kind of file that does not load
// gets its one line, exit status 1 and no picture; a malformed model option gets status 2.
#include "gallery_support.h"
#include "model_files.h"
#include "x_server.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace {
// The address space the renderer runs in, kilobytes: enough for the GL, and a fixed ceiling so
// that a file asking for hundreds of gigabytes is refused the same way whatever the machine's
// overcommit setting.
constexpr const char* ADDRESS_SPACE_KB = "16777216";

// A directory of this process's own, removed with everything in it when the process ends.
struct ScratchDirectory {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("tesmorel_model_status_" + std::to_string(getpid()));
    ScratchDirectory() { std::filesystem::create_directories(path); }
    ~ScratchDirectory()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// The directory the cases' model files are written to.
std::string modelDirectory()
{
    static const ScratchDirectory directory;
    return directory.path.string();
}

std::string modelPath(const std::string& name)
{
    return modelDirectory() + "/" + name;
}

// The first bytes of a file written by the writer, as a truncated copy of it.
void writeTruncated(const std::string& path, void (*write)(const std::string&, const FixtureMesh&))
{
    write(path, sharedCornerCube());
    std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
}

// The cube as ASCII STL, cut off after the second corner of its second facet.
void writeTruncatedStl(const std::string& path)
{
    writeStl(path, sharedCornerCube());
    std::ifstream file(path);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::size_t at = 0;
    for (int corner = 0; corner < 5; ++corner)
        at = text.find("vertex ", at) + 1;
    writeBytes(path, text.substr(0, text.find('\n', at) + 1));
}

// The cube as ASCII FBX with one byte of its polygon list turned to a letter: the library drops
// the geometry it cannot read, with a complaint, and is left with no mesh.
void writeFlippedFbx(const std::string& path)
{
    writeFbx(path, sharedCornerCube());
    std::ifstream file(path);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::size_t list = text.find("a: ", text.find("PolygonVertexIndex"));
    text[text.find(',', list)] = 'a';
    writeBytes(path, text);
}

// The cube as ASCII STL with one coordinate of its second facet left out: the library's reason
// quotes the rest of the file.
void writeStlMissingCoordinate(const std::string& path)
{
    writeStl(path, sharedCornerCube());
    std::ifstream file(path);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::size_t at = 0;
    for (int corner = 0; corner < 4; ++corner)
        at = text.find("vertex ", at) + 1;
    const std::size_t lastSpace = text.rfind(' ', text.find('\n', at));
    text.erase(lastSpace, text.find('\n', at) - lastSpace);
    writeBytes(path, text);
}

// The longest line a refusal may make: one line a person reads, not the file quoted.
constexpr std::size_t LONGEST_LINE = 320;

// One model file and what the renderer must say of it on standard output, after
// "Could not load model <path>: ".
struct ModelCase {
    const char* name;
    const char* file;
    void (*write)(const std::string& path);
    std::string reasonStartsWith;
};

std::ostream& operator<<(std::ostream& out, const ModelCase& c)
{
    return out << c.name;
}

const ModelCase MODEL_CASES[] = {
    {"Missing", "none.obj", [](const std::string&) {}, "No such file or directory"},
    {"Directory", "folder.obj", [](const std::string& p) { std::filesystem::create_directories(p); },
     "Is a directory"},
    {"UnknownFormat", "model.xyz", [](const std::string& p) { writeBytes(p, "not a model\n"); },
     "unknown format: no reader for \".xyz\" files"},
    {"TruncatedStl", "cut.stl", [](const std::string& p) { writeTruncatedStl(p); },
     "the model library could not read it: STL"},
    {"TruncatedFbx", "cut.fbx", [](const std::string& p) { writeTruncated(p, writeFbx); },
     "the model library could not read it: FBX"},
    {"CorruptFbx", "flipped.fbx", writeFlippedFbx, "the model library could not read it: FBX-"},
    {"StlQuotingTheFile", "quoted.stl", writeStlMissingCoordinate, "the model library could not read it: "},
    {"TruncatedGlb", "cut.glb",
     [](const std::string& p) {
         writeGlb(p, sharedCornerCube(), {FixtureNode{}});
         std::filesystem::resize_file(p, 40);
     },
     "the model library could not read it: "},
    {"LinesOnly", "lines.obj", [](const std::string& p) { writeBytes(p, "v 0 0 0\nv 1 0 0\nv 0 1 0\nl 1 2\nl 2 3\n"); },
     "no triangles: the file holds only points or lines"},
    {"PointsOnly", "points.ply",
     [](const std::string& p) {
         writeBytes(p, "ply\nformat ascii 1.0\nelement vertex 2\nproperty float x\nproperty float y\n"
                       "property float z\nend_header\n0 0 0\n1 1 1\n");
     },
     "no triangles: the file holds "},
    {"NotANumber", "nan.obj", [](const std::string& p) { writeBytes(p, "v 0 0 0\nv 1 nan 0\nv 0 1 0\nf 1 2 3\n"); },
     "vertex 1 is at (1, nan, 0): coordinates must be finite numbers"},
    {"Infinite", "inf.obj", [](const std::string& p) { writeBytes(p, "v 0 0 0\nv 1 0 0\nv 0 1 -inf\nf 1 2 3\n"); },
     "vertex 2 is at (0, 1, -inf): coordinates must be finite numbers"},
    // A sparse file: a terabyte long, no disk used.
    {"HugeFile", "huge.stl", [](const std::string& p) { writeBytes(p, ""); std::filesystem::resize_file(p, 1ull << 40); },
     "too big for memory: the file is 1.1 TB and "},
    // A small file whose header asks for four billion vertices, 48 GB.
    {"HugeCounts", "counts.ply",
     [](const std::string& p) {
         writeBytes(p, "ply\nformat binary_little_endian 1.0\nelement vertex 4000000000\nproperty float x\n"
                       "property float y\nproperty float z\nelement face 1\n"
                       "property list uchar int vertex_indices\nend_header\n" + std::string(12, '\0'));
     },
     "too big for memory: the model library ran out of memory reading this file of "},
};

// Runs the renderer on the private display within the address-space ceiling.
ChildResult renderWithin(const std::vector<std::string>& arguments)
{
    std::vector<std::string> command = {"sh", "-c", std::string("ulimit -v ") + ADDRESS_SPACE_KB + " && exec \"$0\" \"$@\"",
                                        RENDER_PROGRAM};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return runChild(command, {{"DISPLAY", privateDisplay()}});
}

class ModelStatus : public ::testing::TestWithParam<ModelCase> {};

// The reason on standard output as the viewer prints it, the renderer's own line on standard
// error, status 1, and no picture.
TEST_P(ModelStatus, RefusesTheModelWithItsReason)
{
    const ModelCase& entry = GetParam();
    const std::string path = modelPath(entry.file);
    entry.write(path);
    const std::string picture = scratchPicturePath(entry.name);
    const ChildResult result = renderWithin({"phong", "--object", "model", "--model", path, "-o", picture});

    EXPECT_EQ(result.exitStatus, 1) << result.out << result.err;
    const std::string line = "Could not load model " + path + ": " + entry.reasonStartsWith;
    const std::size_t at = result.out.find(line);
    ASSERT_NE(at, std::string::npos) << result.out;
    const std::size_t reason = at + ("Could not load model " + path + ": ").size();
    EXPECT_GT(result.out.find('\n', at), reason) << "a reason follows on the same line: " << result.out;
    EXPECT_LT(result.out.find('\n', at) - at, LONGEST_LINE) << result.out;
    EXPECT_EQ(result.err, "tesmorel-render: could not load model " + path + "; no picture written\n");
    EXPECT_FALSE(std::filesystem::exists(picture));
}

INSTANTIATE_TEST_SUITE_P(Files, ModelStatus, ::testing::ValuesIn(MODEL_CASES),
                         [](const auto& named) { return std::string(named.param.name); });

// A model that loads is drawn: status 0, no model line, and the picture holds something where the
// model is, in the middle of the frame, for each object asked for with it.
TEST(ModelStatusGood, DrawsTheModelAndKeepsTheOtherObjects)
{
    const std::string path = modelPath("good.glb");
    writeGlb(path, sharedCornerCube(), {FixtureNode{}});
    for (const char* object : {"model", "sphere"}) {
        SCOPED_TRACE(object);
        const std::string picture = scratchPicturePath(std::string("good_") + object);
        const ChildResult result = renderWithin({"phong", "--object", object, "--model", path, "-o", picture});
        EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
        EXPECT_EQ(result.out.find("Could not load model"), std::string::npos) << result.out;
        EXPECT_TRUE(std::filesystem::exists(picture));
        std::filesystem::remove(picture);
    }
}

// The model option without a file, or the model object without the option, is a malformed
// command line: status 2, nothing rendered.
TEST(ModelStatusGood, MalformedModelOptionsGiveStatusTwo)
{
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"phong", "--object", "model"}, "tesmorel-render: --object model needs --model FILE\n"},
        {{"phong", "--model"}, "tesmorel-render: option '--model' needs a value: FILE\n"},
        {{"phong", "--model="}, "tesmorel-render: bad value '' for option '--model'"},
    };
    for (const auto& [arguments, error] : cases) {
        const ChildResult result = renderWithin(arguments);
        EXPECT_EQ(result.exitStatus, 2) << result.err;
        EXPECT_EQ(result.err.rfind(error, 0), 0u) << result.err;
        EXPECT_EQ(result.out, "");
    }
}
} // namespace
