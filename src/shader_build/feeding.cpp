// The feed of a program: attribute locations bound before the link, the plan made after it (what
// each active attribute and uniform gets), and the author's values for uniform-block members.
#include "shader_build/feeding.h"

#include "conventions/source_facts.h"
#include "uniforms/uniform_value.h"

#include <cstring>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

namespace {
// The first location bound to a fed attribute: location 0 is gl_Vertex's in the classic context.
constexpr GLuint FIRST_FED_LOCATION = 1;

// The quantity an attribute of the name is fed: the --attribute setting first, then the tables.
std::optional<AttributeQuantity> attributeQuantity(const std::string& name, const Options& options)
{
    for (const NamedValue& setting : options.attributes) {
        AttributeBinding binding;
        std::string why;
        if (setting.name == name && readAttributeBinding(setting.name + "=" + setting.value, binding, why))
            return binding.quantity;
    }
    return conventionAttribute(name);
}

// The prefixes an author may put before a uniform-block member, mapped to the prefix the GL lists
// it with: an instance's name to its block's name, and the name of a block without an instance
// to nothing, as the GL lists such members by their own names.
std::map<std::string, std::string> blockInstances(const std::string& vertexSource, const std::string& fragmentSource)
{
    static const std::regex BLOCK(R"(uniform\s+(\w+)\s*\{[^}]*\}\s*(\w*))");
    std::map<std::string, std::string> prefixes;
    for (const std::string* source : {&vertexSource, &fragmentSource}) {
        for (std::sregex_iterator it(source->begin(), source->end(), BLOCK), end; it != end; ++it) {
            const std::string block = (*it)[1].str();
            const std::string instance = (*it)[2].str();
            if (instance.empty())
                prefixes[block] = "";
            else
                prefixes[instance] = block + ".";
        }
    }
    return prefixes;
}

// The members each uniform block of the sources declares, by the block's name, in their order.
std::map<std::string, std::vector<std::string>> declaredBlockMembers(const std::string& vertexSource,
                                                                     const std::string& fragmentSource)
{
    static const std::regex BLOCK(R"(uniform\s+(\w+)\s*\{([^}]*)\})");
    static const std::regex NOISE(R"(//[^\n]*|/\*[\s\S]*?\*/|layout\s*\([^)]*\)|\[[^\]]*\])");
    static const std::regex LAST_WORD(R"((\w+)\s*$)");
    std::map<std::string, std::vector<std::string>> members;
    for (const std::string* source : {&vertexSource, &fragmentSource}) {
        for (std::sregex_iterator it(source->begin(), source->end(), BLOCK), end; it != end; ++it) {
            std::vector<std::string>& names = members[(*it)[1].str()];
            if (!names.empty())
                continue; // the same block in both stages
            const std::string body = std::regex_replace((*it)[2].str(), NOISE, " ");
            // Each declaration's names: the last word of each part between commas.
            std::stringstream declarations(body);
            for (std::string declaration; std::getline(declarations, declaration, ';');) {
                std::stringstream parts(declaration);
                for (std::string part; std::getline(parts, part, ',');) {
                    std::smatch word;
                    if (std::regex_search(part, word, LAST_WORD))
                        names.push_back(word[1].str());
                }
            }
        }
    }
    return members;
}

// The name the GL lists for a setting's name: "Instance.member" as "Block.member", and
// "Block.member" of a block without an instance as "member".
std::string activeNameOf(const std::string& name, const std::map<std::string, std::string>& prefixes)
{
    const std::size_t dot = name.find('.');
    if (dot == std::string::npos)
        return name;
    const auto prefix = prefixes.find(name.substr(0, dot));
    return prefix == prefixes.end() ? name : prefix->second + name.substr(dot + 1);
}

// An active uniform with what the GL says of its place.
struct ActiveEntry {
    std::string name; // without an array's "[0]"
    GLenum type = 0;
    GLint size = 1;
    GLint blockIndex = -1;
    GLint offset = 0;
    GLint matrixStride = 0;
    GLint rowMajor = 0;
};

std::vector<ActiveEntry> activeEntries(GLuint program)
{
    GLint count = 0;
    GLint longest = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
    std::vector<GLchar> name(static_cast<std::size_t>(longest) + 1);
    std::vector<ActiveEntry> entries;
    const bool blocks = glGetActiveUniformsiv != nullptr;
    for (GLint i = 0; i < count; ++i) {
        ActiveEntry entry;
        GLsizei length = 0;
        glGetActiveUniform(program, static_cast<GLuint>(i), static_cast<GLsizei>(name.size()), &length,
                           &entry.size, &entry.type, name.data());
        entry.name.assign(name.data(), static_cast<std::size_t>(length));
        if (entry.name.ends_with("[0]"))
            entry.name.resize(entry.name.size() - 3);
        if (blocks) {
            const GLuint index = static_cast<GLuint>(i);
            glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_BLOCK_INDEX, &entry.blockIndex);
            glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_OFFSET, &entry.offset);
            glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_MATRIX_STRIDE, &entry.matrixStride);
            glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_IS_ROW_MAJOR, &entry.rowMajor);
        }
        entries.push_back(entry);
    }
    return entries;
}

