// What a run gives each file: the rule that finds a file's times from the times it has and its
// place in the run, and the plan that applies a rule to the times the run sets.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/api/file_system.h"
#include "stamp/journal_line.h"
#include "stamp/modes.h"
#include "stamp/moment_sources.h"
#include "stamp/time_value.h"

namespace chronak {

// A file's three times, to the step its system keeps.
struct FileTimes {
    PreciseTime creation;
    PreciseTime lastWrite;
    PreciseTime lastAccess;

    bool operator==(const FileTimes&) const = default;
};

// Whether a run can give a file this time: any a file time holds, from 1601 to 30828; whether the
// file's medium holds it is the medium's to say.
bool StorableTime(const PreciseTime& time);

// One of the chosen times of a file that a run cannot give it: which (the choice of that one
// alone) and its value.
struct UnstorableTime {
    TimeChoice which;
    PreciseTime time;
};
// The first of the chosen times (Erstellt, Geändert, Letzter Zugriff) that a run cannot store;
// none when it can store each of them.
std::optional<UnstorableTime> FirstUnstorableTime(const FileTimes& times, const TimeChoice& chosen);

// The file a rule gives times to: the times it has, its position in the run (0 for the first
// file the run stamps), and where the stamp reaches it (folder: its listing, or nullptr).
struct RuleFile {
    const FileTimes& current;
    std::uint64_t position;
    HANDLE folder;
    const std::string& path;
};

// The times a rule gives a file, and the source it found them in where it looks into each file.
struct RuleTarget {
    RuleTarget(const FileTimes& times, std::optional<MomentSource> source = std::nullopt)
        : times(times), source(source)
    {
    }

    FileTimes times;
    std::optional<MomentSource> source;
};

class ITargetRule {
public:
    virtual ~ITargetRule() = default;
    // The times the file is to get. A time may fall outside what can be stored; the stamp
    // refuses the file then. None passes the file over: a rule that looks into the file found
    // nothing to go by there (a photo without a recorded date).
    virtual std::optional<RuleTarget> TargetFor(const RuleFile& file) const = 0;
    // The journal's header names the rule (kind, moment, seconds).
    virtual void Describe(JournalHeader& header) const = 0;
    // Whether the run must reach the files of each folder in natural name order.
    virtual bool InNameOrder() const { return false; }
};

// One moment for every file.
class MomentRule final : public ITargetRule {
public:
    explicit MomentRule(CTimeValue moment) : m_moment(moment) {}
    std::optional<RuleTarget> TargetFor(const RuleFile& file) const override;
    void Describe(JournalHeader& header) const override;
    CTimeValue Moment() const { return m_moment; }

private:
    CTimeValue m_moment;
};

// The moment for the first file, stride seconds more for each next one, in natural name order.
class StepRule final : public ITargetRule {
public:
    StepRule(CTimeValue first, std::int64_t stride) : m_first(first), m_stride(stride) {}
    std::optional<RuleTarget> TargetFor(const RuleFile& file) const override;
    void Describe(JournalHeader& header) const override;
    bool InNameOrder() const override { return true; }

private:
    CTimeValue m_first;
    std::int64_t m_stride;
};

// Every time moved from its own value by a signed offset in seconds.
class ShiftRule final : public ITargetRule {
public:
    explicit ShiftRule(std::int64_t offset) : m_offset(offset) {}
    std::optional<RuleTarget> TargetFor(const RuleFile& file) const override;
    void Describe(JournalHeader& header) const override;

private:
    std::int64_t m_offset;
};

// The times of a chosen file, as the program reads them (on Linux the creation time from
// user.DOSATTRIB or the birth time, else the last-write time).
class ReferenceRule final : public ITargetRule {
public:
    explicit ReferenceRule(const FileTimes& times) : m_times(times) {}
    // The rule of the file at path, read through fs; none when its times cannot be read (the last
    // error says why).
    static std::optional<ReferenceRule> Of(IFileSystem& fs, const std::string& path);
    std::optional<RuleTarget> TargetFor(const RuleFile& file) const override;
    void Describe(JournalHeader& header) const override;
    const FileTimes& Times() const { return m_times; }

private:
    FileTimes m_times;
};

// A mode's rule for a request, or why it cannot be made (in words the caller shows as they are).
struct MadeRule {
    std::unique_ptr<ITargetRule> rule;
    std::string refusal;
    bool momentOutOfRange = false;  // refused for its moment, which the main dialog refuses as it stands
};

// Why a reference cannot lend the chosen times: the first of them a run cannot store, named with
// its value and the reference as the caller shows its path. None when it can lend them all.
std::optional<std::string> UnstorableReferenceText(const std::string& shownPath, const ReferenceRule& reference,
                                                   const TimeChoice& chosen);

// The rule of a request's mode, from the mode's row; fs and shownReference as in Mode::makeRule.
MadeRule MakeTargetRule(IFileSystem& fs, const ModeRequest& request, const std::string& shownReference);

// A rule applied to the times a run chose. It counts the files it gave times to; with a preview,
// the run only tells it what each file would get and changes nothing.
class StampPlan {
public:
    // source: where the rule found the file's times, if it looks into each file.
    using Preview = std::function<void(const std::string& path, const FileTimes& target,
                                       std::optional<MomentSource> source)>;

    StampPlan(const ITargetRule& rule, TimeChoice chosen, Preview preview = {})
        : m_rule(rule), m_chosen(chosen), m_preview(std::move(preview)), m_plainMoment(FindPlainMoment())
    {
    }

    const ITargetRule& Rule() const { return m_rule; }
    const TimeChoice& Chosen() const { return m_chosen; }
    bool Previewing() const { return static_cast<bool>(m_preview); }
    // The times of the file at path in folder: the rule's for the chosen ones, the file's own for
    // the others; none where the rule passes it over, which takes no position.
    std::optional<FileTimes> NextTarget(const FileTimes& current, HANDLE folder, const std::string& path);
    // Where the rule found the times NextTarget gave last; none for a rule that does not look.
    std::optional<MomentSource> LastSource() const { return m_lastSource; }
    void Show(const std::string& path, const FileTimes& target) const { m_preview(path, target, m_lastSource); }
    // The journal's header for a run of this plan (started left at 0).
    JournalHeader Header() const;
    // The moment of a run that gives one moment to all three times: the stamp it has always been.
    std::optional<CTimeValue> PlainMoment() const { return m_plainMoment; }

private:
    std::optional<CTimeValue> FindPlainMoment() const;

    const ITargetRule& m_rule;
    TimeChoice m_chosen;
    Preview m_preview;
    std::uint64_t m_position = 0;
    std::optional<MomentSource> m_lastSource;
    std::optional<CTimeValue> m_plainMoment;
};

// Whether one file name comes before another in natural order: runs of digits compare by their
// value (IMG_2 before IMG_10), letters without regard to ASCII case (img_3 between them); names
// equal so compare byte by byte, that the order is total.
bool NaturalLess(const std::string& a, const std::string& b);

}  // namespace chronak
