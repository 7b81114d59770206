#include "dialog_model/advanced_dialog_model.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "platform/api/file_system.h"
#include "res/resource.h"
#include "res/string_table.h"
#include "commands/commands.h"
#include "ui/message_box.h"
#include "ui/selection_buffer.h"
#include "ui/stamp_app.h"

namespace chronak {

namespace {

// A field of numbers, the name its refusal gives it and the values it takes.
struct NumberField {
    unsigned control;
    unsigned nameId;
    std::int64_t low;
    std::int64_t high;
    std::string CAdvancedDialogModel::*text;
};

// The longest shift chronak-stamp takes too.
constexpr NumberField kShiftFields[] = {
    {IDC_ADV_DAYS, IDS_ADV_FIELD_DAYS, 0, kLongestShiftDays, &CAdvancedDialogModel::m_days},
    {IDC_ADV_HOURS, IDS_ADV_FIELD_HOURS, 0, 23, &CAdvancedDialogModel::m_hours},
    {IDC_ADV_MINUTES, IDS_ADV_FIELD_MINUTES, 0, 59, &CAdvancedDialogModel::m_minutes},
    {IDC_ADV_SECONDS, IDS_ADV_FIELD_SECONDS, 0, 59, &CAdvancedDialogModel::m_seconds},
};
constexpr NumberField kStrideField = {IDC_ADV_STRIDE, IDS_ADV_FIELD_STRIDE, 1, kLongestStride,
                                      &CAdvancedDialogModel::m_stride};

// The controls of each input's fields.
constexpr unsigned kShiftControls[] = {IDC_ADV_LATER,        IDC_ADV_EARLIER, IDC_ADV_DAYS,    IDC_ADV_DAYS_UNIT,
                                       IDC_ADV_HOURS,        IDC_ADV_HOURS_UNIT, IDC_ADV_MINUTES, IDC_ADV_MINUTES_UNIT,
                                       IDC_ADV_SECONDS,      IDC_ADV_SECONDS_UNIT};
constexpr unsigned kStepControls[] = {IDC_ADV_STRIDE, IDC_ADV_STRIDE_UNIT};
constexpr unsigned kReferenceControls[] = {IDC_ADV_REFERENCE_PATH, IDC_ADV_REFERENCE_BROWSE};
constexpr unsigned kSourcesControls[] = {
    IDC_ADV_SOURCES_LABEL,     IDC_ADV_RANK_METADATA_LABEL, IDC_ADV_RANK_METADATA, IDC_ADV_RANK_VIDEO_LABEL,
    IDC_ADV_RANK_VIDEO,        IDC_ADV_RANK_SIDECAR_LABEL,  IDC_ADV_RANK_SIDECAR,  IDC_ADV_RANK_NAME_LABEL,
    IDC_ADV_RANK_NAME,         IDC_ADV_CAMERA_LOCAL,        IDC_ADV_NAME_PATTERN_LABEL, IDC_ADV_NAME_PATTERN,
    IDC_ADV_DAY_TIME_NOTE};

std::span<const unsigned> FieldControls(ModeInput input)
{
    switch (input) {
    case ModeInput::Offset: return kShiftControls;
    case ModeInput::MomentAndStride: return kStepControls;
    case ModeInput::ReferenceFile: return kReferenceControls;
    case ModeInput::Sources: return kSourcesControls;
    case ModeInput::None:
    case ModeInput::Moment: return {};
    }
    return {};
}

// Every control whose enabled state the model sets.
std::vector<unsigned> SwitchedControls()
{
    std::vector<unsigned> ids{IDC_ADV_PHOTO};
    for (const ModeInput input :
         {ModeInput::Offset, ModeInput::MomentAndStride, ModeInput::ReferenceFile, ModeInput::Sources}) {
        const std::span<const unsigned> controls = FieldControls(input);
        ids.insert(ids.end(), controls.begin(), controls.end());
    }
    return ids;
}

}  // namespace

std::optional<std::int64_t> FieldNumber(const std::string& text, std::int64_t low, std::int64_t high)
{
    if (text.empty()) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
        // Beyond the range already: more digits would only overflow.
        if (value > high) {
            return std::nullopt;
        }
    }
    if (value < low) {
        return std::nullopt;
    }
    return value;
}

unsigned CAdvancedDialogModel::ModeControl(TargetKind mode)
{
    return ModeOf(mode).radio;
}

std::string CAdvancedDialogModel::EntryText()
{
    return ResText(IDS_ADV_MENU);
}