// The author's --uniform setting for an active uniform, matched by the GL's name or the
// instance's; none when there is none.
const NamedValue* authorSetting(const std::string& activeName, const Options& options,
                                const std::map<std::string, std::string>& instances)
{
    const NamedValue* found = nullptr;
    for (const NamedValue& setting : options.uniforms) {
        if (activeNameOf(setting.name, instances) == activeName)
            found = &setting; // the last one given wins, as the GL calls would have it
    }
    return found;
}

// Columns and rows of a matrix type; 0 columns for any other type.
struct MatrixShape {
    GLenum type;
    int columns;
    int rows;
};
constexpr MatrixShape MATRIX_SHAPES[] = {
    {GL_FLOAT_MAT2, 2, 2},   {GL_FLOAT_MAT3, 3, 3},   {GL_FLOAT_MAT4, 4, 4},
    {GL_FLOAT_MAT2x3, 2, 3}, {GL_FLOAT_MAT2x4, 2, 4}, {GL_FLOAT_MAT3x2, 3, 2},
    {GL_FLOAT_MAT3x4, 3, 4}, {GL_FLOAT_MAT4x2, 4, 2}, {GL_FLOAT_MAT4x3, 4, 3},
};

// The block member's numbers written into the block's bytes: matrices column by column at the
// member's stride (or row by row when it is row-major), other types packed from the offset.
void writeMember(std::vector<unsigned char>& bytes, const UniformFeed& member, const GLfloat* floats,
                 const GLint* integers, std::size_t count)
{
    const auto put = [&bytes](std::size_t at, const void* number) {
        if (at + 4 <= bytes.size())
            std::memcpy(bytes.data() + at, number, 4);
    };
    const std::size_t base = static_cast<std::size_t>(member.offset);
    for (const MatrixShape& shape : MATRIX_SHAPES) {
        if (shape.type != member.type)
            continue;
        const std::size_t stride = static_cast<std::size_t>(member.matrixStride);
        for (int c = 0; c < shape.columns; ++c)
            for (int r = 0; r < shape.rows; ++r) {
                const std::size_t at = member.rowMajor
                    ? base + static_cast<std::size_t>(r) * stride + static_cast<std::size_t>(c) * 4
                    : base + static_cast<std::size_t>(c) * stride + static_cast<std::size_t>(r) * 4;
                put(at, &floats[c * shape.rows + r]);
            }
        return;
    }
    for (std::size_t i = 0; i < count; ++i)
        put(base + 4 * i, floats != nullptr ? static_cast<const void*>(&floats[i]) : &integers[i]);
}

