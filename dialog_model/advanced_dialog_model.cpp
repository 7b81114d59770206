#include "dialog_model/advanced_dialog_model.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/api/file_system.h"
#include "res/resource.h"
#include "res/string_table.h"
#include "stamp/commands.h"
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
    {IDC_ADV_DAYS, IDS_ADV_FIELD_DAYS, 0, 99999, &CAdvancedDialogModel::m_days},
    {IDC_ADV_HOURS, IDS_ADV_FIELD_HOURS, 0, 23, &CAdvancedDialogModel::m_hours},
    {IDC_ADV_MINUTES, IDS_ADV_FIELD_MINUTES, 0, 59, &CAdvancedDialogModel::m_minutes},
    {IDC_ADV_SECONDS, IDS_ADV_FIELD_SECONDS, 0, 59, &CAdvancedDialogModel::m_seconds},
};
constexpr NumberField kStrideField = {IDC_ADV_STRIDE, IDS_ADV_FIELD_STRIDE, 1, 2147483647,
                                      &CAdvancedDialogModel::m_stride};

constexpr std::pair<AdvancedMode, unsigned> kModeControls[] = {
    {AdvancedMode::Moment, IDC_ADV_MOMENT},       {AdvancedMode::Shift, IDC_ADV_SHIFT},
    {AdvancedMode::Step, IDC_ADV_STEP},           {AdvancedMode::Reference, IDC_ADV_REFERENCE},
    {AdvancedMode::PhotoDate, IDC_ADV_PHOTO},
};

// The controls that belong to one mode's line.
constexpr unsigned kShiftControls[] = {IDC_ADV_LATER,        IDC_ADV_EARLIER, IDC_ADV_DAYS,    IDC_ADV_DAYS_UNIT,
                                       IDC_ADV_HOURS,        IDC_ADV_HOURS_UNIT, IDC_ADV_MINUTES, IDC_ADV_MINUTES_UNIT,
                                       IDC_ADV_SECONDS,      IDC_ADV_SECONDS_UNIT};
constexpr unsigned kStepControls[] = {IDC_ADV_STRIDE, IDC_ADV_STRIDE_UNIT};
constexpr unsigned kReferenceControls[] = {IDC_ADV_REFERENCE_PATH, IDC_ADV_REFERENCE_BROWSE};

template <std::size_t N>
bool Holds(const unsigned (&ids)[N], unsigned id)
{
    for (const unsigned known : ids) {
        if (known == id) {
            return true;
        }
    }
    return false;
}

// Every control whose enabled state the model sets.
std::vector<unsigned> SwitchedControls()
{
    std::vector<unsigned> ids{IDC_ADV_PHOTO};
    ids.insert(ids.end(), std::begin(kShiftControls), std::end(kShiftControls));
    ids.insert(ids.end(), std::begin(kStepControls), std::end(kStepControls));
    ids.insert(ids.end(), std::begin(kReferenceControls), std::end(kReferenceControls));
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

unsigned CAdvancedDialogModel::ModeControl(AdvancedMode mode)
{
    for (const auto& [known, control] : kModeControls) {
        if (known == mode) {
            return control;
        }
    }
    return 0;
}

std::string CAdvancedDialogModel::EntryText()
{
    return ResText(IDS_ADV_MENU);
}

bool CAdvancedDialogModel::ControlEnabled(unsigned id) const
{
    if (Holds(kShiftControls, id)) {
        return m_mode == AdvancedMode::Shift;
    }
    if (Holds(kStepControls, id)) {
        return m_mode == AdvancedMode::Step;
    }
    if (Holds(kReferenceControls, id)) {
        return m_mode == AdvancedMode::Reference;
    }
    return true;
}

std::string CAdvancedDialogModel::ReferenceLine() const
{
    return m_referencePath ? ShownPath(*m_referencePath) : ResText(IDS_ADV_NO_REFERENCE);
}

void CAdvancedDialogModel::ShowFields()
{
    for (const auto& [mode, control] : kModeControls) {
        m_controls->SetChecked(control, m_mode == mode);
    }
    m_controls->SetChecked(IDC_ADV_LATER, !m_earlier);
    m_controls->SetChecked(IDC_ADV_EARLIER, m_earlier);
    for (const NumberField& field : kShiftFields) {
        m_controls->SetText(field.control, this->*field.text);
    }
    m_controls->SetText(kStrideField.control, m_stride);
    m_controls->SetText(IDC_ADV_REFERENCE_PATH, ReferenceLine());
    m_controls->SetChecked(IDC_ADV_CREATED, m_times.creation);
    m_controls->SetChecked(IDC_ADV_MODIFIED, m_times.lastWrite);
    m_controls->SetChecked(IDC_ADV_ACCESSED, m_times.lastAccess);
    EnableModesFields();
}

void CAdvancedDialogModel::ReadFields()
{
    for (const auto& [mode, control] : kModeControls) {
        if (m_controls->Checked(control)) {
            m_mode = mode;
        }
    }
    m_earlier = m_controls->Checked(IDC_ADV_EARLIER);
    for (const NumberField& field : kShiftFields) {
        this->*field.text = m_controls->Text(field.control);
    }
    m_stride = m_controls->Text(kStrideField.control);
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

std::optional<AdvancedRequest> CAdvancedDialogModel::ReadRequest()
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
    AdvancedRequest request;
    request.mode = m_mode;
    request.chosen = m_times;
    switch (m_mode) {
    case AdvancedMode::Moment:
        request.moment = MainMoment();
        break;
    case AdvancedMode::Shift: {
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
    case AdvancedMode::Step: {
        const auto stride = FieldNumber(m_stride, kStrideField.low, kStrideField.high);
        if (!stride) {
            return refuse(kStrideField);
        }
        request.seconds = *stride;
        request.moment = MainMoment();
        break;
    }
    case AdvancedMode::Reference:
        if (!m_referencePath) {
            AppMessageBox(ResText(IDS_ADV_NO_REFERENCE_CHOSEN), MB_OK | MB_ICONEXCLAMATION);
            if (m_controls != nullptr) {
                m_controls->Focus(IDC_ADV_REFERENCE_BROWSE);
            }
            return std::nullopt;
        }
        request.referencePath = *m_referencePath;
        break;
    case AdvancedMode::PhotoDate:
        break;
    }
    return request;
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
        RunAdvancedFilesCommand(*request);
    }
}

void CAdvancedDialogModel::SelectFolder()
{
    if (const auto request = ReadRequest()) {
        RunAdvancedFolderCommand(*request, m_nSubfolderChoice);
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
