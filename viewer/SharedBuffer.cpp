/*
 * Keeps the viewer's mapped buffers in the global list under keys that ignore letter case.
 * CreateSharedBuffer maps the product's mapping object and appends an entry, ReadSharedBuffer
 * copies a buffer's text out, and FreeSharedBuffer unmaps the view, closes the handle and drops
 * the entry. The list must exist before any of these runs. Appending does not look for an existing
 * key, and lookups return the first match, so a later entry with the same key is reached only
 * after the earlier one is freed.
 */
#include "SharedBuffer.h"

#include <algorithm>
#include <cstring>

#include <QString>

#include "Product.h"

TSharedBufferList* SharedBufferList = nullptr;

namespace {

bool IsAscii(const std::string& s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool SameKey(const std::string& a, const std::string& b) {
    // Keys are looked up for every message: ASCII keys are compared without conversions.
    if (IsAscii(a) && IsAscii(b))
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(),
                          [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
    // Keys that are not pure ASCII are decoded from UTF-8 and compared with Qt's case-insensitive
    // comparison.
    return QString::fromUtf8(a.data(), qsizetype(a.size()))
               .compare(QString::fromUtf8(b.data(), qsizetype(b.size())), Qt::CaseInsensitive) == 0;
}

}  // namespace

int TSharedBufferList::IndexOf(const std::string& key) const {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (SameKey(entries_[i].first, key)) return int(i);
    }
    return -1;
}

bool CreateSharedBuffer(const std::string& key, std::int32_t size) {
    // Zero and negative sizes are turned away before the cast to an unsigned size, where they
    // would wrap.
    if (size <= 0) return false;
    plat::HANDLE h = plat::CreateFileMapping(product::kMappingName, std::uint32_t(size));
    void* view = plat::MapViewOfFile(h);
    if (!view) {
        if (h) plat::CloseHandle(h);
        return false;
    }
    auto* ref = new TRef;
    ref->View = view;
    ref->MapHandle = h;
    ref->Size = size;
    ref->ViewSize = std::min<std::size_t>(std::size_t(size), plat::MappingSize(h));
    SharedBufferList->Append(key, ref);
    return true;
}

void ReadSharedBuffer(const std::string& key, std::string& text) {
    const int index = SharedBufferList->IndexOf(key);
    if (index < 0) return;
    const TRef* ref = SharedBufferList->RefAt(index);
    const auto* bytes = static_cast<const char*>(ref->View);
    // The byte at offset 0 belongs to the client and is never read.
    if (ref->ViewSize <= 1) {
        text.clear();
        return;
    }
    // With a ViewSize of 100 the search covers offsets 1 to 99. A zero at offset 6 gives a length
    // of 5, and no zero gives all 99 bytes.
    const std::size_t limit = ref->ViewSize - 1;
    const void* zero = std::memchr(bytes + 1, 0, limit);
    const std::size_t length =
        zero ? std::size_t(static_cast<const char*>(zero) - (bytes + 1)) : limit;
    text.assign(bytes + 1, length);
}

void FreeSharedBuffer(const std::string& key) {
    const int index = SharedBufferList->IndexOf(key);
    if (index < 0) return;
    TRef* ref = SharedBufferList->RefAt(index);
    // The view is unmapped before its handle is closed. The entry is erased, at the index found
    // once, only after its TRef is deleted.
    plat::UnmapViewOfFile(ref->View);
    plat::CloseHandle(ref->MapHandle);
    delete ref;
    SharedBufferList->Delete(index);
}
