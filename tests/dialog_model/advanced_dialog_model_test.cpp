// The extended dialog without widgets: controls that hold what they are told, pickers of the
// main dialog that answer as told, scripted choosers and answers, real files.
#include "dialog_model/advanced_dialog_model.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "res/dialog_template.h"
#include "res/resource.h"
#include "res/string_table.h"
#include "tests/support/moments.h"
#include "tests/support/moment_files.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/state_home.h"
#include "tests/support/system_time.h"
#include "tests/support/test_support.h"

namespace chronak::test {
namespace {

constexpr std::int64_t kOldAccess = 1000000500;

// Controls that keep what the model and the test put in them.
class FakeControls final : public IDialogControls {
public:
    std::string Text(unsigned id) override { return texts[id]; }
    void SetText(unsigned id, const std::string& text) override { texts[id] = text; }
    bool Checked(unsigned id) override { return checked[id]; }
    void SetChecked(unsigned id, bool value) override { checked[id] = value; }
    void Enable(unsigned id, bool value) override { enabled[id] = value; }
    void Focus(unsigned id) override { focused = id; }

    // A click on a radio button of the mode: the others of its group go off.
    void ChooseMode(TargetKind mode)
    {
        for (const unsigned id : {IDC_ADV_MOMENT, IDC_ADV_SHIFT, IDC_ADV_STEP, IDC_ADV_REFERENCE, IDC_ADV_PHOTO}) {
            checked[id] = false;
        }
        checked[CAdvancedDialogModel::ModeControl(mode)] = true;
    }

    std::map<unsigned, std::string> texts;
    std::map<unsigned, bool> checked;
    std::map<unsigned, bool> enabled;
    unsigned focused = 0;
};

class AdvancedDialogModelTest : public ::testing::Test {
protected:
    TempDir dir;
    ScopedTimeZone tz{"CET-1CEST,M3.5.0,M10.5.0/3"};
    ScopedStateHome state{dir / "state"};
    ScriptedOpenFileDialog files;
    ScriptedFolderBrowser folders;
    ScriptedPicker datePicker;
    ScriptedPicker timePicker;
    CStampDialogModel mainDialog;
    CAdvancedDialogModel model{mainDialog};
    FakeControls controls;

    void SetUp() override
    {
        mainDialog.AttachPickers(datePicker, timePicker);
        datePicker.fields = SystemTimeAt(2003, 6, 16, 9, 9, 9);
        timePicker.fields = SystemTimeAt(1999, 12, 24, 14, 30, 15);
        model.AttachControls(controls);
        model.ShowFields();
        ASSERT_EQ(::mkdir((dir / "tree").c_str(), 0755), 0);
        ASSERT_EQ(::mkdir((dir / "tree/sub").c_str(), 0755), 0);
    }

