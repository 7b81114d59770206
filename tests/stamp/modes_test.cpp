// The table of modes against what is read from it: every row must reach each place a mode shows
// up in, or a new mode works in one program and not in the other.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "res/dialog_template.h"
#include "res/string_table.h"
#include "stamp/journal_line.h"
#include "stamp/modes.h"

namespace chronak {
namespace {

// The highest %N a text takes.
int Placeholders(std::string_view text)
{
    int highest = 0;
    for (std::size_t at = text.find('%'); at != std::string_view::npos; at = text.find('%', at + 1)) {
        if (at + 1 < text.size() && text[at + 1] >= '1' && text[at + 1] <= '9') {
            highest = std::max(highest, text[at + 1] - '0');
        }
    }
    return highest;
}

const ControlTemplate* Control(unsigned id)
{
    for (const ControlTemplate& control : AdvancedDialogTemplate().controls) {
        if (control.id == id) {
            return &control;
        }
    }
    return nullptr;
}

TEST(ModesTable, EveryModeHasOneRowThatEveryProgramFinds)
{
    std::set<TargetKind> kinds;
    std::set<std::string_view> options;
    std::set<std::string_view> words;
    for (const Mode& mode : Modes()) {
        SCOPED_TRACE(std::string(mode.journalWord));
        EXPECT_TRUE(kinds.insert(mode.kind).second);
        EXPECT_EQ(&ModeOf(mode.kind), &mode);
        // The extended dialog's radio button.
        const ControlTemplate* radio = Control(mode.radio);
        ASSERT_NE(radio, nullptr);
        EXPECT_EQ(radio->kind, ControlKind::RadioButton);
        // chronak-stamp's option; only the moment of -m has none.
        EXPECT_EQ(mode.option.empty(), mode.kind == TargetKind::Moment);
        if (!mode.option.empty()) {
            EXPECT_TRUE(mode.option.starts_with("--"));
            EXPECT_TRUE(options.insert(mode.option).second);
            EXPECT_EQ(ModeByOption(mode.option), &mode);
        }
        // The journal's word, which a header must read back as this mode with its values.
        EXPECT_TRUE(words.insert(mode.journalWord).second);
        EXPECT_EQ(mode.journalWord.find(' '), std::string_view::npos);
        EXPECT_EQ(ModeByJournalWord(mode.journalWord), &mode);
        JournalHeader header;
        header.started = 1768380000;
        header.kind = mode.kind;
        header.moment = TakesMoment(mode.input) ? CTimeValue(1055766615) : CTimeValue(0);
        header.seconds = TakesSeconds(mode.input) ? 3600 : 0;
        header.chosen = TimeChoice{false, true, true};
        std::string line = JournalHeaderLine(header);
        line.pop_back();
        const auto read = ParseJournalHeader(line);
        ASSERT_TRUE(read) << line;
        EXPECT_EQ(*read, header);
        // The question and the undo's name of a run take exactly the values the mode has.
        ModeRequest request;
        request.mode = mode.kind;
        request.moment = header.moment;
        request.seconds = header.seconds;
        request.referencePath = "/r";
        EXPECT_EQ(Placeholders(LoadResString(mode.questionId)), 1 + static_cast<int>(QuestionValues(request).size()));
        EXPECT_EQ(Placeholders(LoadResString(mode.runTextId)),
                  2 + static_cast<int>(RunValues(mode.kind, header.moment, header.seconds).size()));
    }
    EXPECT_EQ(kinds.size(), Modes().size());
}

}  // namespace
}  // namespace chronak
