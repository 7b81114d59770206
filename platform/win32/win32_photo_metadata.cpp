// The date tags of a photo through the Windows Imaging Component's metadata query reader, from
// the bytes of a handle this file opens itself.
#include <windows.h>
#include <objbase.h>
#include <propidl.h>
#include <wincodec.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/api/photo_metadata.h"
#include "platform/win32/wide_text.h"

namespace chronak {

namespace {

template <typename Interface>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr()
    {
        if (m_p != nullptr) {
            m_p->Release();
        }
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    Interface* operator->() const { return m_p; }
    Interface* Get() const { return m_p; }
    Interface** Out() { return &m_p; }

private:
    Interface* m_p = nullptr;
};

// COM for this thread while a read lasts, unless the thread has it already (in either model).
class ComScope {
public:
    ComScope() : m_result(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ~ComScope()
    {
        if (SUCCEEDED(m_result)) {
            ::CoUninitialize();
        }
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    bool Usable() const { return SUCCEEDED(m_result) || m_result == RPC_E_CHANGED_MODE; }

private:
    HRESULT m_result;
};

// A regular file opened for reading, others may go on reading and writing it; a link (a reparse
// point) is opened as itself and refused, and so is anything but a file on a disk. The reads
// leave its last-access time as it was (a run may be told to keep it): the handle asks the
// system not to move it, and where the system moved it all the same it is put back at the end.
class PhotoFile {
public:
    explicit PhotoFile(const std::string& path)
    {
        std::wstring wide;
        if (!win32::WidePath(path, wide)) {
            return;
        }
        constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
        constexpr DWORD kFlags = FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN;
        m_file = ::CreateFileW(wide.c_str(), GENERIC_READ | FILE_WRITE_ATTRIBUTES, kShare, nullptr, OPEN_EXISTING,
                               kFlags, nullptr);
        if (m_file == INVALID_HANDLE_VALUE) {
            m_file = ::CreateFileW(wide.c_str(), GENERIC_READ, kShare, nullptr, OPEN_EXISTING, kFlags, nullptr);
        } else {
            m_keepsAccessTime = ::GetFileTime(m_file, nullptr, &m_accessBefore, nullptr) != FALSE;
        }
        if (m_file == INVALID_HANDLE_VALUE) {
            return;
        }
        BY_HANDLE_FILE_INFORMATION info{};
        if (::GetFileType(m_file) != FILE_TYPE_DISK || !::GetFileInformationByHandle(m_file, &info) ||
            (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
            Close();
            return;
        }
        if (m_keepsAccessTime) {
            // All ones: the reads through this handle leave the last-access time as it is.
            const FILETIME keep{0xFFFFFFFF, 0xFFFFFFFF};
            ::SetFileTime(m_file, nullptr, &keep, nullptr);
        }
    }
    ~PhotoFile() { Close(); }
    PhotoFile(const PhotoFile&) = delete;
    PhotoFile& operator=(const PhotoFile&) = delete;

    HANDLE Get() const { return m_file; }

private:
    void Close()
    {
        if (m_file == INVALID_HANDLE_VALUE) {
            return;
        }
        FILETIME access{};
        if (m_keepsAccessTime && ::GetFileTime(m_file, nullptr, &access, nullptr) &&
            (access.dwLowDateTime != m_accessBefore.dwLowDateTime ||
             access.dwHighDateTime != m_accessBefore.dwHighDateTime)) {
            ::SetFileTime(m_file, nullptr, &m_accessBefore, nullptr);
        }
        ::CloseHandle(m_file);
        m_file = INVALID_HANDLE_VALUE;
    }

    HANDLE m_file = INVALID_HANDLE_VALUE;
    bool m_keepsAccessTime = false;
    FILETIME m_accessBefore{};
};

// Reads on from where bytes ends until it holds up to limit bytes or the file ends.
bool ReadUpTo(HANDLE file, std::vector<unsigned char>& bytes, std::size_t limit)
{
    while (bytes.size() < limit) {
        const std::size_t had = bytes.size();
        bytes.resize(std::min(limit, had + kPhotoFirstLook));
        DWORD got = 0;
        if (!::ReadFile(file, bytes.data() + had, static_cast<DWORD>(bytes.size() - had), &got, nullptr)) {
            bytes.resize(had);
            return false;
        }
        bytes.resize(had + got);
        if (got == 0) {
            return true;
        }
    }
    return true;
}

// The text of an ASCII tag at the query; none where the photo has none or another type there.
std::optional<std::string> TagText(IWICMetadataQueryReader* reader, const wchar_t* query)
{
    PROPVARIANT value;
    ::PropVariantInit(&value);
    if (FAILED(reader->GetMetadataByName(query, &value))) {
        return std::nullopt;
    }
    std::optional<std::string> text;
    if (value.vt == VT_LPSTR && value.pszVal != nullptr) {
        text = std::string(value.pszVal);
    } else if (value.vt == VT_LPWSTR && value.pwszVal != nullptr) {
        std::string converted;
        if (win32::Utf8FromWide(value.pwszVal, converted)) {
            text = converted;
        }
    }
    ::PropVariantClear(&value);
    return text;
}

// The tags of the bytes as the factory's decoders read them; false when none reads them as an image.
bool TagsOf(IWICImagingFactory* factory, std::vector<unsigned char>& bytes, PhotoDateTags& tags)
{
    tags = {};
    ComPtr<IWICStream> stream;
    if (FAILED(factory->CreateStream(stream.Out())) ||
        FAILED(stream->InitializeFromMemory(bytes.data(), static_cast<DWORD>(bytes.size())))) {
        return false;
    }
    ComPtr<IWICBitmapDecoder> decoder;
    if (FAILED(factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                                decoder.Out()))) {
        return false;
    }
    ComPtr<IWICBitmapFrameDecode> frame;
    ComPtr<IWICMetadataQueryReader> reader;
    if (FAILED(decoder->GetFrame(0, frame.Out())) || FAILED(frame->GetMetadataQueryReader(reader.Out()))) {
        return false;
    }
    // A JPEG keeps its Exif in the APP1 segment, a TIFF in its first directory.
    for (const std::wstring prefix : {L"/app1/ifd/exif", L"/ifd/exif"}) {
        tags.original = TagText(reader.Get(), (prefix + L"/{ushort=36867}").c_str());
        tags.digitized = TagText(reader.Get(), (prefix + L"/{ushort=36868}").c_str());
        tags.originalOffset = TagText(reader.Get(), (prefix + L"/{ushort=36881}").c_str());
        tags.digitizedOffset = TagText(reader.Get(), (prefix + L"/{ushort=36882}").c_str());
        if (tags != PhotoDateTags{}) {
            break;
        }
    }
    return true;
}

class WicPhotoMetadata final : public IPhotoMetadata {
public:
    // Windows reaches a file by its path alone: the folder's listing is not needed.
    bool ReadDateTags(HANDLE, const std::string& path, PhotoDateTags& tags) override
    {
        tags = {};
        const ComScope com;
        if (!com.Usable()) {
            return false;
        }
        const PhotoFile file(path);
        if (file.Get() == INVALID_HANDLE_VALUE) {
            return false;
        }
        // One factory for both looks at the file.
        ComPtr<IWICImagingFactory> factory;
        if (FAILED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                      reinterpret_cast<void**>(factory.Out())))) {
            return false;
        }
        // The component knows a format only by decoding it: the tags' read tells.
        const auto known = [](const std::vector<unsigned char>&) { return true; };
        return ReadTagsInTwoLooks(
            [&file](std::vector<unsigned char>& bytes, std::size_t limit) { return ReadUpTo(file.Get(), bytes, limit); },
            known,
            [&factory](std::vector<unsigned char>& bytes, PhotoDateTags& found) {
                return TagsOf(factory.Get(), bytes, found);
            },
            tags);
    }
};

}  // namespace

IPhotoMetadata& DefaultPhotoMetadata()
{
    static WicPhotoMetadata metadata;
    return metadata;
}

}  // namespace chronak