    std::string MakeFile(const std::string& name)
    {
        return test::MakeFile(dir / name, "content of " + name, 0644, {kOldAccess, 250, kOld, 125});
    }
    static std::int64_t WriteTime(const std::string& path) { return LStat(path).st_mtim.tv_sec; }
    static std::int64_t AccessTime(const std::string& path) { return LStat(path).st_atim.tv_sec; }
};

TEST_F(AdvancedDialogModelTest, StartsWithTheMomentAllThreeTimesAndOnlyItsOwnFieldsEnabled)
{
    EXPECT_TRUE(controls.checked[IDC_ADV_MOMENT]);
    EXPECT_TRUE(controls.checked[IDC_ADV_LATER]);
    EXPECT_FALSE(controls.checked[IDC_ADV_EARLIER]);
    for (const unsigned id : {IDC_ADV_CREATED, IDC_ADV_MODIFIED, IDC_ADV_ACCESSED}) {
        EXPECT_TRUE(controls.checked[id]) << id;
    }
    EXPECT_EQ(controls.texts[IDC_ADV_HOURS], "0");
    EXPECT_EQ(controls.texts[IDC_ADV_STRIDE], "1");
    EXPECT_EQ(controls.texts[IDC_ADV_REFERENCE_PATH], "(noch keine Datei gewählt)");
    EXPECT_EQ(CAdvancedDialogModel::EntryText(), "Erweitert ...\tStrg+E");

    // Each mode enables the fields of its line and no others.
    struct Case {
        TargetKind mode;
        std::vector<unsigned> enabled;
    };
    const Case cases[] = {
        {TargetKind::Moment, {}},
        {TargetKind::Shift, {IDC_ADV_LATER, IDC_ADV_EARLIER, IDC_ADV_DAYS, IDC_ADV_HOURS, IDC_ADV_MINUTES,
                               IDC_ADV_SECONDS}},
        {TargetKind::Step, {IDC_ADV_STRIDE}},
        {TargetKind::Reference, {IDC_ADV_REFERENCE_BROWSE, IDC_ADV_REFERENCE_PATH}},
        {TargetKind::PhotoDate, {IDC_ADV_RANK_METADATA, IDC_ADV_RANK_VIDEO, IDC_ADV_RANK_SIDECAR, IDC_ADV_RANK_NAME,
                                 IDC_ADV_CAMERA_LOCAL, IDC_ADV_NAME_PATTERN, IDC_ADV_SOURCES_LABEL,
                                 IDC_ADV_DAY_TIME_NOTE}},
    };
    const unsigned fields[] = {IDC_ADV_LATER,         IDC_ADV_EARLIER,      IDC_ADV_DAYS,
                               IDC_ADV_HOURS,         IDC_ADV_MINUTES,      IDC_ADV_SECONDS,
                               IDC_ADV_STRIDE,        IDC_ADV_REFERENCE_BROWSE, IDC_ADV_REFERENCE_PATH,
                               IDC_ADV_RANK_METADATA, IDC_ADV_RANK_VIDEO,   IDC_ADV_RANK_SIDECAR,
                               IDC_ADV_RANK_NAME,     IDC_ADV_CAMERA_LOCAL, IDC_ADV_NAME_PATTERN,
                               IDC_ADV_SOURCES_LABEL, IDC_ADV_DAY_TIME_NOTE};
    for (const Case& c : cases) {
        controls.ChooseMode(c.mode);
        model.ReadFields();
        for (const unsigned id : fields) {
            const bool expected = std::find(c.enabled.begin(), c.enabled.end(), id) != c.enabled.end();
            EXPECT_EQ(controls.enabled[id], expected) << "mode " << static_cast<int>(c.mode) << ", control " << id;
        }
        EXPECT_TRUE(controls.enabled[IDC_ADV_PHOTO]);
    }
}

// Every control has its own id of the dialog's range and lies inside the dialog; every text,
// the caption's too, is a string table entry; every control the model reaches is in it.
TEST(AdvancedDialogTemplate, HoldsEveryControlInsideTheDialogWithItsText)
{
    const DialogTemplate& templ = AdvancedDialogTemplate();
    EXPECT_EQ(DialogCaption(templ), "Chronak - Erweitert");
    std::vector<unsigned> ids;
    for (const ControlTemplate& control : templ.controls) {
        SCOPED_TRACE(control.id);
        EXPECT_GE(control.id, 1100u);
        EXPECT_LE(control.id, 1139u);
        EXPECT_EQ(std::count(ids.begin(), ids.end(), control.id), 0);
        ids.push_back(control.id);
        EXPECT_GE(control.x, 0);
        EXPECT_GE(control.y, 0);
        EXPECT_LE(control.x + control.cx, templ.cx);
        EXPECT_LE(control.y + control.cy, templ.cy);
        if (control.kind == ControlKind::Edit) {
            EXPECT_EQ(control.textId, 0u);
        } else {
            // The dialog's own entries, or a source's name, read as the closing box reads it.
            const bool sourceName = control.textId >= IDS_SOURCE_METADATA && control.textId <= IDS_SOURCE_NAME;
            EXPECT_TRUE(sourceName || (control.textId >= 0x01C0u && control.textId <= 0x01F7u)) << control.textId;
            EXPECT_FALSE(ControlText(control).empty());
        }
        EXPECT_EQ(AdvancedDialogControl(control.id), &control);
    }
    EXPECT_EQ(ids.size(), std::size_t{IDC_ADV_CREATION_NOT_AFTER - IDC_ADV_MODE_GROUP + 1});
    EXPECT_EQ(AdvancedDialogControl(IDC_SELECT_FILES), nullptr);
    // The main dialog's template is the one it always was.
    EXPECT_EQ(DialogCaption(MainDialogTemplate()), "Chronak Version 1.2");
    EXPECT_EQ(MainDialogTemplate().controls.size(), 6u);
}

TEST_F(AdvancedDialogModelTest, TheQuestionNamesWhatWillHappen)
{
    ModeRequest shift;
    shift.mode = TargetKind::Shift;
    shift.seconds = 3600;
    EXPECT_EQ(AdvancedQuestionText(shift, 412), "Die Zeiten von 412 Dateien werden um +1 Std. 00 Min. verschoben.");

    struct Case {
        TargetKind mode;
        std::int64_t seconds;
        TimeChoice chosen;
        std::optional<std::uint64_t> files;
        const char* text;
    };
    const TimeChoice all;
    const Case cases[] = {
        {TargetKind::Shift, -(2 * 86400 + 5 * 60 + 7), all, 1,
         "Die Zeiten von 1 Datei werden um -2 Tage 0 Std. 05 Min. 07 Sek. verschoben."},
        {TargetKind::Shift, 86400 + 3 * 3600, all, std::nullopt,
         "Die Zeiten aller Dateien in dem Verzeichnis werden um +1 Tag 3 Std. 00 Min. verschoben.\n/r/bilder"},
        {TargetKind::Moment, 0, {false, true, false}, std::nullopt,
         "Die Zeiten aller Dateien in dem Verzeichnis werden auf den 16.06.2003, 14:30:15 Uhr gesetzt.\n/r/bilder\n"
         "Gesetzt wird nur: Geändert."},
        {TargetKind::Moment, 0, {false, true, false}, 1234,
         "Die Zeiten von 1.234 Dateien werden auf den 16.06.2003, 14:30:15 Uhr gesetzt.\nGesetzt wird nur: Geändert."},
        {TargetKind::Step, 60, {true, false, true}, 3,
         "Die Zeiten von 3 Dateien werden fortlaufend gesetzt: die erste Datei auf den 16.06.2003, 14:30:15 Uhr, "
         "jede weitere 60 Sekunden später.\nGesetzt wird nur: Erstellt und Letzter Zugriff."},
        {TargetKind::Step, 1, all, std::nullopt,
         "Die Zeiten aller Dateien in dem Verzeichnis werden fortlaufend gesetzt: die erste Datei auf den "
         "16.06.2003, 14:30:15 Uhr, jede weitere 1 Sekunde später.\n/r/bilder"},
        {TargetKind::Reference, 0, all, 2, "Die Zeiten von 2 Dateien werden auf die der Datei „/r/vorlage.pdf“ gesetzt."},
        {TargetKind::PhotoDate, 0, all, 2,
         "Die Zeiten von 2 Dateien werden auf das Aufnahmedatum jedes Fotos gesetzt. Dateien ohne Aufnahmedatum "
         "bleiben unverändert."},
    };
    for (const Case& c : cases) {
        ModeRequest request;
        request.mode = c.mode;
        request.seconds = c.seconds;
        request.moment = CTimeValue(static_cast<std::int32_t>(kJune));
        request.referencePath = "/r/vorlage.pdf";
        request.chosen = c.chosen;
        // Without a count, the files of the folder /r/bilder.
        EXPECT_EQ(c.files ? AdvancedQuestionText(request, *c.files) : AdvancedQuestionText(request, "/r/bilder"), c.text);
    }
}

// Every mode on a small tree through the folder command (subfolders included) and through the
// file command, each run taken back by the main dialog's undo.
TEST_F(AdvancedDialogModelTest, EachModeStampsTheTreeAndTheMainDialogsUndoTakesItBack)
{
    const std::string img2 = MakeFile("tree/IMG_2.jpg");
    const std::string img10 = MakeFile("tree/IMG_10.jpg");
    const std::string img3 = MakeFile("tree/img_3.jpg");
    const std::string below = MakeFile("tree/sub/below.jpg");
    const std::string reference = MakeFile("vorlage.pdf");
    SetTimes(reference, kJune + 7, 700, kJune, 123456789);
    const std::vector<std::string> tree = {img2, img3, img10, below};  // in natural order, then the subfolder

    struct Case {
        const char* name;
        TargetKind mode;
        std::vector<std::int64_t> writeTimes;   // of the tree, in its order
        std::vector<std::int64_t> accessTimes;
    };
    const Case cases[] = {
        {"moment", TargetKind::Moment, {kJune, kJune, kJune, kJune}, {kJune, kJune, kJune, kJune}},
        {"shift", TargetKind::Shift, {kOld - 90061, kOld - 90061, kOld - 90061, kOld - 90061},
         {kOldAccess - 90061, kOldAccess - 90061, kOldAccess - 90061, kOldAccess - 90061}},
        {"step", TargetKind::Step, {kJune, kJune + 60, kJune + 120, kJune + 180},
         {kJune, kJune + 60, kJune + 120, kJune + 180}},
        {"reference", TargetKind::Reference, {kJune, kJune, kJune, kJune},
         {kJune + 7, kJune + 7, kJune + 7, kJune + 7}},
    };
    controls.texts[IDC_ADV_DAYS] = "1";
    controls.texts[IDC_ADV_HOURS] = "01";
    controls.texts[IDC_ADV_MINUTES] = "1";
    controls.texts[IDC_ADV_SECONDS] = "1";
    controls.checked[IDC_ADV_LATER] = false;
    controls.checked[IDC_ADV_EARLIER] = true;
    controls.texts[IDC_ADV_STRIDE] = "60";
    files.paths = {reference};
    {
        ScriptedMessageBoxes none({}, true);
        model.OnReferenceButton();
    }
    EXPECT_EQ(controls.texts[IDC_ADV_REFERENCE_PATH], reference);
    EXPECT_EQ(files.title, "Bitte die Referenzdatei auswählen ...");
    folders.folder = dir / "tree";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controls.ChooseMode(c.mode);
        {
            ScriptedMessageBoxes boxes({IDYES, IDYES}, true);
            model.OnFolderButton();
            ASSERT_EQ(boxes.requests.size(), 2u);
            EXPECT_EQ(boxes.requests[1].text, ResText(IDS_SUBFOLDER_QUESTION));
        }
        for (std::size_t i = 0; i < tree.size(); ++i) {
            EXPECT_EQ(WriteTime(tree[i]), c.writeTimes[i]) << tree[i];
            EXPECT_EQ(AccessTime(tree[i]), c.accessTimes[i]) << tree[i];
        }
        if (c.mode == TargetKind::Reference) {
            EXPECT_EQ(LStat(img2).st_mtim.tv_nsec, 123456789);
        }
        ScriptedMessageBoxes undo({IDYES, IDOK}, true);
        mainDialog.OnUndoKey();
        ASSERT_EQ(undo.requests.size(), 2u);
        EXPECT_NE(undo.requests[1].text.find("4 Dateien haben ihre früheren Zeiten zurückerhalten"), std::string::npos)
            << undo.requests[1].text;
        for (const std::string& path : tree) {
            EXPECT_EQ(WriteTime(path), kOld) << path;
            EXPECT_EQ(LStat(path).st_mtim.tv_nsec, 125) << path;
            EXPECT_EQ(AccessTime(path), kOldAccess) << path;
        }
    }

