#include "stamp/mode_question.h"

#include <string>
#include <string_view>
#include <vector>

#include "platform/api/file_system.h"
#include "res/resource.h"
#include "res/string_table.h"
#include "stamp/moment_text.h"

namespace chronak {

namespace {

// "Geändert und Letzter Zugriff": the chosen times, when not all three are.
std::string ChosenTimesText(const TimeChoice& chosen)
{
    const std::vector<std::string> names = ChosenTimeNames(chosen);
    return names.size() == 2 ? ResText(IDS_BOTH, {names[0], names[1]}) : names.empty() ? "" : names[0];
}

// The question with whose times it names and, on a line of its own, where they lie when it says.
std::string QuestionText(const ModeRequest& request, const std::string& whose, const std::string& where)
{
    const std::vector<std::string> values = QuestionValues(request);
    std::vector<std::string_view> fields{whose};
    fields.insert(fields.end(), values.begin(), values.end());
    std::string text = ResText(ModeOf(request.mode).questionId, fields);
    if (!where.empty()) {
        text += "\n" + where;
    }
    if (!request.chosen.All()) {
        text += "\n" + ResText(IDS_ADV_ONLY_TIMES, {ChosenTimesText(request.chosen)});
    }
    return text;
}

}  // namespace

std::string AdvancedQuestionText(const ModeRequest& request, std::uint64_t files)
{
    return QuestionText(request, ResText(IDS_ADV_OF_FILES, {FilesText(files)}), {});
}

std::string AdvancedQuestionText(const ModeRequest& request, const std::string& folder)
{
    return QuestionText(request, ResText(IDS_ADV_OF_FOLDER), ShownPath(folder));
}

}  // namespace chronak