bool CAdvancedDialogModel::ControlEnabled(unsigned id) const
{
    for (const Mode& mode : Modes()) {
        const std::span<const unsigned> controls = FieldControls(mode.input);
        if (std::find(controls.begin(), controls.end(), id) != controls.end()) {
            return m_mode == mode.kind;
        }
    }
    return true;
}

std::string CAdvancedDialogModel::ReferenceLine() const
{
    return m_referencePath ? ShownPath(*m_referencePath) : ResText(IDS_ADV_NO_REFERENCE);
}

void CAdvancedDialogModel::ShowFields()
{
    for (const Mode& mode : Modes()) {
        m_controls->SetChecked(mode.radio, m_mode == mode.kind);
    }
    m_controls->SetChecked(IDC_ADV_LATER, !m_earlier);
    m_controls->SetChecked(IDC_ADV_EARLIER, m_earlier);
    for (const NumberField& field : kShiftFields) {
        m_controls->SetText(field.control, this->*field.text);
    }
    m_controls->SetText(kStrideField.control, m_stride);
    m_controls->SetText(IDC_ADV_REFERENCE_PATH, ReferenceLine());
    for (const MomentSourceRow& row : MomentSources()) {
        m_controls->SetText(row.rankControl, m_ranks[SourceIndex(row.source)]);
    }
    m_controls->SetChecked(IDC_ADV_CAMERA_LOCAL, m_cameraLocalTime);
    m_controls->SetText(IDC_ADV_NAME_PATTERN, m_namePattern);
    m_controls->SetChecked(IDC_ADV_CREATED, m_times.creation);
    m_controls->SetChecked(IDC_ADV_MODIFIED, m_times.lastWrite);
    m_controls->SetChecked(IDC_ADV_ACCESSED, m_times.lastAccess);
    EnableModesFields();
}

void CAdvancedDialogModel::ReadFields()
{
    for (const Mode& mode : Modes()) {
        if (m_controls->Checked(mode.radio)) {
            m_mode = mode.kind;
        }
    }
    m_earlier = m_controls->Checked(IDC_ADV_EARLIER);
    for (const NumberField& field : kShiftFields) {
        this->*field.text = m_controls->Text(field.control);
    }
    m_stride = m_controls->Text(kStrideField.control);
    for (const MomentSourceRow& row : MomentSources()) {
        m_ranks[SourceIndex(row.source)] = m_controls->Text(row.rankControl);
    }
    m_cameraLocalTime = m_controls->Checked(IDC_ADV_CAMERA_LOCAL);
    m_namePattern = m_controls->Text(IDC_ADV_NAME_PATTERN);
    m_times.creation = m_controls->Checked(IDC_ADV_CREATED);
    m_times.lastWrite = m_controls->Checked(IDC_ADV_MODIFIED);
    m_times.lastAccess = m_controls->Checked(IDC_ADV_ACCESSED);
    EnableModesFields();
}

void CAdvancedDialogModel::EnableModesFields()
{
    for (const unsigned id : SwitchedControls()) {
        m_controls->Enable(id, ControlEnabled(id));
    }
}

CTimeValue CAdvancedDialogModel::MainMoment()
{
    m_main.ExchangePickers(true);
    return MakeStampMoment(m_main.m_date, m_main.m_time);
}

std::optional<ModeRequest> CAdvancedDialogModel::ReadRequest()
{
    if (m_controls != nullptr) {
        ReadFields();
    }
    const auto refuse = [this](const NumberField& field) {
        AppMessageBox(ResText(IDS_ADV_FIELD_RANGE, {ResText(field.nameId), std::to_string(field.low),
                                                    GermanNumber(static_cast<std::uint64_t>(field.high)),
                                                    this->*field.text}),
                      MB_OK | MB_ICONEXCLAMATION);
        if (m_controls != nullptr) {
            m_controls->Focus(field.control);
        }
        return std::nullopt;
    };
    if (!m_times.Any()) {
        AppMessageBox(ResText(IDS_ADV_NO_TIME_CHOSEN), MB_OK | MB_ICONEXCLAMATION);
        return std::nullopt;
    }
    ModeRequest request;
    request.mode = m_mode;
    request.chosen = m_times;
    switch (ModeOf(m_mode).input) {
    case ModeInput::Moment:
        request.moment = MainMoment();
        break;
    case ModeInput::Offset: {
        static constexpr std::int64_t kUnits[] = {86400, 3600, 60, 1};
        std::int64_t offset = 0;
        for (std::size_t i = 0; i < std::size(kShiftFields); ++i) {
            const NumberField& field = kShiftFields[i];
            const auto value = FieldNumber(this->*field.text, field.low, field.high);
            if (!value) {
                return refuse(field);
            }
            offset += *value * kUnits[i];
        }
        request.seconds = m_earlier ? -offset : offset;
        break;
    }
    case ModeInput::MomentAndStride: {
        const auto stride = FieldNumber(m_stride, kStrideField.low, kStrideField.high);
        if (!stride) {
            return refuse(kStrideField);
        }
        request.seconds = *stride;
        request.moment = MainMoment();
        break;
    }
    case ModeInput::ReferenceFile:
        if (!m_referencePath) {
            AppMessageBox(ResText(IDS_ADV_NO_REFERENCE_CHOSEN), MB_OK | MB_ICONEXCLAMATION);
            if (m_controls != nullptr) {
                m_controls->Focus(IDC_ADV_REFERENCE_BROWSE);
            }
            return std::nullopt;
        }
        request.referencePath = *m_referencePath;
        break;
    case ModeInput::Sources: {
        auto order = ReadSourceOrder();
        if (!order) {
            return std::nullopt;
        }
        request.sources.order = std::move(*order);
        request.sources.cameraLocalTime = m_cameraLocalTime;
        request.sources.namePattern = m_namePattern;
        // A day alone gets the time of day of the main dialog's picker.
        m_main.ExchangePickers(true);
        if (const auto& time = m_main.m_time) {
            request.sources.dayTime = time->wHour * 3600 + time->wMinute * 60 + time->wSecond;
        }
        break;
    }
    case ModeInput::None:
        break;
    }
    return request;
}