    // The file command: chosen files in the order picked, a step goes by their names.
    files.paths = {img10, img2, img3};
    controls.ChooseMode(TargetKind::Step);
    {
        ScriptedMessageBoxes boxes({IDYES}, true);
        model.OnFilesButton();
        ASSERT_EQ(boxes.requests.size(), 1u);
        EXPECT_EQ(boxes.requests[0].text,
                  "Die Zeiten von 3 Dateien werden fortlaufend gesetzt: die erste Datei auf den 16.06.2003, "
                  "14:30:15 Uhr, jede weitere 60 Sekunden später.");
    }
    EXPECT_EQ(WriteTime(img2), kJune);
    EXPECT_EQ(WriteTime(img3), kJune + 60);
    EXPECT_EQ(WriteTime(img10), kJune + 120);
    EXPECT_EQ(WriteTime(below), kOld);
    ScriptedMessageBoxes undo({IDYES, IDOK}, true);
    mainDialog.OnUndoKey();
    for (const std::string& path : {img2, img3, img10}) {
        EXPECT_EQ(WriteTime(path), kOld) << path;
    }
}

// Only the chosen times change; the others keep their value to the nanosecond.
TEST_F(AdvancedDialogModelTest, OnlyTheCheckedTimesChange)
{
    const std::string file = MakeFile("tree/only.jpg");
    files.paths = {file};
    controls.checked[IDC_ADV_CREATED] = false;
    controls.checked[IDC_ADV_ACCESSED] = false;
    ScriptedMessageBoxes boxes({IDYES}, true);
    model.OnFilesButton();
    ASSERT_EQ(boxes.requests.size(), 1u);
    EXPECT_EQ(boxes.requests[0].text,
              "Die Zeiten von 1 Datei werden auf den 16.06.2003, 14:30:15 Uhr gesetzt.\nGesetzt wird nur: Geändert.");
    EXPECT_EQ(WriteTime(file), kJune);
    EXPECT_EQ(AccessTime(file), kOldAccess);
    EXPECT_EQ(LStat(file).st_atim.tv_nsec, 250);
}

// A field whose text is not exactly a whole number in its range refuses the command in one box
// that names the field and the range, before any chooser, and the focus goes to the field.
TEST_F(AdvancedDialogModelTest, AFieldOutsideItsRangeIsRefusedAndNothingIsChosenOrChanged)
{
    const std::string file = MakeFile("tree/a.jpg");
    files.paths = {file};
    folders.folder = dir / "tree";
    struct Case {
        TargetKind mode;
        unsigned control;
        const char* typed;
        const char* text;
    };
    const Case cases[] = {
        {TargetKind::Shift, IDC_ADV_HOURS, "24", "Im Feld „Stunden“ muss eine ganze Zahl von 0 bis 23 stehen, nicht „24“."},
        {TargetKind::Shift, IDC_ADV_MINUTES, "", "Im Feld „Minuten“ muss eine ganze Zahl von 0 bis 59 stehen, nicht „“."},
        {TargetKind::Shift, IDC_ADV_SECONDS, "1a", "Im Feld „Sekunden“ muss eine ganze Zahl von 0 bis 59 stehen, nicht „1a“."},
        {TargetKind::Shift, IDC_ADV_HOURS, "-1", "Im Feld „Stunden“ muss eine ganze Zahl von 0 bis 23 stehen, nicht „-1“."},
        {TargetKind::Shift, IDC_ADV_HOURS, " 1", "Im Feld „Stunden“ muss eine ganze Zahl von 0 bis 23 stehen, nicht „ 1“."},
        {TargetKind::Shift, IDC_ADV_DAYS, "100000", "Im Feld „Tage“ muss eine ganze Zahl von 0 bis 99.999 stehen, nicht „100000“."},
        {TargetKind::Shift, IDC_ADV_DAYS, "99999999999999999999999",
         "Im Feld „Tage“ muss eine ganze Zahl von 0 bis 99.999 stehen, nicht „99999999999999999999999“."},
        {TargetKind::Step, IDC_ADV_STRIDE, "0",
         "Im Feld „Sekunden je Datei“ muss eine ganze Zahl von 1 bis 2.147.483.647 stehen, nicht „0“."},
        {TargetKind::Step, IDC_ADV_STRIDE, "2147483648",
         "Im Feld „Sekunden je Datei“ muss eine ganze Zahl von 1 bis 2.147.483.647 stehen, nicht „2147483648“."},
        {TargetKind::Step, IDC_ADV_STRIDE, "1.5",
         "Im Feld „Sekunden je Datei“ muss eine ganze Zahl von 1 bis 2.147.483.647 stehen, nicht „1.5“."},
    };
    for (const Case& c : cases) {
        for (void (CAdvancedDialogModel::*command)() : {&CAdvancedDialogModel::OnFilesButton,
                                                        &CAdvancedDialogModel::OnFolderButton}) {
            SCOPED_TRACE(c.typed);
            controls.ChooseMode(c.mode);
            controls.texts[c.control] = c.typed;
            controls.focused = 0;
            ScriptedMessageBoxes boxes({}, false);
            (model.*command)();
            ASSERT_EQ(boxes.requests.size(), 1u);
            EXPECT_EQ(boxes.requests[0].text, std::string(c.text) + "\nEs wurde nichts geändert.");
            EXPECT_EQ(controls.focused, c.control);
            EXPECT_EQ(controls.texts[c.control], c.typed) << "the field keeps what was typed";
            controls.texts[c.control] = c.mode == TargetKind::Step ? "1" : "0";
        }
    }
    EXPECT_EQ(files.calls + folders.calls, 0);
    EXPECT_EQ(WriteTime(file), kOld);
    // The edges of each range are taken as typed.
    controls.ChooseMode(TargetKind::Shift);
    controls.texts[IDC_ADV_HOURS] = "23";
    controls.texts[IDC_ADV_MINUTES] = "59";
    controls.texts[IDC_ADV_SECONDS] = "059";
    ScriptedMessageBoxes boxes({IDYES}, true);
    model.OnFilesButton();
    EXPECT_EQ(WriteTime(file), kOld + 23 * 3600 + 59 * 60 + 59);
}

// Without a time or without a reference file, both commands refuse in one box before any chooser.
TEST_F(AdvancedDialogModelTest, NoTimeOrNoReferenceRefusesVisibly)
{
    const std::string file = MakeFile("tree/a.jpg");
    files.paths = {file};
    folders.folder = dir / "tree";
    struct Case {
        const char* name;
        TargetKind mode;
        bool anyTime;
        unsigned text;
    };
    const Case cases[] = {
        {"no time", TargetKind::Moment, false, IDS_ADV_NO_TIME_CHOSEN},
        {"no time, shift", TargetKind::Shift, false, IDS_ADV_NO_TIME_CHOSEN},
        {"no reference", TargetKind::Reference, true, IDS_ADV_NO_REFERENCE_CHOSEN},
    };
    for (const Case& c : cases) {
        for (void (CAdvancedDialogModel::*command)() : {&CAdvancedDialogModel::OnFilesButton,
                                                        &CAdvancedDialogModel::OnFolderButton}) {
            SCOPED_TRACE(c.name);
            model.ShowFields();
            controls.ChooseMode(c.mode);
            for (const unsigned id : {IDC_ADV_CREATED, IDC_ADV_MODIFIED, IDC_ADV_ACCESSED}) {
                controls.checked[id] = c.anyTime;
            }
            ScriptedMessageBoxes boxes({}, false);
            (model.*command)();
            ASSERT_EQ(boxes.requests.size(), 1u);
            EXPECT_EQ(boxes.requests[0].text, ResText(c.text));
        }
    }
    EXPECT_EQ(files.calls + folders.calls, 0);
    EXPECT_EQ(WriteTime(file), kOld);

    // A reference chooser that hands over two files keeps none of them.
    files.paths = {file, MakeFile("tree/b.jpg")};
    ScriptedMessageBoxes boxes({}, false);
    model.OnReferenceButton();
    ASSERT_EQ(boxes.requests.size(), 1u);
    EXPECT_EQ(boxes.requests[0].text, ResText(IDS_ADV_NO_REFERENCE_CHOSEN));
    EXPECT_FALSE(model.m_referencePath);
}

// A shift that would carry a time out of the storable span refuses that file, the run stops, and
// the file keeps its times.
TEST_F(AdvancedDialogModelTest, AShiftOutOfTheSpanRefusesTheFile)
{
    // A file of the year 30828, which only tmpfs and its kind hold: 99999 days later lies beyond
    // every file time.
    const auto tmpfs = TmpfsRoot();
    if (!tmpfs) {
        GTEST_SKIP() << "no tmpfs at /dev/shm, whose files hold times up to 30828";
    }
    const TempDir far(*tmpfs);
    constexpr std::int64_t kLate = 910692730084 - 86400;
    const std::string file = test::MakeFile(far / "a.jpg", "a", 0644, {kLate, 0, kLate, 0});
    files.paths = {file};
    controls.ChooseMode(TargetKind::Shift);
    controls.texts[IDC_ADV_DAYS] = "99999";
    ScriptedMessageBoxes boxes({IDYES}, false);
    model.OnFilesButton();
    ASSERT_EQ(boxes.requests.size(), 2u);
    EXPECT_NE(boxes.requests[1].text.find("außerhalb des Zeitraums"), std::string::npos) << boxes.requests[1].text;
    EXPECT_EQ(WriteTime(file), kLate);
}

// Aufnahmedatum: each real photo of the folder gets the moment its camera recorded, a file
// without a date keeps its times, and the box at the end of the run counts it; the main
// dialog's undo takes the run back.
TEST_F(AdvancedDialogModelTest, ThePhotoDateGivesEachPhotoItsOwnAndCountsTheOthersInTheLastBox)
{
    const std::string convert = FindProgram("convert");
    const std::string exiv2 = FindProgram("exiv2");
    if (convert.empty() || exiv2.empty()) {
        GTEST_SKIP() << "ImageMagick's convert or the exiv2 program is missing: no photos to make";
    }
    const std::string dated = dir / "tree/IMG_1.jpg";
    const std::string undated = dir / "tree/IMG_2.jpg";
    for (const std::string& photo : {dated, undated}) {
        ASSERT_EQ(RunProcess({convert, "-size", "8x8", "xc:red", photo}), 0) << photo;
    }
    ASSERT_EQ(RunProcess({exiv2, "-M", "set Exif.Photo.DateTimeOriginal 2003:06:16 14:30:15", dated}), 0);
    for (const std::string& photo : {dated, undated}) {
        SetTimes(photo, kOldAccess, 250, kOld, 125);
    }
    const std::string text = MakeFile("tree/notes.txt");
    controls.ChooseMode(TargetKind::PhotoDate);
    model.ReadFields();
    folders.folder = dir / "tree";
    {
        ScriptedMessageBoxes boxes({IDYES, IDNO, IDOK}, true);
        model.OnFolderButton();
        ASSERT_EQ(boxes.requests.size(), 3u);
        EXPECT_EQ(boxes.requests[0].text,
                  "Die Zeiten aller Dateien in dem Verzeichnis werden auf das Aufnahmedatum jedes Fotos gesetzt. "
                  "Dateien ohne Aufnahmedatum bleiben unverändert.\n" + dir / "tree");
        EXPECT_EQ(boxes.requests[2].text,
                  "1 Datei wurde gestempelt: 1 nach den Metadaten.\n2 Dateien ohne Aufnahmedatum wurden übergangen.");
    }
    EXPECT_EQ(WriteTime(dated), kJune);
    EXPECT_EQ(AccessTime(dated), kJune);
    for (const std::string& path : {undated, text}) {
        EXPECT_EQ(WriteTime(path), kOld) << path;
        EXPECT_EQ(LStat(path).st_mtim.tv_nsec, 125) << path;
    }
    ScriptedMessageBoxes undo({IDYES, IDOK}, true);
    mainDialog.OnUndoKey();
    ASSERT_EQ(undo.requests.size(), 2u);
    EXPECT_NE(undo.requests[0].text.find("Aufnahmedatum"), std::string::npos) << undo.requests[0].text;
    EXPECT_EQ(WriteTime(dated), kOld);
    EXPECT_EQ(LStat(dated).st_mtim.tv_nsec, 125);
    EXPECT_EQ(AccessTime(dated), kOldAccess);
}

// The photo mode with the sources ranked in its fields: each file takes its moment from the first
// ranked source that has one, a source left empty is not asked, a day alone gets the time of the
// main dialog's picker, the closing box counts by source, and the undo gives every file back its
// times to the nanosecond. A rank out of range, a rank twice or none at all is refused in a box.
TEST_F(AdvancedDialogModelTest, ThePhotoModeTakesEachFilesMomentFromItsRankedSourcesAndCountsThem)
{
    if (const std::string missing = MomentFileSet::MissingTool(); !missing.empty()) {
        GTEST_SKIP() << missing;
    }
    const MomentFileSet set(dir / "tree");
    std::map<std::string, std::pair<timespec, timespec>> before;
    for (const MomentFile& file : set.Files()) {
        const struct stat held = LStat(dir / ("tree/" + file.name));
        before[file.name] = {held.st_atim, held.st_mtim};
    }
    controls.ChooseMode(TargetKind::PhotoDate);
    folders.folder = dir / "tree";
    struct Refused {
        std::array<const char*, 4> ranks;  // metadata, video, sidecar, name
        std::string said;
        unsigned focused;
    };
    const Refused refused[] = {
        {{"1", "5", "", ""}, "Im Feld „Rang: Video“ muss eine ganze Zahl von 1 bis 4 stehen, nicht „5“.",
         IDC_ADV_RANK_VIDEO},
        {{"2", "", "2", ""}, "Die Quellen „Metadaten“ und „Begleitdatei“ haben beide den Rang 2.", IDC_ADV_RANK_SIDECAR},
        {{"", "", "", ""}, "Es ist keine Quelle für das Aufnahmedatum gewählt.", 0},
    };
    const unsigned rankFields[] = {IDC_ADV_RANK_METADATA, IDC_ADV_RANK_VIDEO, IDC_ADV_RANK_SIDECAR, IDC_ADV_RANK_NAME};
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.said);
        for (std::size_t i = 0; i < 4; ++i) {
            controls.texts[rankFields[i]] = r.ranks[i];
        }
        controls.focused = 0;
        ScriptedMessageBoxes boxes({IDOK, IDOK}, true);
        model.OnFolderButton();
        ASSERT_FALSE(boxes.requests.empty());
        EXPECT_EQ(boxes.requests.back().text.rfind(r.said, 0), 0u) << boxes.requests.back().text;
        EXPECT_EQ(controls.focused, r.focused);
    }
    for (const MomentFile& file : set.Files()) {
        const struct stat held = LStat(dir / ("tree/" + file.name));
        EXPECT_EQ(held.st_mtim.tv_nsec, before[file.name].second.tv_nsec) << file.name << " touched by a refusal";
    }

    // The name first, then the metadata and the sidecar; the movies' boxes are not asked.
    const char* ranks[] = {"2", "", "3", "1"};
    for (std::size_t i = 0; i < 4; ++i) {
        controls.texts[rankFields[i]] = ranks[i];
    }
    {
        ScriptedMessageBoxes boxes({IDYES, IDNO, IDOK}, true);
        model.OnFolderButton();
        ASSERT_EQ(boxes.requests.size(), 3u);
        EXPECT_EQ(boxes.requests[2].text,
                  "6 Dateien wurden gestempelt: 1 nach den Metadaten, 1 nach der Begleitdatei und 4 nach dem "
                  "Dateinamen.\n5 Dateien ohne Aufnahmedatum wurden übergangen.");
    }
    const std::map<std::string, std::int64_t> stamped = {
        {"IMG_20230615_143015.jpg", 1686832215}, {"photo.jpg", 1563089405},
        {"export.jpg", 1686832215},              {"PXL_20230615_123015123.jpg", 1686832215},
        {"Screenshot_20230615-143015.png", 1686832215},
        {"IMG-20230615-WA0001.jpg", 1686832215},  // the day at the picker's 14:30:15
    };
    for (const MomentFile& file : set.Files()) {
        SCOPED_TRACE(file.name);
        const auto it = stamped.find(file.name);
        const struct stat held = LStat(dir / ("tree/" + file.name));
        if (it == stamped.end()) {
            EXPECT_EQ(held.st_mtim.tv_sec, before[file.name].second.tv_sec);
            EXPECT_EQ(held.st_mtim.tv_nsec, before[file.name].second.tv_nsec);
        } else {
            EXPECT_EQ(held.st_mtim.tv_sec, it->second);
            EXPECT_EQ(held.st_atim.tv_sec, it->second);
        }
    }
    ScriptedMessageBoxes undo({IDYES, IDOK}, true);
    mainDialog.OnUndoKey();
    ASSERT_EQ(undo.requests.size(), 2u);
    for (const MomentFile& file : set.Files()) {
        const struct stat held = LStat(dir / ("tree/" + file.name));
        EXPECT_EQ(held.st_atim.tv_sec, before[file.name].first.tv_sec) << file.name;
        EXPECT_EQ(held.st_atim.tv_nsec, before[file.name].first.tv_nsec) << file.name;
        EXPECT_EQ(held.st_mtim.tv_sec, before[file.name].second.tv_sec) << file.name;
        EXPECT_EQ(held.st_mtim.tv_nsec, before[file.name].second.tv_nsec) << file.name;
    }
}

}  // namespace
}  // namespace chronak::test
