#include "stamp/run_texts.h"

#include "stamp/modes.h"

#include <new>
#include <vector>

#include "platform/api/file_system.h"
#include "res/resource.h"
#include "res/string_table.h"
#include "stamp/file_exception.h"

namespace chronak {

std::string CancelledRunText(std::uint64_t filesStamped, const UnreachedTally& unreached)
{
    std::string text = filesStamped == 0 ? ResText(IDS_CANCELLED_NONE)
                                         : ResText(ByCount(filesStamped, IDS_CANCELLED_ONE, IDS_CANCELLED_MANY),
                                                   {FilesText(filesStamped)});
    if (unreached.Any()) {
        text += "\n" + ResText(IDS_UNREACHED_FIRST_OF_MANY, {UnreachedCountText(unreached), ShownPath(unreached.first)});
    }
    return text;
}

std::string StampedCountText(std::uint64_t filesStamped)
{
    if (filesStamped == 0) {
        return ResText(IDS_STAMPED_NONE);
    }
    return ResText(ByCount(filesStamped, IDS_STAMPED_ONE, IDS_STAMPED_MANY), {FilesText(filesStamped)});
}

std::string UnreachedCountText(const UnreachedTally& unreached)
{
    std::string what;
    if (unreached.folders != 0 && unreached.files != 0) {
        what = ResText(IDS_BOTH, {FoldersText(unreached.folders), FilesText(unreached.files)});
    } else {
        what = unreached.folders != 0 ? FoldersText(unreached.folders) : FilesText(unreached.files);
    }
    return ResText(ByCount(unreached.folders + unreached.files, IDS_UNREACHED_ONE, IDS_UNREACHED_MANY), {what});
}

std::string UnreachedRunText(std::uint64_t filesStamped, const UnreachedTally& unreached)
{
    const unsigned withPath =
        ByCount(unreached.folders + unreached.files, IDS_UNREACHED_THE_ONE, IDS_UNREACHED_FIRST_OF_MANY);
    return StampedCountText(filesStamped) + "\n" +
           ResText(withPath, {UnreachedCountText(unreached), ShownPath(unreached.first)}) + "\n" +
           ResText(IDS_UNREACHED_LEFT_AS_THEY_WERE);
}

std::string PassedOverText(TargetKind kind, std::uint64_t files)
{
    const PassedOverTexts& texts = ModeOf(kind).passedOver;
    return ResText(ByCount(files, texts.oneId, texts.manyId), {FilesText(files)});
}

std::optional<std::string> StampedBySourceText(const RunTally& tally, bool planned)
{
    std::vector<std::string> counts;
    for (const MomentSourceRow& row : MomentSources()) {
        if (const std::uint64_t files = tally.bySource[SourceIndex(row.source)]; files != 0) {
            counts.push_back(ResText(row.countId, {GermanNumber(files)}));
        }
    }
    if (counts.empty()) {
        return std::nullopt;
    }
    std::string list = counts.front();
    for (std::size_t i = 1; i < counts.size(); ++i) {
        list = i + 1 == counts.size() ? ResText(IDS_BOTH, {list, counts[i]}) : list + ", " + counts[i];
    }
    const unsigned id = planned ? ByCount(tally.stamped, IDS_PLANNED_BY_SOURCE_ONE, IDS_PLANNED_BY_SOURCE_MANY)
                                : ByCount(tally.stamped, IDS_STAMPED_BY_SOURCE_ONE, IDS_STAMPED_BY_SOURCE_MANY);
    return ResText(id, {FilesText(tally.stamped), list});
}

FailureText DescribeFailure(std::exception_ptr failure, bool fromControl,
                            const std::function<std::string(const std::string&)>& shownPath)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return {ResText(AFX_IDP_FAILED_MEMORY_ALLOC), true};
    } catch (const CException& error) {
        std::string message;
        if (error.GetErrorMessage(message, 511)) {
            const auto* fileError = dynamic_cast<const CFileException*>(&error);
            if (fileError != nullptr && !fileError->m_strFailedFile.empty()) {
                message += "\n" + shownPath(fileError->m_strFailedFile);
            }
            return {message};
        }
    } catch (...) {
    }
    return {ResText(fromControl ? AFX_IDP_INTERNAL_FAILURE : AFX_IDP_COMMAND_FAILURE)};
}

}  // namespace chronak