// The GL call that hands a scene value to a plain uniform of the type, at a location of the
// program in use.
struct SceneSetter {
    GLenum type;
    void (*set)(GLint location, const SceneValue& value);
};
const SceneSetter SCENE_SETTERS[] = {
    {GL_FLOAT, [](GLint at, const SceneValue& v) { glUniform1fv(at, 1, v.floats.data()); }},
    {GL_FLOAT_VEC2, [](GLint at, const SceneValue& v) { glUniform2fv(at, 1, v.floats.data()); }},
    {GL_FLOAT_VEC3, [](GLint at, const SceneValue& v) { glUniform3fv(at, 1, v.floats.data()); }},
    {GL_FLOAT_VEC4, [](GLint at, const SceneValue& v) { glUniform4fv(at, 1, v.floats.data()); }},
    {GL_INT, [](GLint at, const SceneValue& v) { glUniform1iv(at, 1, v.integers.data()); }},
    {GL_FLOAT_MAT3, [](GLint at, const SceneValue& v) { glUniformMatrix3fv(at, 1, GL_FALSE, v.floats.data()); }},
    {GL_FLOAT_MAT4, [](GLint at, const SceneValue& v) { glUniformMatrix4fv(at, 1, GL_FALSE, v.floats.data()); }},
    {GL_SAMPLER_2D, [](GLint at, const SceneValue& v) { glUniform1iv(at, 1, v.integers.data()); }},
    {GL_SAMPLER_CUBE, [](GLint at, const SceneValue& v) { glUniform1iv(at, 1, v.integers.data()); }},
};

// The list of names as one line reads them: "a, b and c".
std::string nameList(const std::vector<std::string>& names)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return text;
}

// Plans the active attributes: fed by name, by --attribute or by explicit location; the others
// named on one line.
void planAttributes(GLhandleARB program, const std::string& vertexSource, const Options& options, FeedPlan& plan)
{
    const SourceFacts facts = scanSource(vertexSource);
    GLint count = 0;
    GLint longest = 0;
    glGetObjectParameterivARB(program, GL_OBJECT_ACTIVE_ATTRIBUTES_ARB, &count);
    glGetObjectParameterivARB(program, GL_OBJECT_ACTIVE_ATTRIBUTE_MAX_LENGTH_ARB, &longest);
    std::vector<GLcharARB> text(static_cast<std::size_t>(longest) + 1);
    std::vector<std::string> notFed;
    for (GLint i = 0; i < count; ++i) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveAttribARB(program, static_cast<GLuint>(i), static_cast<GLsizei>(text.size()), &length, &size,
                             &type, text.data());
        const std::string name(text.data(), static_cast<std::size_t>(length));
        if (name.starts_with("gl_"))
            continue;
        const GLint location = glGetAttribLocationARB(program, name.c_str());
        if (location < 0)
            continue;
        std::optional<AttributeQuantity> quantity = attributeQuantity(name, options);
        if (!quantity) {
            const auto explicitLocation = facts.explicitLocations.find(name);
            if (explicitLocation != facts.explicitLocations.end())
                quantity = attributeForLocation(explicitLocation->second);
            if (quantity)
                plan.lines.push_back("Attribute " + name + " at location " + std::to_string(location)
                                     + " is fed the " + attributeQuantityName(*quantity) + ", by its location");
        }
        if (!quantity) {
            notFed.push_back(name);
            continue;
        }
        plan.attributes.push_back({static_cast<GLuint>(location), *quantity});
        plan.fedNames.push_back(name);
    }
    if (!notFed.empty())
        plan.lines.push_back((notFed.size() == 1 ? "Attribute " : "Attributes ") + nameList(notFed)
                             + (notFed.size() == 1 ? " is" : " are")
                             + " not fed: no known name (--attribute NAME=QUANTITY feeds one)");
}

// The members of the block that the source declares and the GL does not list as active, as
// "a b c"; empty when every one is active. The GL lists a member as "member", "Block.member",
// "member[0]" or "member.field".
std::string inactiveMembers(const std::string& blockName, GLint blockIndex, const std::vector<ActiveEntry>& entries,
                            const std::map<std::string, std::vector<std::string>>& declared)
{
    const auto block = declared.find(blockName);
    if (block == declared.end())
        return {};
    std::set<std::string> active;
    for (const ActiveEntry& entry : entries) {
        if (entry.blockIndex != blockIndex)
            continue;
        std::string name = entry.name.starts_with(blockName + ".") ? entry.name.substr(blockName.size() + 1) : entry.name;
        active.insert(name.substr(0, name.find_first_of(".[")));
    }
    std::string inactive;
    for (const std::string& member : block->second) {
        if (!active.contains(member))
            inactive += (inactive.empty() ? "" : " ") + member;
    }
    return inactive;
}

