/*
 * Redirects the program's import slots for a few kernel32 functions to wrappers that count a call
 * and hand it to the system. The constructor saves each slot's address and points the slot at its
 * wrapper; the destructor puts the address back. Counts and saved addresses are global to the
 * program, so the code needs one counter object at a time: a second would save a wrapper's address
 * as the system's.
 */
#include "tests/win32/win32_call_counter.h"

#include <windows.h>

#include <atomic>
#include <cstring>

namespace chronak::test {

namespace {

// The values index kNames, g_calls, g_system and kCounters alike. A new function goes before
// kCountedFunctions, which is the array size, and at the same position in kNames and kCounters.
enum Counted { kGetVolumeInformationW, kGetVolumeInformationByHandleW, kGetFileInformationByHandle,
               kFindFirstFileExW, kFindClose, kCountedFunctions };

constexpr const char* kNames[kCountedFunctions] = {"GetVolumeInformationW", "GetVolumeInformationByHandleW",
                                                   "GetFileInformationByHandle", "FindFirstFileExW", "FindClose"};

std::atomic<unsigned> g_calls[kCountedFunctions];
void* g_system[kCountedFunctions];

template <Counted which, typename Function>
Function System()
{
    // Counted before the call is made, so calls that fail count too. The saved address is used
    // because a call by name from here would go through the redirected slot and back into the
    // wrapper.
    ++g_calls[which];
    return reinterpret_cast<Function>(g_system[which]);
}

BOOL WINAPI CountedGetVolumeInformationW(LPCWSTR root, LPWSTR name, DWORD nameSize, LPDWORD serial,
                                         LPDWORD length, LPDWORD flags, LPWSTR system, DWORD systemSize)
{
    return System<kGetVolumeInformationW, decltype(&::GetVolumeInformationW)>()(root, name, nameSize, serial, length,
                                                                                flags, system, systemSize);
}

BOOL WINAPI CountedGetVolumeInformationByHandleW(HANDLE file, LPWSTR name, DWORD nameSize, LPDWORD serial,
                                                 LPDWORD length, LPDWORD flags, LPWSTR system, DWORD systemSize)
{
    return System<kGetVolumeInformationByHandleW, decltype(&::GetVolumeInformationByHandleW)>()(
        file, name, nameSize, serial, length, flags, system, systemSize);
}

BOOL WINAPI CountedGetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION info)
{
    return System<kGetFileInformationByHandle, decltype(&::GetFileInformationByHandle)>()(file, info);
}

HANDLE WINAPI CountedFindFirstFileExW(LPCWSTR pattern, FINDEX_INFO_LEVELS level, LPVOID found,
                                      FINDEX_SEARCH_OPS search, LPVOID filter, DWORD flags)
{
    return System<kFindFirstFileExW, decltype(&::FindFirstFileExW)>()(pattern, level, found, search, filter, flags);
}

BOOL WINAPI CountedFindClose(HANDLE find)
{
    return System<kFindClose, decltype(&::FindClose)>()(find);
}

void* const kCounters[kCountedFunctions] = {
    reinterpret_cast<void*>(&CountedGetVolumeInformationW), reinterpret_cast<void*>(&CountedGetVolumeInformationByHandleW),
    reinterpret_cast<void*>(&CountedGetFileInformationByHandle), reinterpret_cast<void*>(&CountedFindFirstFileExW),
    reinterpret_cast<void*>(&CountedFindClose)};

// The program's import slot of each counted function of kernel32, or none.
void** ImportSlot(Counted which)
{
    // A null name gives the executable's own base, so calls made from inside other DLLs are not
    // counted. The table's offsets are relative to this base.
    auto* base = reinterpret_cast<BYTE*>(::GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* dll = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); dll->Name != 0;
         ++dll) {
        if (_stricmp(reinterpret_cast<const char*>(base + dll->Name), "kernel32.dll") != 0) {
            continue;
        }
        // The two arrays run in parallel: the first keeps the names, while the loader has filled
        // the second with addresses. The third name therefore belongs to the third slot.
        const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + dll->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + dll->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            // An import by ordinal has no name record, so its value must not be used as an offset
            // to one.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) {
                continue;
            }
            const auto* named = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(named->Name), kNames[which]) == 0) {
                return reinterpret_cast<void**>(&slots->u1.Function);
            }
        }
    }
    return nullptr;
}

void Point(void** slot, void* to)
{
    // Import slots are usually read-only once the program is loaded, and a plain write would
    // fault. The old protection is kept here and restored after the write.
    DWORD protection = 0;
    ::VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection);
    *slot = to;
    ::VirtualProtect(slot, sizeof *slot, protection, &protection);
}

}  // namespace

SystemCallCounter::SystemCallCounter()
{
    m_counting = true;
    for (int which = 0; which < kCountedFunctions; ++which) {
        g_calls[which] = 0;
        void** slot = ImportSlot(Counted(which));
        if (slot == nullptr) {
            // One missing slot makes Counting() false, but the other functions still count; the
            // missing one stays at 0 in Calls().
            m_counting = false;
            continue;
        }
        // Saved before the slot is redirected, since another thread may call through it at once
        // and the wrapper needs the address.
        g_system[which] = *slot;
        Point(slot, kCounters[which]);
    }
}

SystemCallCounter::~SystemCallCounter()
{
    for (int which = 0; which < kCountedFunctions; ++which) {
        // A slot that no longer leads to the wrapper was changed by someone else since, and is
        // left as it is.
        if (void** slot = ImportSlot(Counted(which)); slot != nullptr && *slot == kCounters[which]) {
            Point(slot, g_system[which]);
        }
    }
}

std::map<std::string, unsigned> SystemCallCounter::Calls() const
{
    std::map<std::string, unsigned> calls;
    for (int which = 0; which < kCountedFunctions; ++which) {
        // Functions that were not called appear with 0.
        calls[kNames[which]] = g_calls[which];
    }
    return calls;
}

}  // namespace chronak::test
