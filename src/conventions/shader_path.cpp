// The shader argument as a file path, and its partner.
#include "conventions/shader_path.h"

#include "conventions/source_facts.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {
enum class FileStage {
    None,
    Vertex,
    Fragment,
    MaybeFragment, // .glsl: a fragment when it defines an entry point
};

const struct {
    const char* extension;
    FileStage stage;
} EXTENSIONS[] = {
    {".frag", FileStage::Fragment}, {".fs", FileStage::Fragment}, {".fsh", FileStage::Fragment},
    {".vert", FileStage::Vertex},   {".vs", FileStage::Vertex},   {".vsh", FileStage::Vertex},
    {".glsl", FileStage::MaybeFragment},
};

// The partners tried, in order, for each stage of the argument.
const char* const VERTEX_PARTNERS[] = {".vert", ".vs", ".vsh"};
const char* const FRAGMENT_PARTNERS[] = {".frag", ".fs", ".fsh", ".glsl"};

bool isRegularFile(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// Whether the file defines main or mainImage; false when it cannot be read.
bool definesEntryPoint(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream text;
    text << file.rdbuf();
    const SourceFacts facts = scanSource(text.str());
    return facts.definesMain || facts.definesMainImage;
}

// The stage of an existing file, by its extension and, for .glsl, its content.
FileStage stageOf(const std::string& path, const std::string& extension)
{
    for (const auto& row : EXTENSIONS) {
        if (extension != row.extension)
            continue;
        if (!isRegularFile(path))
            return FileStage::None;
        if (row.stage == FileStage::MaybeFragment)
            return definesEntryPoint(path) ? FileStage::Fragment : FileStage::None;
        return row.stage;
    }
    return FileStage::None;
}

// The first partner beside the file that exists (and is a shader); empty when none.
template <std::size_t N>
std::string partner(const std::string& base, const char* const (&extensions)[N])
{
    for (const char* extension : extensions) {
        const std::string candidate = base + extension;
        if (stageOf(candidate, extension) != FileStage::None)
            return candidate;
    }
    return {};
}
} // namespace

ShaderArgument readShaderArgument(const std::string& argument)
{
    ShaderArgument result;
    const std::size_t dot = argument.rfind('.');
    const std::size_t slash = argument.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return result;
    const std::string base = argument.substr(0, dot);
    const FileStage stage = stageOf(argument, argument.substr(dot));
    if (stage == FileStage::None)
        return result;
    result.isFile = true;
    if (stage == FileStage::Fragment) {
        result.fragmentPath = argument;
        result.vertexPath = partner(base, VERTEX_PARTNERS);
        result.impliesScreen = result.vertexPath.empty();
    } else {
        result.vertexPath = argument;
        result.fragmentPath = partner(base, FRAGMENT_PARTNERS);
    }
    return result;
}