// The block's entry in the plan, made (with its buffer and binding point) the first time one of
// its members is fed; -1, with a line, for a block that cannot be set. A block whose declared
// members the GL did not all keep gets a line naming those, which nothing can set.
int blockEntry(GLuint program, GLint blockIndex, const std::vector<ActiveEntry>& entries,
               const std::map<std::string, std::vector<std::string>>& declared, FeedPlan& plan,
               std::map<GLint, int>& made)
{
    const auto known = made.find(blockIndex);
    if (known != made.end())
        return known->second;
    const GLuint index = static_cast<GLuint>(blockIndex);
    GLint nameLength = 0;
    GLint size = 0;
    GLint largest = 0;
    glGetActiveUniformBlockiv(program, index, GL_UNIFORM_BLOCK_NAME_LENGTH, &nameLength);
    glGetActiveUniformBlockiv(program, index, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
    glGetIntegerv(GL_MAX_UNIFORM_BLOCK_SIZE, &largest);
    std::vector<GLchar> name(static_cast<std::size_t>(nameLength) + 1);
    glGetActiveUniformBlockName(program, index, static_cast<GLsizei>(name.size()), nullptr, name.data());
    const std::string blockName(name.data());
    int entry = -1;
    if (blockName.find('[') != std::string::npos) {
        plan.lines.push_back("Uniform block " + blockName + " is one of an array of blocks: it is not fed");
    } else if (size <= 0 || size > largest) {
        plan.lines.push_back("Uniform block " + blockName + " holds " + std::to_string(size)
                             + " bytes, more than the GL's " + std::to_string(largest) + ": it is not fed");
    } else {
        FeedBlock block;
        block.index = index;
        block.binding = static_cast<GLuint>(plan.blocks.size());
        block.bytes.assign(static_cast<std::size_t>(size), 0);
        GLuint buffer = 0;
        glGenBuffers(1, &buffer);
        block.buffer = GlBuffer(buffer);
        glBindBuffer(GL_UNIFORM_BUFFER, buffer);
        glBufferData(GL_UNIFORM_BUFFER, size, nullptr, GL_DYNAMIC_DRAW);
        glBindBuffer(GL_UNIFORM_BUFFER, 0);
        glUniformBlockBinding(program, index, block.binding);
        entry = static_cast<int>(plan.blocks.size());
        plan.blocks.push_back(std::move(block));
        const std::string inactive = inactiveMembers(blockName, blockIndex, entries, declared);
        if (!inactive.empty())
            plan.lines.push_back("Uniform block " + blockName + " is only partly active: its members " + inactive
                                 + " are not used and not fed");
    }
    made[blockIndex] = entry;
    return entry;
}

// Writes the author's value for a block member into its block's bytes; false, with a line, when
// the value does not read.
bool writeAuthorValue(const NamedValue& setting, const UniformFeed& member, FeedPlan& plan)
{
    const UniformType* type = findUniformType(member.type);
    UniformValue value;
    std::string problem;
    if (type == nullptr || type->kind == UniformKind::Sampler) {
        plan.lines.push_back("Uniform " + setting.name + " has a type the viewer cannot set");
        return false;
    }
    if (!readUniformValue(*type, setting.value, value, problem)) {
        plan.lines.push_back("Uniform " + setting.name + ": " + problem);
        return false;
    }
    const bool floats = !value.floats.empty();
    writeMember(plan.blocks[static_cast<std::size_t>(member.block)].bytes, member,
                floats ? value.floats.data() : nullptr, floats ? nullptr : value.integers.data(),
                floats ? value.floats.size() : value.integers.size());
    return true;
}

// The units the viewer's own textures hold, and what they hold, as a moved sampler's line says.
const char* const VIEWER_UNITS[] = {"the cube map's", "the 2D texture's"};

// Samplers with an explicit layout(binding = N) in the sources, by name.
std::map<std::string, int> samplerBindings(const std::string& vertexSource, const std::string& fragmentSource)
{
    static const std::regex BOUND(R"(layout\s*\(([^)]*)\)\s*uniform\s+(?:\w+\s+)*?(\w*sampler\w*)\s+(\w+))");
    static const std::regex BINDING(R"(binding\s*=\s*(\d+))");
    std::map<std::string, int> bindings;
    for (const std::string* source : {&vertexSource, &fragmentSource}) {
        for (std::sregex_iterator it(source->begin(), source->end(), BOUND), end; it != end; ++it) {
            const std::string qualifiers = (*it)[1].str();
            std::smatch binding;
            if (std::regex_search(qualifiers, binding, BINDING))
                bindings[(*it)[3].str()] = std::stoi(binding[1].str());
        }
    }
    return bindings;
}

// Moves each sampler whose explicit binding is unit 0 or 1, the viewer's own, to a unit past the
// --texture images, with a line; a sampler the author names with --texture is the author's.
void moveCollidingSamplers(GLuint program, const std::string& vertexSource, const std::string& fragmentSource,
                           const Options& options, FeedPlan& plan)
{
    GLint units = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
    GLint next = 2 + static_cast<GLint>(options.textures.size());
    for (const auto& [name, unit] : samplerBindings(vertexSource, fragmentSource)) {
        if (unit < 0 || unit > 1 || conventionUniform(name))
            continue;
        bool authors = false;
        for (const NamedValue& texture : options.textures)
            authors = authors || texture.name == name;
        const GLint location = glGetUniformLocation(program, name.c_str());
        if (authors || location < 0 || next >= units)
            continue;
        glProgramUniform1i(program, location, next);
        plan.lines.push_back("Sampler " + name + " is bound to unit " + std::to_string(unit) + ", " + VIEWER_UNITS[unit]
                             + ": moved to unit " + std::to_string(next));
        ++next;
    }
}

// Plans the active uniforms: scene quantities by name or by @, the author's values for block
// members; a line for a known name of the wrong type.
void planUniforms(GLhandleARB handle, const std::string& vertexSource, const std::string& fragmentSource,
                  const std::string& pairPath, const Options& options, FeedPlan& plan)
{
    const GLuint program = static_cast<GLuint>(handle);
    const std::map<std::string, std::string> instances = blockInstances(vertexSource, fragmentSource);
    const std::vector<ActiveEntry> entries = activeEntries(program);

    // An @QUANTITY setting for a name the program does not use is named, as a value's would be.
    for (const NamedValue& setting : options.uniforms) {
        bool used = false;
        for (const ActiveEntry& entry : entries)
            used = used || activeNameOf(setting.name, instances) == entry.name;
        if (isQuantityReference(setting.value) && !used)
            plan.lines.push_back("Uniform " + setting.name + " is not used by " + pairPath);
    }

    const std::map<std::string, std::vector<std::string>> declared = declaredBlockMembers(vertexSource, fragmentSource);
    std::map<GLint, int> blocks;
    for (const ActiveEntry& entry : entries) {
        if (entry.name.starts_with("gl_"))
            continue;
        std::optional<SceneQuantity> quantity;
        const NamedValue* setting = authorSetting(entry.name, options, instances);
        if (setting != nullptr && isQuantityReference(setting->value)) {
            SceneQuantity reference{};
            std::string why;
            if (!readQuantityReference(setting->value, reference, why))
                continue; // said when the command line was read
            quantity = reference;
        } else if (setting == nullptr) {
            quantity = conventionUniform(entry.name);
        }

        UniformFeed feed;
        feed.type = entry.type;
        if (quantity) {
            feed.quantity = *quantity;
            if (!quantityAcceptsType(*quantity, entry.type)) {
                const UniformType* type = findUniformType(entry.type);
                plan.lines.push_back("Uniform " + entry.name + " is " + (type ? describeType(*type) : "of another type")
                                     + ": not fed as " + sceneQuantityInfo(*quantity).name);
                continue;
            }
        } else if (setting == nullptr || entry.blockIndex < 0) {
            continue; // a plain author's value: set by the author's settings
        }

        if (entry.blockIndex >= 0) {
            feed.block = blockEntry(program, entry.blockIndex, entries, declared, plan, blocks);
            if (feed.block < 0)
                continue;
            feed.offset = entry.offset;
            feed.matrixStride = entry.matrixStride;
            feed.rowMajor = entry.rowMajor != 0;
            if (!quantity) {
                if (!writeAuthorValue(*setting, feed, plan))
                    ++plan.refused;
                continue;
            }
        } else {
            feed.location = glGetUniformLocation(program, entry.name.c_str());
        }
        plan.uniforms.push_back(feed);
        plan.fedNames.push_back(entry.name);
    }
}
} // namespace

