// Reading a command line against the option table, before the positional arguments are taken.
#include "options/options.h"

const Options DEFAULT_OPTIONS;

namespace {
// The positional arguments of a picture: shader, 2D texture and cube map.
constexpr std::size_t PICTURE_POSITIONALS = 3;

// The rule of the program's option with this exact name; null when the program has none.
const OptionRule* findRule(unsigned program, const std::string& name)
{
    for (const OptionRule& rule : optionRules()) {
        if ((rule.programs & program) != 0 && name == rule.name)
            return &rule;
    }
    return nullptr;
}

// Whether the renderer reads the argument as an option: a dash and at least one more character.
bool looksLikeOption(const std::string& argument)
{
    return argument.size() >= 2 && argument[0] == '-';
}

// The checks that span more than one option, once all are read.
void checkCombinations(unsigned program, ParsedOptions& parsed)
{
    const Options& options = parsed.options;
    if (program != RENDERER || options.helpWanted)
        return;
    if (!options.checkOnly && options.positional.size() > PICTURE_POSITIONALS)
        parsed.problems.push_back("unexpected argument '" + options.positional[PICTURE_POSITIONALS]
                                  + "': at most three (shader, 2d_texture, cube_map)");
    else if (options.objectIndex == MODEL_OBJECT && options.modelPath.empty())
        parsed.problems.push_back("--object model needs --model FILE");
}
} // namespace

// Reads the arguments that follow the program name, for one program.
ParsedOptions parseOptions(unsigned program, const std::vector<std::string>& arguments)
{
    ParsedOptions parsed;
    const bool strict = program == RENDERER;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];

        // An option of this program, its value either after '=' or in the next argument.
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        const OptionRule* rule = looksLikeOption(argument) ? findRule(program, name) : nullptr;
        if (rule == nullptr) {
            if (strict && looksLikeOption(argument)) {
                parsed.problems.push_back("unknown option '" + name + "'");
                return parsed;
            }
            parsed.options.positional.push_back(argument);
            continue;
        }

        std::string value;
        std::string problem;
        if (rule->valueForm == nullptr) {
            if (equals != std::string::npos)
                problem = "option '" + name + "' takes no value";
        } else if (equals != std::string::npos) {
            value = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            value = arguments[++i];
        } else {
            problem = "option '" + name + "' needs a value: " + rule->valueForm;
        }
        std::string why;
        if (problem.empty() && !rule->take(parsed.options, value, why)) {
            problem = "bad value '" + value + "' for option '" + name + "': "
                + (why.empty() ? std::string("expected ") + rule->valueForm : why);
        }
        if (!problem.empty()) {
            parsed.problems.push_back(problem);
            if (strict)
                return parsed;
        }
    }
    checkCombinations(program, parsed);
    return parsed;
}
