#include "ui/progress.h"

namespace chronak {

namespace {

class NoWindow final : public IProgressWindow {
public:
    void Open(ProgressKind) override {}
    void Update(std::uint64_t, const std::string&) override {}
    bool CancelRequested() override { return false; }
    void Close() override {}
};

}  // namespace

IProgressWindow& NoProgressWindow()
{
    static NoWindow window;
    return window;
}

std::string StampedSoFarText(std::uint64_t filesStamped)
{
    return ResText(IDS_STAMPED_SO_FAR, {FilesText(filesStamped)});
}

std::string ProgressCountText(ProgressKind kind, std::uint64_t files)
{
    if (kind == ProgressKind::Restoring) {
        return ResText(IDS_RESTORED_SO_FAR, {FilesText(files)});
    }
    return StampedSoFarText(files);
}

}  // namespace chronak