void bindFeedLocations(GLhandleARB program, const std::string& vertexSource, const Options& options)
{
    const SourceFacts facts = scanSource(vertexSource);
    std::set<GLuint> taken;
    for (const auto& [name, location] : facts.explicitLocations)
        taken.insert(static_cast<GLuint>(location));
    GLint available = 0;
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS_ARB, &available);
    GLuint next = FIRST_FED_LOCATION;
    for (const auto& [name, type] : facts.inputs) {
        if (facts.explicitLocations.contains(name) || !attributeQuantity(name, options))
            continue;
        while (taken.contains(next))
            ++next;
        if (next >= static_cast<GLuint>(available))
            return;
        glBindAttribLocationARB(program, next, name.c_str());
        taken.insert(next);
    }
}

std::vector<NamedValue> plainAuthorUniforms(GLhandleARB handle, const std::string& vertexSource,
                                            const std::string& fragmentSource, const Options& options)
{
    const GLuint program = static_cast<GLuint>(handle);
    const std::map<std::string, std::string> instances = blockInstances(vertexSource, fragmentSource);
    std::set<std::string> blockMembers;
    for (const ActiveEntry& entry : activeEntries(program))
        if (entry.blockIndex >= 0)
            blockMembers.insert(entry.name);
    std::vector<NamedValue> plain;
    for (const NamedValue& setting : options.uniforms) {
        if (!isQuantityReference(setting.value) && !blockMembers.contains(activeNameOf(setting.name, instances)))
            plain.push_back(setting);
    }
    return plain;
}

