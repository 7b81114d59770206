#include "cli/arguments.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "cli/option_values.h"
#include "stamp/photo_date_rule.h"
#include "res/resource.h"
#include "res/string_table.h"

namespace chronak::cli {

namespace {

// The mode an option names: "--shift" or "--shift=VALUE" for one that takes a value, the option
// alone for one that takes none.
const Mode* ModeOption(std::string_view argument)
{
    for (const Mode& mode : Modes()) {
        if (mode.option.empty() || !argument.starts_with(mode.option)) {
            continue;
        }
        if (argument.size() == mode.option.size() ||
            (TakesValue(mode.input) && argument[mode.option.size()] == '=')) {
            return &mode;
        }
    }
    return nullptr;
}

// Reads a mode's value into the options; the refusal, or empty.
std::string ReadModeValue(const Mode& mode, const std::string& value, Options& options)
{
    switch (mode.input) {
    case ModeInput::Offset:
        if (const auto offset = ParseShift(value)) {
            options.seconds = *offset;
            return {};
        }
        return ResText(IDS_CLI_BAD_SHIFT, {value});
    case ModeInput::MomentAndStride:
        if (const auto stride = ParseStep(value)) {
            options.seconds = *stride;
            return {};
        }
        return ResText(IDS_CLI_BAD_STEP, {value});
    case ModeInput::ReferenceFile:
        options.referencePath = value;
        return value.empty() ? ResText(IDS_CLI_NEEDS_FILE, {mode.option}) : std::string{};
    case ModeInput::None:
    case ModeInput::Sources:
    case ModeInput::Moment: return {};
    }
    return {};
}

// "--shift, --step, --reference, --from-photo": every mode's option; with "und" before the last
// where a list of them ends so.
std::string ModeOptionsText(bool undBeforeTheLast)
{
    std::string text;
    std::string_view last;
    for (const Mode& mode : Modes()) {
        if (mode.option.empty()) {
            continue;
        }
        if (!last.empty()) {
            text += (text.empty() ? "" : ", ") + std::string(last);
        }
        last = mode.option;
    }
    if (text.empty()) {
        return std::string(last);
    }
    return undBeforeTheLast ? ResText(IDS_BOTH, {text, last}) : text + ", " + std::string(last);
}

}  // namespace

ParsedArguments ParseArguments(std::span<const std::string> arguments)
{
    ParsedArguments result;
    Options& options = result.options;
    auto fail = [&result](std::string message) {
        if (result.error.empty()) {
            result.error = std::move(message);
        }
    };
    auto takeMoment = [&](std::string value) {
        if (options.moment) {
            fail(ResText(IDS_CLI_GIVEN_TWICE, {"-m"}));
        }
        options.moment = std::move(value);
    };
    // The value of a long option: after "=" or the next argument (which may start with a dash:
    // "--shift -01:00:00").
    const auto valueOf = [&](std::string_view name, std::size_t& i) -> std::optional<std::string> {
        const std::string& argument = arguments[i];
        if (argument.size() > name.size()) {
            return argument.substr(name.size() + 1);
        }
        if (i + 1 < arguments.size()) {
            return arguments[++i];
        }
        fail(ResText(IDS_CLI_NEEDS_VALUE, {name}));
        return std::nullopt;
    };
    const auto isOption = [](const std::string& argument, std::string_view name) {
        return argument == name || (argument.starts_with(name) && argument[name.size()] == '=');
    };
    std::vector<const Mode*> modesGiven;
    bool timesGiven = false;
    // The options of the photo mode given, each once at most.
    std::vector<std::string_view> sourceOptionsGiven;
    const auto sourceOption = [&](std::string_view name) {
        if (std::find(sourceOptionsGiven.begin(), sourceOptionsGiven.end(), name) != sourceOptionsGiven.end()) {
            fail(ResText(IDS_CLI_GIVEN_TWICE, {name}));
        }
        sourceOptionsGiven.push_back(name);
    };
    bool onlyPaths = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (onlyPaths || argument.size() < 2 || argument[0] != '-') {
            options.paths.push_back(argument);  // "-" alone is a path as well
            continue;
        }
        if (argument == "--") {
            onlyPaths = true;
            continue;
        }
        if (argument.starts_with("--")) {
            if (argument == "--help") {
                options.help = true;
            } else if (argument == "--version") {
                options.version = true;
            } else if (argument == "--undo") {
                options.undo = true;
            } else if (const Mode* const mode = ModeOption(argument)) {
                if (std::find(modesGiven.begin(), modesGiven.end(), mode) == modesGiven.end()) {
                    modesGiven.push_back(mode);
                }
                options.mode = mode->kind;
                if (TakesValue(mode->input)) {
                    if (const auto value = valueOf(mode->option, i)) {
                        fail(ReadModeValue(*mode, *value, options));
                    }
                }
            } else if (argument == "--moment" || argument.starts_with("--moment=")) {
                if (argument.size() > 8) {
                    takeMoment(argument.substr(9));
                } else if (i + 1 < arguments.size()) {
                    takeMoment(arguments[++i]);
                } else {
                    fail(ResText(IDS_CLI_NEEDS_MOMENT, {"--moment"}));
                }
            } else if (isOption(argument, "--times")) {
                // A second choice would be read over the first unseen, the other way round in a
                // script that appends one: neither wins.
                if (timesGiven) {
                    fail(ResText(IDS_CLI_GIVEN_TWICE, {"--times"}));
                }
                if (const auto value = valueOf("--times", i)) {
                    const auto times = ParseTimes(*value);
                    if (!times) {
                        fail(ResText(IDS_CLI_BAD_TIMES, {*value}));
                    } else {
                        options.times = *times;
                    }
                    timesGiven = true;
                }
            } else if (isOption(argument, "--sources")) {
                sourceOption("--sources");
                if (const auto value = valueOf("--sources", i)) {
                    if (auto order = ParseSourceWords(*value)) {
                        options.sources.order = std::move(*order);
                    } else {
                        fail(ResText(IDS_CLI_BAD_SOURCES, {*value, SourceWords(SourceSettings{}.order)}));
                    }
                }
            } else if (argument == "--camera-local-time") {
                sourceOption("--camera-local-time");
                options.sources.cameraLocalTime = true;
            } else if (isOption(argument, "--name-pattern")) {
                sourceOption("--name-pattern");
                if (const auto value = valueOf("--name-pattern", i)) {
                    options.sources.namePattern = *value;
                    // An empty pattern would pass for none.
                    if (value->empty()) {
                        fail(NamePatternRefusal(*value, PatternFault::Empty));
                    }
                }
            } else if (isOption(argument, "--day-time")) {
                sourceOption("--day-time");
                if (const auto value = valueOf("--day-time", i)) {
                    if (const auto dayTime = ParseDayTime(*value)) {
                        options.sources.dayTime = *dayTime;
                    } else {
                        fail(ResText(IDS_CLI_BAD_DAY_TIME, {*value}));
                    }
                }
            } else if (argument == "--dry-run") {
                options.dryRun = true;
            } else if (argument == "--recursive") {
                options.recursive = true;
            } else if (argument == "--yes") {
                options.yes = true;
            } else if (argument == "--verbose") {
                options.verbose = true;
            } else if (argument == "--null") {
                options.nullSeparated = true;
            } else {
                fail(ResText(IDS_CLI_UNKNOWN_OPTION, {argument}));
            }
            continue;
        }
        // One or more short options: -rvy, -m VALUE, -mVALUE.
        for (std::size_t k = 1; k < argument.size(); ++k) {
            const char option = argument[k];
            if (option == 'r') {
                options.recursive = true;
            } else if (option == 'y') {
                options.yes = true;
            } else if (option == 'v') {
                options.verbose = true;
            } else if (option == '0') {
                options.nullSeparated = true;
            } else if (option == 'n') {
                options.dryRun = true;
            } else if (option == 'h') {
                options.help = true;
            } else if (option == 'm') {
                if (k + 1 < argument.size()) {
                    takeMoment(argument.substr(k + 1));
                } else if (i + 1 < arguments.size()) {
                    takeMoment(arguments[++i]);
                } else {
                    fail(ResText(IDS_CLI_NEEDS_MOMENT, {"-m"}));
                }
                break;
            } else {
                fail(ResText(IDS_CLI_UNKNOWN_OPTION, {std::string{'-', option}}));
                break;
            }
        }
    }
    if (options.help || options.version) {
        return result;
    }
    // -0 changes only what -v writes; alone it would pass for an option that did something.
    if (options.nullSeparated && !options.verbose) {
        fail(ResText(IDS_CLI_NULL_WITHOUT_VERBOSE));
    }
    if (options.undo) {
        if (options.moment || !options.paths.empty()) {
            fail(ResText(IDS_CLI_UNDO_ALONE));
        } else if (!modesGiven.empty() || timesGiven || options.dryRun || !sourceOptionsGiven.empty()) {
            fail(ResText(IDS_CLI_UNDO_WITHOUT_RULE, {ModeOptionsText(false)}));
        }
        return result;
    }
    if (modesGiven.size() > 1) {
        fail(ResText(IDS_CLI_ONE_RULE, {ModeOptionsText(true)}));
    }
    const Mode& mode = ModeOf(options.mode);
    if (!sourceOptionsGiven.empty() && mode.input != ModeInput::Sources) {
        fail(ResText(IDS_CLI_ONLY_WITH_MODE, {sourceOptionsGiven.front(), ModeOf(TargetKind::PhotoDate).option}));
    }
    if (options.moment && !TakesMoment(mode.input)) {
        fail(ResText(IDS_CLI_RULE_WITHOUT_MOMENT, {mode.option}));
    }
    if (result.error.empty() && !options.moment && TakesMoment(mode.input)) {
        fail(ResText(mode.input == ModeInput::MomentAndStride ? IDS_CLI_STEP_NEEDS_MOMENT : IDS_CLI_NO_MOMENT));
    }
    if (result.error.empty() && options.paths.empty()) {
        fail(ResText(IDS_CLI_NO_PATH));
    }
    return result;
}

}  // namespace chronak::cli