std::optional<std::vector<MomentSource>> CAdvancedDialogModel::ReadSourceOrder()
{
    std::array<const MomentSourceRow*, kMomentSourceCount> byRank{};
    for (const MomentSourceRow& row : MomentSources()) {
        const std::string& text = m_ranks[SourceIndex(row.source)];
        if (text.empty()) {
            continue;
        }
        const auto rank = FieldNumber(text, 1, kMomentSourceCount);
        const auto refuse = [&](std::string message) {
            AppMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
            if (m_controls != nullptr) {
                m_controls->Focus(row.rankControl);
            }
            return std::nullopt;
        };
        const std::string name = ResText(row.nameId);
        if (!rank) {
            return refuse(ResText(IDS_ADV_FIELD_RANGE, {ResText(IDS_ADV_FIELD_RANK, {name}), "1",
                                                        std::to_string(kMomentSourceCount), text}));
        }
        const MomentSourceRow*& holder = byRank[static_cast<std::size_t>(*rank - 1)];
        if (holder != nullptr) {
            return refuse(ResText(IDS_ADV_RANK_TWICE, {text, ResText(holder->nameId), name}));
        }
        holder = &row;
    }
    std::vector<MomentSource> order;
    for (const MomentSourceRow* row : byRank) {
        if (row != nullptr) {
            order.push_back(row->source);
        }
    }
    return order;
}

void CAdvancedDialogModel::ChooseReference()
{
    std::vector<char> selection;
    if (!ChooseFiles(selection, ResText(IDS_ADV_REFERENCE_TITLE))) {
        return;
    }
    std::vector<std::string> paths = SelectedPaths(selection);
    if (paths.size() != 1) {
        AppMessageBox(ResText(IDS_ADV_NO_REFERENCE_CHOSEN), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    m_referencePath = std::move(paths.front());
    if (m_controls != nullptr) {
        m_controls->SetText(IDC_ADV_REFERENCE_PATH, ReferenceLine());
    }
}

void CAdvancedDialogModel::SelectFiles()
{
    if (const auto request = ReadRequest()) {
        RunAdvancedFilesCommand(*request, m_main.Context());
    }
}

void CAdvancedDialogModel::SelectFolder()
{
    if (const auto request = ReadRequest()) {
        RunAdvancedFolderCommand(*request, m_nSubfolderChoice, m_main.Context());
    }
}

void CAdvancedDialogModel::Help()
{
    AfxGetApp().WinHelp(0x20000 + IDD_ADVANCED);
}

void CAdvancedDialogModel::Run(void (CAdvancedDialogModel::*command)(), bool fromControl)
{
    RunCommand([this, command] { (this->*command)(); }, fromControl);
}

void CAdvancedDialogModel::OnReferenceButton()
{
    Run(&CAdvancedDialogModel::ChooseReference, true);
}

void CAdvancedDialogModel::OnFilesButton()
{
    Run(&CAdvancedDialogModel::SelectFiles, true);
}

void CAdvancedDialogModel::OnFolderButton()
{
    Run(&CAdvancedDialogModel::SelectFolder, true);
}

void CAdvancedDialogModel::OnHelpKey()
{
    Run(&CAdvancedDialogModel::Help, false);
}

}  // namespace chronak