FeedPlan planFeed(GLhandleARB program, const std::string& vertexSource, const std::string& fragmentSource,
                  const std::string& pairPath, const Options& options)
{
    FeedPlan plan;
    planAttributes(program, vertexSource, options, plan);
    planUniforms(program, vertexSource, fragmentSource, pairPath, options, plan);
    if (glProgramUniform1i != nullptr)
        moveCollidingSamplers(static_cast<GLuint>(program), vertexSource, fragmentSource, options, plan);
    if (!plan.fedNames.empty()) {
        std::string line = "Fed:";
        for (const std::string& name : plan.fedNames)
            line += " " + name;
        plan.lines.push_back(line);
    }
    return plan;
}

void feedUniforms(FeedPlan& plan, const SceneQuantities& scene)
{
    SceneValue value;
    for (const UniformFeed& feed : plan.uniforms) {
        if (!sceneUniformValue(scene, feed.quantity, feed.type, value))
            continue;
        if (feed.block >= 0) {
            const bool floats = !value.floats.empty();
            writeMember(plan.blocks[static_cast<std::size_t>(feed.block)].bytes, feed,
                        floats ? value.floats.data() : nullptr, floats ? nullptr : value.integers.data(),
                        floats ? value.floats.size() : value.integers.size());
            continue;
        }
        for (const SceneSetter& setter : SCENE_SETTERS)
            if (setter.type == feed.type)
                setter.set(feed.location, value);
    }
    // Each block's bytes to its buffer, bound at the block's binding point.
    for (const FeedBlock& block : plan.blocks) {
        glBindBufferBase(GL_UNIFORM_BUFFER, block.binding, block.buffer.get());
        glBufferSubData(GL_UNIFORM_BUFFER, 0, static_cast<GLsizeiptr>(block.bytes.size()), block.bytes.data());
    }
}
