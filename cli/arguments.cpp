#include "cli/arguments.h"

#include <charconv>
#include <cstdint>

#include "platform/api/win_types.h"
#include "res/resource.h"
#include "res/string_table.h"
#include "stamp/commands.h"

#ifndef CHRONAK_VERSION
#error "CHRONAK_VERSION is set by the build"
#endif

namespace chronak::cli {

namespace {

// Digits only, as an unsigned number; none when there is anything else or nothing.
std::optional<std::uint64_t> Digits(std::string_view text)
{
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (end != text.data() + text.size()) {
        return std::nullopt;
    }
    if (error == std::errc::result_out_of_range) {
        return UINT64_MAX;
    }
    if (error != std::errc()) {
        return std::nullopt;
    }
    return value;
}

// A field of exactly width digits.
std::optional<int> Field(std::string_view text, std::size_t at, std::size_t width)
{
    if (at + width > text.size()) {
        return std::nullopt;
    }
    const std::string_view digits = text.substr(at, width);
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
    }
    return static_cast<int>(*Digits(digits));
}

int DaysInMonth(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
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

std::optional<CTimeValue> ParseMoment(std::string_view text)
{
    if (text.starts_with('@')) {
        const auto seconds = Digits(text.substr(1));
        if (!seconds) {
            return std::nullopt;
        }
        // A count beyond the range is refused like a picked moment beyond it.
        return *seconds > static_cast<std::uint64_t>(INT32_MAX) ? CTimeValue(CTimeValue::kInvalid)
                                                                 : CTimeValue(static_cast<std::int32_t>(*seconds));
    }
    // YYYY-MM-DD HH:MM:SS
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || (text[10] != ' ' && text[10] != 'T') ||
        text[13] != ':' || text[16] != ':') {
        return std::nullopt;
    }
    const auto year = Field(text, 0, 4);
    const auto month = Field(text, 5, 2);
    const auto day = Field(text, 8, 2);
    const auto hour = Field(text, 11, 2);
    const auto minute = Field(text, 14, 2);
    const auto second = Field(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second || *month < 1 || *month > 12 || *day < 1 ||
        *day > DaysInMonth(*year, *month) || *hour > 23 || *minute > 59 || *second > 59) {
        return std::nullopt;
    }
    // The dialog's pickers offer no day before 1970; the rule that turns a picked year before
    // 1900 into 1970 must not reach a typed one.
    if (*year < 1970) {
        return CTimeValue(CTimeValue::kInvalid);
    }
    // Both pickers hold the typed day and time of day; the moment is composed from them as the
    // dialog composes it.
    SYSTEMTIME picked;
    picked.wYear = static_cast<WORD>(*year);
    picked.wMonth = static_cast<WORD>(*month);
    picked.wDay = static_cast<WORD>(*day);
    picked.wHour = static_cast<WORD>(*hour);
    picked.wMinute = static_cast<WORD>(*minute);
    picked.wSecond = static_cast<WORD>(*second);
    const CTimeValue date = CTimeValue::FromSystemTime(picked);
    const CTimeValue time = CTimeValue::FromSystemTime(picked);
    return MakeStampMoment(date, time);
}

std::optional<std::int64_t> ParseShift(std::string_view text)
{
    std::int64_t sign = 1;
    if (text.starts_with('+') || text.starts_with('-')) {
        sign = text[0] == '-' ? -1 : 1;
        text.remove_prefix(1);
    }
    std::int64_t days = 0;
    if (const auto d = text.find('d'); d != std::string_view::npos) {
        // At most 99999 days: more than any two moments that can be stored lie apart.
        const auto count = d == 0 || d > 5 ? std::nullopt : Digits(text.substr(0, d));
        if (!count) {
            return std::nullopt;
        }
        days = static_cast<std::int64_t>(*count);
        text.remove_prefix(d + 1);
    }
    if (text.size() != 8 || text[2] != ':' || text[5] != ':') {
        return std::nullopt;
    }
    const auto hours = Field(text, 0, 2);
    const auto minutes = Field(text, 3, 2);
    const auto seconds = Field(text, 6, 2);
    if (!hours || !minutes || !seconds || *hours > 23 || *minutes > 59 || *seconds > 59) {
        return std::nullopt;
    }
    return sign * (((days * 24 + *hours) * 60 + *minutes) * 60 + *seconds);
}

std::optional<std::int64_t> ParseStep(std::string_view text)
{
    const auto seconds = Digits(text);
    if (!seconds || *seconds < 1 || *seconds > static_cast<std::uint64_t>(INT32_MAX)) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(*seconds);
}

std::optional<TimeChoice> ParseTimes(std::string_view text)
{
    TimeChoice chosen{false, false, false};
    while (true) {
        const auto comma = text.find(',');
        const std::string_view name = text.substr(0, comma);
        bool* const flag = name == "c" ? &chosen.creation
                           : name == "m" ? &chosen.lastWrite
                           : name == "a" ? &chosen.lastAccess
                                         : nullptr;
        if (flag == nullptr || *flag) {
            return std::nullopt;
        }
        *flag = true;
        if (comma == std::string_view::npos) {
            return chosen;
        }
        text.remove_prefix(comma + 1);
    }
}

std::string EscapedPath(std::string_view path)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string escaped;
    escaped.reserve(path.size());
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            escaped += "\\\\";
        } else if (c == '\n') {
            escaped += "\\n";
        } else if (c == '\t') {
            escaped += "\\t";
        } else if (byte < 0x20 || byte == 0x7f) {
            escaped += "\\x";
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 0xf];
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::string UsageText()
{
    return ResText(IDS_CLI_SYNOPSIS, {kProgramName}) + "\n" + ResText(IDS_CLI_SEE_HELP, {kProgramName}) + "\n";
}

std::string HelpText()
{
    return ResText(IDS_CLI_SYNOPSIS, {kProgramName}) + "\n\n" + ResText(IDS_CLI_HELP, {kProgramName}) + "\n";
}

std::string VersionText()
{
    return std::string(kProgramName) + " (Chronak) " + CHRONAK_VERSION + "\n";
}

}  // namespace chronak::cli
