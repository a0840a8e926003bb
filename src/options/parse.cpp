// Reading a command line against the option table, before the positional arguments are taken.
#include "options/options.h"

#include <algorithm>

const Options DEFAULT_OPTIONS;

namespace {
// The positional arguments of a picture: shader, 2D texture and cube map.
constexpr std::size_t PICTURE_POSITIONALS = 3;

// The short options that also take their value joined to their name, as -IDIR.
const char* const JOINED_VALUE_OPTIONS[] = {"-I"};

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

// Whether an argument is meant as a long option: two dashes and a name.
bool looksLikeLongOption(const std::string& argument)
{
    return argument.size() > 2 && argument.compare(0, 2, "--") == 0;
}

// GLUT's option of this name; null when GLUT has none.
const GlutOption* findGlutOption(const std::string& name)
{
    for (const GlutOption& option : glutOptions()) {
        if (name == option.name)
            return &option;
    }
    return nullptr;
}

// The number of single-character edits (insert, delete, replace, or swap two neighbours) that
// turn one text into the other.
std::size_t editDistance(const std::string& from, const std::string& to)
{
    std::vector<std::vector<std::size_t>> cost(from.size() + 1, std::vector<std::size_t>(to.size() + 1));
    for (std::size_t i = 0; i <= from.size(); ++i)
        cost[i][0] = i;
    for (std::size_t j = 0; j <= to.size(); ++j)
        cost[0][j] = j;
    for (std::size_t i = 1; i <= from.size(); ++i) {
        for (std::size_t j = 1; j <= to.size(); ++j) {
            const std::size_t replace = cost[i - 1][j - 1] + (from[i - 1] == to[j - 1] ? 0 : 1);
            cost[i][j] = std::min({cost[i - 1][j] + 1, cost[i][j - 1] + 1, replace});
            if (i > 1 && j > 1 && from[i - 1] == to[j - 2] && from[i - 2] == to[j - 1])
                cost[i][j] = std::min(cost[i][j], cost[i - 2][j - 2] + 1);
        }
    }
    return cost[from.size()][to.size()];
}

// Why a name is no option of the program: the program's option nearest to it when it is a likely
// slip (at most a third of the longer name's characters edited, and at most three), else the other
// program's option of that name when there is one.
std::string unknownOption(unsigned program, const std::string& name)
{
    constexpr std::size_t MAX_EDITS = 3;
    const OptionRule* nearest = nullptr;
    std::size_t nearestEdits = MAX_EDITS + 1;
    for (const OptionRule& rule : optionRules()) {
        if ((rule.programs & program) == 0)
            continue;
        const std::string candidate = rule.name;
        const std::size_t edits = editDistance(name, candidate);
        if (edits < nearestEdits && edits * 3 <= std::max(name.size(), candidate.size())) {
            nearest = &rule;
            nearestEdits = edits;
        }
    }
    std::string line = "unknown option " + name;
    if (nearest != nullptr)
        return line + " (did you mean " + nearest->name + "?)";
    if (findRule(BOTH_PROGRAMS & ~program, name) != nullptr)
        return line + " (an option of " + programName(BOTH_PROGRAMS & ~program) + ")";
    return line;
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
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded) {
            parsed.options.positional.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }

        // GLUT's own options stay GLUT's, with their values; the viewer's positions skip them.
        const GlutOption* glutOption = program == VIEWER ? findGlutOption(argument) : nullptr;
        if (glutOption != nullptr) {
            if (glutOption->valueForm != nullptr)
                ++i;
            continue;
        }

        // An option of this program, its value either after '=' or in the next argument, or
        // joined to a short option's name.
        std::size_t equals = argument.find('=');
        std::string name = argument.substr(0, equals);
        const OptionRule* rule = looksLikeOption(argument) ? findRule(program, name) : nullptr;
        for (const char* joined : JOINED_VALUE_OPTIONS) {
            const std::string prefix = joined;
            if (rule == nullptr && argument.size() > prefix.size() && argument.starts_with(prefix)
                && (rule = findRule(program, prefix)) != nullptr) {
                name = prefix;
                equals = prefix.size() - 1; // the value starts where it would after an '='
            }
        }
        if (rule == nullptr) {
            if (looksLikeLongOption(argument) || (strict && looksLikeOption(argument))) {
                parsed.problems.push_back(unknownOption(program, name));
                parsed.refused = true;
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
            if (strict) {
                parsed.refused = true;
                return parsed;
            }
        }
    }
    checkCombinations(program, parsed);
    parsed.refused = strict && !parsed.problems.empty();
    return parsed;
}
