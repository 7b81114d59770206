// The program's state storage on Windows, on real files in a profile folder whose name is not
// ASCII: a path passed through the ANSI code page anywhere would miss it.
#include <windows.h>
#include <aclapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "platform/api/file_system.h"
#include "platform/api/state_storage.h"
#include "tests/support/state_home.h"
#include "tests/win32/win32_test_support.h"

namespace chronak::test {
namespace {

// Both the tests' own writer and the holder process write this text. For the holder it travels
// inside a quoted command-line argument, so it must contain no double quote.
constexpr char kLine[] = "chronak-journal 2 started 1765705974 moment 1055766615\n";

class Win32StateStorageTest : public ::testing::Test {
protected:
    // The order of these members matters: local is built from profile, and stateHome from local.
    // Members end in reverse, so stateHome is gone before profile removes the folders it points
    // into.
    TempDir profile;
    std::string local = profile / "users/Jürgen Groß/AppData/Local";
    ScopedStateHome stateHome{local};
    IStateStorage& storage = StateStorage();
    std::string folder;

    void SetUp() override
    {
        // CreateDirectoryW makes only the last component of a path, so the parents are made one by
        // one from the outside in. Only local is left for the call after the loop.
        for (const char* part : {"/users", "/users/Jürgen Groß", "/users/Jürgen Groß/AppData"}) {
            MakeFolder(profile.path() + part);
        }
        MakeFolder(local);
        folder = storage.Folder();
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on this
        // exact path.
        ASSERT_EQ(folder, local + "/Chronak");
    }

    // The names are compared byte for byte as UTF-8, so a name that lost its umlauts on the way
    // through the listing is not found.
    bool Listed(const std::string& name)
    {
        const auto names = storage.List(folder);
        return std::find(names.begin(), names.end(), name) != names.end();
    }

    // The whole file through a reader, in pieces smaller than it.
    static std::string ReadAll(IStateFileReader& reader)
    {
        // The length of the text so far is the next offset. The 55 bytes of kLine come as seven
        // pieces of 7 and one of 6 when each read fills its piece; the read at offset 55 then
        // gives 0 and ends the loop. A negative result is reported as a failure and ends it too.
        std::string text;
        char piece[7];
        for (;;) {
            const std::int64_t read = reader.ReadAt(text.size(), piece);
            EXPECT_GE(read, 0);
            if (read <= 0) {
                return text;
            }
            text.append(piece, static_cast<std::size_t>(read));
        }
    }

