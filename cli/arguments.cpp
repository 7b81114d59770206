#include "cli/arguments.h"

#include "cli/option_values.h"
#include "res/resource.h"
#include "res/string_table.h"

namespace chronak::cli {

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
    bool timesGiven = false;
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
            } else if (argument == "--from-photo") {
                options.fromPhoto = true;
            } else if (argument == "--moment" || argument.starts_with("--moment=")) {
                if (argument.size() > 8) {
                    takeMoment(argument.substr(9));
                } else if (i + 1 < arguments.size()) {
                    takeMoment(arguments[++i]);
                } else {
                    fail(ResText(IDS_CLI_NEEDS_MOMENT, {"--moment"}));
                }
            } else if (isOption(argument, "--shift")) {
                if (const auto value = valueOf("--shift", i)) {
                    options.shift = ParseShift(*value);
                    if (!options.shift) {
                        fail(ResText(IDS_CLI_BAD_SHIFT, {*value}));
                    }
                }
            } else if (isOption(argument, "--step")) {
                if (const auto value = valueOf("--step", i)) {
                    options.step = ParseStep(*value);
                    if (!options.step) {
                        fail(ResText(IDS_CLI_BAD_STEP, {*value}));
                    }
                }
            } else if (isOption(argument, "--reference")) {
                if (const auto value = valueOf("--reference", i)) {
                    if (value->empty()) {
                        fail(ResText(IDS_CLI_NEEDS_FILE, {"--reference"}));
                    }
                    options.reference = *value;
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
    const bool ruleGiven = options.shift || options.step || options.reference || options.fromPhoto;
    if (options.undo) {
        if (options.moment || !options.paths.empty()) {
            fail(ResText(IDS_CLI_UNDO_ALONE));
        } else if (ruleGiven || timesGiven || options.dryRun) {
            fail(ResText(IDS_CLI_UNDO_WITHOUT_RULE));
        }
        return result;
    }
    const int rules = (options.shift ? 1 : 0) + (options.step ? 1 : 0) + (options.reference ? 1 : 0) +
                      (options.fromPhoto ? 1 : 0);
    if (rules > 1) {
        fail(ResText(IDS_CLI_ONE_RULE));
    }
    if (options.moment && (options.shift || options.reference || options.fromPhoto)) {
        fail(ResText(IDS_CLI_RULE_WITHOUT_MOMENT,
                     {options.shift ? "--shift" : options.reference ? "--reference" : "--from-photo"}));
    }
    if (result.error.empty() && !options.moment && !options.shift && !options.reference && !options.fromPhoto) {
        fail(ResText(options.step ? IDS_CLI_STEP_NEEDS_MOMENT : IDS_CLI_NO_MOMENT));
    }
    if (result.error.empty() && options.paths.empty()) {
        fail(ResText(IDS_CLI_NO_PATH));
    }
    return result;
}

}  // namespace chronak::cli