    // Answers only the state: the reader ends on return, so the probe leaves no handle on the
    // file. It also checks that a reader comes back exactly when the state is Opened. The state
    // starts as Failed, so an Open that forgot to set it would not pass for a success.
    StateFileState OpenState(const std::string& path)
    {
        StateFileState state = StateFileState::Failed;
        const auto reader = storage.Open(path, state);
        EXPECT_EQ(reader != nullptr, state == StateFileState::Opened);
        return state;
    }
};

TEST_F(Win32StateStorageTest, TheFolderIsMadeInTheProfileAndNowhereWithoutOne)
{
    const DWORD attributes = GetFileAttributesW(Wide(folder).c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << GetLastError();
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(storage.Folder(), folder);  // there already
    WriteFile(profile / "a file", "");
    // With no home at all, or with a plain file where the home should be, there is nowhere to make
    // the folder, and the answer must be an empty path.
    for (const std::string& home : {std::string(), profile / "a file"}) {
        SCOPED_TRACE(home);
        const ScopedStateHome elsewhere(home);
        EXPECT_EQ(StateStorage().Folder(), "");
    }
}

TEST_F(Win32StateStorageTest, AFileIsInUseWhileItsWriterLivesAndReadsBackWhole)
{
    const std::string name = "run-Grüße.journal";
    const std::string path = folder + "/" + name;
    const std::string more = "1:2 3.000000000 4.000000000 5.000000000 6.000000000 7.000000000 - C:/ä\n";
    {
        // The writer lives only in this block. Its end closes the file, which is what turns InUse
        // into Opened below.
        auto writer = storage.Create(path);
        ASSERT_TRUE(writer);
        EXPECT_FALSE(storage.Create(path)) << "made twice";
        ASSERT_TRUE(writer->Append(kLine));
        EXPECT_TRUE(Listed(name));
        EXPECT_EQ(OpenState(path), StateFileState::InUse);
        ASSERT_TRUE(writer->Append(more));
        EXPECT_EQ(OpenState(path), StateFileState::InUse);
    }
    StateFileState state = StateFileState::Failed;
    const auto reader = storage.Open(path, state);
    ASSERT_EQ(state, StateFileState::Opened);
    ASSERT_TRUE(reader);
    // Sizes are in bytes, not characters: kLine has 55 and more has 72, its ä counting as two in
    // UTF-8, which makes 127.
    EXPECT_EQ(reader->Size(), std::string(kLine).size() + more.size());
    EXPECT_EQ(ReadAll(*reader), kLine + more);
    char beyond[4];
    // A read that starts past the end gives 0 like one at the end, not an error.
    EXPECT_EQ(reader->ReadAt(reader->Size() + 100, beyond), 0);
    // A reader stands in the way of no other reader, and of no one that tells whether it is in use.
    EXPECT_EQ(OpenState(path), StateFileState::Opened);
}

TEST_F(Win32StateStorageTest, AFileAnotherProcessWritesIsInUseUntilThatProcessEnds)
{
    const std::string path = folder + "/run-über.journal";
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "writer killed" : "writer closed the file");
        {
            // The block's end lets the holder go and waits for it. In the second pass Kill has
            // already ended the process, and the system closes the file in its place.
            FileHolderProcess writer(path, kLine);
            ASSERT_TRUE(writer.Holds());
            EXPECT_TRUE(Listed("run-über.journal"));
            EXPECT_EQ(OpenState(path), StateFileState::InUse);
            if (killed) {
                writer.Kill();
            }
        }
        StateFileState state = StateFileState::Failed;
        const auto reader = storage.Open(path, state);
        ASSERT_EQ(state, StateFileState::Opened);
        EXPECT_EQ(reader->Size(), std::string(kLine).size());
        EXPECT_EQ(ReadAll(*reader), kLine);
        // The second pass creates a file of the same name, and Create refuses one that exists, so
        // the first must go.
        ASSERT_TRUE(storage.Remove(path));
    }
}

TEST_F(Win32StateStorageTest, WhatTheProgramDidNotWriteIsNotAFile)
{
    // The name looks like a journal's, so only the kind of the entry can tell it apart.
    const std::string journalFolder = folder + "/run-ordner.journal";
    MakeFolder(journalFolder);
    EXPECT_EQ(OpenState(journalFolder), StateFileState::NotAFile);
    // A device: the null device answers every open, and is no file on a disk.
    EXPECT_EQ(OpenState("//./NUL"), StateFileState::NotAFile);
    // Windows has different errors for a missing file and for a missing folder on the way to it;
    // both must come out as Missing.
    EXPECT_EQ(OpenState(folder + "/run-missing.journal"), StateFileState::Missing);
    EXPECT_EQ(OpenState(folder + "/no folder/run.journal"), StateFileState::Missing);
}

TEST_F(Win32StateStorageTest, RenameNeverReplacesAndRemoveTakesOnlyFiles)
{
    const std::string first = folder + "/run-eins.journal", second = folder + "/run-zwei.journal";
    // Each writer ends with its pass, so neither file is in use when the renaming starts.
    for (const auto& [path, text] : {std::pair{first, "eins"}, std::pair{second, "zwei"}}) {
        auto file = storage.Create(path);
        ASSERT_TRUE(file);
        ASSERT_TRUE(file->Append(text));
    }
    EXPECT_FALSE(storage.Rename(first, second));
    // Without a reader the state's number takes the place of the content, so a failed comparison
    // shows why the file could not be opened and no null reader is used.
    const auto contentOf = [this](const std::string& path) {
        StateFileState state = StateFileState::Failed;
        const auto reader = storage.Open(path, state);
        return reader ? ReadAll(*reader) : "state " + std::to_string(static_cast<int>(state));
    };
    EXPECT_EQ(contentOf(first), "eins");
    EXPECT_EQ(contentOf(second), "zwei");

    // A reader of the file stands in the way of neither.
    StateFileState state = StateFileState::Failed;
    auto reader = storage.Open(first, state);
    ASSERT_TRUE(reader);
    const std::string renamed = folder + "/run-eins.rückgängig";
    ASSERT_TRUE(storage.Rename(first, renamed)) << GetLastError();
    // An open handle belongs to the file and not to its name, so the old reader goes on reading
    // after the rename.
    EXPECT_EQ(ReadAll(*reader), "eins");
    EXPECT_EQ(contentOf(renamed), "eins");
    EXPECT_EQ(OpenState(first), StateFileState::Missing);
    EXPECT_TRUE(Listed("run-eins.rückgängig"));
    EXPECT_FALSE(Listed("run-eins.journal"));

    ASSERT_TRUE(storage.Remove(renamed)) << GetLastError();
    EXPECT_EQ(ReadAll(*reader), "eins");
    // Windows may keep a deleted file's name until the last handle on it closes, so the reader
    // goes before the name is looked up.
    reader.reset();
    EXPECT_EQ(OpenState(renamed), StateFileState::Missing);
    EXPECT_FALSE(storage.Remove(renamed));
    const std::string subfolder = folder + "/run-ordner.journal";
    MakeFolder(subfolder);
    EXPECT_FALSE(storage.Remove(subfolder));
    EXPECT_NE(GetFileAttributesW(Wide(subfolder).c_str()), INVALID_FILE_ATTRIBUTES);
    // What is left is the second file and the subfolder: the listing gives folders too, and it is
    // for Open to tell them apart.
    EXPECT_EQ(storage.List(folder).size(), 2u);
    EXPECT_TRUE(Listed("run-zwei.journal"));
    EXPECT_TRUE(Listed("run-ordner.journal"));
    EXPECT_TRUE(storage.List(folder + "/missing").empty());
}

// The walk passes over the state folder by the identity the back-end gives the files it reaches.
TEST_F(Win32StateStorageTest, TheFolderIsTheFileTheBackEndReaches)
{
    FileIdentity identity;
    ASSERT_TRUE(storage.FolderIdentity(folder, identity));
    FileRecord reached;
    ASSERT_TRUE(DefaultFileSystem().ReadSavedTimes(nullptr, folder, EntryMemo{}, reached)) << GetLastError();
    EXPECT_EQ(identity, reached.identity);
    FileIdentity spelledOtherwise;
    // A dot component, capital letters and a closing slash still lead to the same folder, so
    // identity must not depend on the spelling.
    ASSERT_TRUE(storage.FolderIdentity(local + "/./CHRONAK/", spelledOtherwise));
    EXPECT_EQ(spelledOtherwise, identity);
    FileIdentity parent;
    ASSERT_TRUE(storage.FolderIdentity(local, parent));
    EXPECT_NE(parent, identity);
    EXPECT_FALSE(storage.FolderIdentity(local + "/missing", parent));
}

// The undo's lock: one holder at a time, the next once the first has let go.
TEST_F(Win32StateStorageTest, TheUndosLockHasOneHolderAtATime)
{
    const std::string lock = folder + "/undo.lock";
    StateFileState first = StateFileState::Failed;
    auto held = storage.Lock(lock, first);
    ASSERT_TRUE(held);
    EXPECT_EQ(first, StateFileState::Opened);
    StateFileState second = StateFileState::Failed;
    EXPECT_FALSE(storage.Lock(lock, second));
    EXPECT_EQ(second, StateFileState::InUse);
    held.reset();
    // The state still says InUse from the refused attempt, so Opened can only come from this call.
    // The lock it returns is dropped at the end of the statement.
    EXPECT_TRUE(storage.Lock(lock, second));
    EXPECT_EQ(second, StateFileState::Opened);
}

// A state folder another owner has may hold journals this user's runs never wrote: it is not used.
TEST_F(Win32StateStorageTest, AFolderOfAnotherOwnerIsNotUsed)
{
    EXPECT_EQ(storage.UntrustedFolder(), "");
    PSID system = nullptr;
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    ASSERT_TRUE(AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system));
    // SetNamedSecurityInfoW takes a pointer to writable text, hence a string of its own that is
    // not const.
    std::wstring wide = Wide(folder);
    const DWORD set = SetNamedSecurityInfoW(wide.data(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, system, nullptr,
                                            nullptr, nullptr);
    FreeSid(system);
    // Giving a folder to another owner needs a privilege that an ordinary user lacks, so a refusal
    // skips the test.
    if (set != ERROR_SUCCESS) {
        GTEST_SKIP() << "the folder takes no other owner here (error " << set << ")";
    }
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(GetNamedSecurityInfoW(wide.data(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                                    nullptr, &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    // The owner points into the descriptor, so it must be looked at before LocalFree and is not
    // freed by itself.
    const bool systemOwns = IsWellKnownSid(owner, WinLocalSystemSid);
    LocalFree(descriptor);
    if (!systemOwns) {
        GTEST_SKIP() << "the system takes the new owner but reports this user as the owner all the same (as Wine "
                        "does): the check of the owner cannot be seen here";
    }
    EXPECT_EQ(storage.Folder(), "");
    EXPECT_EQ(storage.UntrustedFolder(), folder);
}

}  // namespace
}  // namespace chronak::test
